// What the replay acceptance runs compare: a rider's seven body poses, gear,
// throttle step, crash state and engine speed, live against replayed, within
// what a state frame keeps.
#pragma once

#include <gtest/gtest.h>

#include "physics/rider.h"

struct Pose {
  double p[RIDER_BODIES][3];
  double q[RIDER_BODIES][4];
  int gear;
  int throttle_nibble;
  int crashed;
  float engine_speed;
  // How far the swingarm and the fork were pressed past their stops: the
  // frame keeps them at the stop, so the wheels play back off by that much.
  double swingarm_past_stop;  // radians
  double fork_past_stop;      // feet
};

Pose pose_of(const Rider* r);

// Fails the test where the replayed rider is further from the live pose
// than the frame allows: the frame body within one 24-bit step across the
// ground and no lower (the replay lifts a bike out of the ground), the
// quaternions within a 16-bit step and the little more that keeping them
// of unit length moves a component, the torso offset within its 16-bit step,
// the other bodies within 0.05 ft (and for the swingarm, the fork and the
// wheels the distance that a suspension pressed past its stop accounts
// for), the engine within one step, and gear,
// throttle step and crash state equal. Returns how far the ground lifted it.
double pose_compare(const Pose& want, const Rider* replayed, double world_size);
