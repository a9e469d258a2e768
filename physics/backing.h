// At walking pace: pushing the bike backwards, putting a foot down as the
// bike slows, and holding a stopped bike still.
#pragma once

#include <ode/ode.h>

struct Rider;

// Pushes a body toward a target velocity with a horizontal force of up to
// max_force; nothing within 0.25 ft/s of the target.
void body_velocity_servo(dBodyID body, float max_force, const float target[3]);
// Throttle open and clutch engaged: the rider drives the bike. A driving
// rider is neither held still when stopped nor let go by a start gate.
int rider_driving(const Rider* rider);
// 1 when the rider should have a foot down at this squared speed.
int rider_auto_dab(const Rider* rider, float speed2);
// Stage 9 of the step: back-up mode, or the automatic dab and the hold.
// What it writes to dab and the brakes lasts for this step only.
void rider_low_speed(Rider* rider, float speed2);
// The dab speed limit; far higher while a rider recovers from a pile-up.
float rider_dab_speed_limit(const Rider* rider);
