// Putting a rider back into its spawn pose, moving and turning it as a
// whole, and switching its bodies between live simulation and rest.
#pragma once

struct Rider;

// Spawn pose at the model points, upright, at rest, with a cleared state
// and the rider back on the seat.
void rider_reset_pose(Rider* rider);
void rider_translate(Rider* rider, float dx, float dy, float dz);
// Gives every body the rotation about the axis and turns every position
// about the world origin; meant for a rider fresh from rider_reset_pose.
void rider_rotate(Rider* rider, float ax, float ay, float az, float angle);
void rider_enable(Rider* rider);
void rider_freeze(Rider* rider);
// A replayed rider touched by the local rider.
void rider_wake_on_contact(Rider* rider);
// Once per step for each replayed rider on-line.
void rider_activity_decay(Rider* rider);
// Every body at its model point, identity rotation, at rest.
void rider_place_bodies(Rider* rider);
// The torso on the seat with the frame's rotation, and the rider joint
// attached again.
void rider_seat(Rider* rider);
