// Balance and steering: the stability assist that steers for the rider, the
// Arcade Physics lean motor, the steering damper, and the small geometric
// measures other parts of the game use.
#pragma once

#include <ode/ode.h>

struct Rider;

// The lean of a frame body, radians: 0 upright, positive leaning to its
// left (its -x side).
float rider_lean_angle(dBodyID frame);
// How far the front wheel's path points to the -x side of its heading; 0
// below 1 ft/s in the plane across the steering axis.
float rider_front_slip_angle(const Rider* rider);
// A steering command in -2/3..2/3 that turns the steering hinge toward the
// target angle.
float rider_steer_toward(const Rider* rider, float target);
// A torque about the steering axis between front wheel and frame.
void rider_steer_axis_torque(Rider* rider, float torque);

// Stage 13 of the step: the stability assist, or the Arcade Physics lean
// motor, steering and tail drag.
void rider_balance(Rider* rider);
// Stage 17: damps the front wheel's turning about anything but its axle.
void rider_steering_damping(Rider* rider);
void rider_stability_assist(Rider* rider);
