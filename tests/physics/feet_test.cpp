/*
 * Checks where the limb code puts a rider's feet: on the pegs, on the ground beside the bike, or
 * loose after a crash. Each test starts from a bike settled on flat ground, sets timers, poses and
 * speeds by hand, then calls the limb functions directly. No test steps the physics after that
 * setup, so expected places follow from the bodies' current poses.
 */
#include "physics/feet.h"
#include "physics/place.h"

#include <gtest/gtest.h>

#include <cmath>

#include "physics/rider.h"
#include "harness_fixture.h"
#include "support/physics_harness.h"
#include "terrain/terrain.h"

namespace {

struct FeetTest : SettledRiderTest {
  // The peg is fixed in the frame's coordinates, so its world position follows the lean set by
  // roll().
  void peg(int i, float out[3]) {
    dVector3 p;
    const float* q = rider->model.peg_point[i];
    dBodyGetRelPointPos(rider->body[BODY_FRAME], q[0], q[1], q[2], p);
    for (int k = 0; k < 3; k++) out[k] = (float)p[k];
  }
  // Replaces the frame's whole rotation, so successive calls do not add up; the other bodies stay
  // as they were.
  void roll(float angle) {
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 0, 1, angle);
    dBodySetRotation(rider->body[BODY_FRAME], r);
  }
};

TEST_F(FeetTest, OnThePegsOrDownBesideTheBike) {
  // A positive turn about z raises the +x side, the rider's right, so at 0.4 the left foot alone
  // reaches down.
  struct Case {
    float dab_timer, lean;
    bool left_down, right_down;
  } cases[] = {{0, 0, false, false}, {1, 0, true, true}, {1, 0.4f, true, false}, {1, -0.4f, false, true}};
  for (const Case& c : cases) {
    rider->dab_timer = c.dab_timer;
    roll(c.lean);
    float left[3], right[3], wl, wr;
    rider_foot_points(rider, left, &wl, right, &wr);
    float pl[3], pr[3];
    peg(0, pl);
    peg(1, pr);
    const Terrain* t = harness.terrain;
    for (int side = 0; side < 2; side++) {
      bool down = side == 0 ? c.left_down : c.right_down;
      const float* foot = side == 0 ? left : right;
      const float* on_peg = side == 0 ? pl : pr;
      float weight = side == 0 ? wl : wr;
      if (down) {
        EXPECT_NEAR(foot[1], terrain_height(t, foot[0], foot[2]) + 0.125f, 1e-4) << side << " " << c.lean;
        EXPECT_EQ(weight, 1);
      } else {
        for (int k = 0; k < 3; k++) EXPECT_NEAR(foot[k], on_peg[k], 1e-5) << side << " " << c.lean;
        EXPECT_EQ(weight, 0);
      }
    }
    if (c.left_down && c.right_down) {
      // Half a hip width outboard of each hip when upright.
      EXPECT_LT(left[0], pl[0] + 0.1f);
      // Each foot stands 2 * 0.269 = 0.538 ft from the middle, so the pair is 1.076 ft apart.
      EXPECT_NEAR(right[0] - left[0], 2 * 2 * 0.269f, 0.05f);
    }
  }
}

TEST_F(FeetTest, AFootLiftsInAQuarterSecond) {
  rider->dab_timer = 1;
  int steps = 0;
  // The timer drops by 1/32 an update, so 32 updates take a quarter second at 128 steps a second;
  // the cap of 100 ends the loop if it never reaches zero.
  while (rider->dab_timer > 0 && steps < 100) {
    rider_limbs_update(rider);
    steps++;
  }
  EXPECT_EQ(steps, 32);
  // Riding, the stored feet move with the bike.
  float left[3], right[3];
  rider_foot_points(rider, left, nullptr, right, nullptr);
  for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(rider->foot_position[0][k], left[k]);
}

TEST_F(FeetTest, ACrashedRidersFeetFallAndStayWithinLegsReach) {
  rider->crash_timer = 600;
  rider_translate(rider, 0, 20, 0);  // high above the ground
  const float* hip = rider->model.hip_point[0];
  dVector3 h;
  dBodyGetRelPointPos(rider->body[BODY_TORSO], hip[0], hip[1], hip[2], h);
  // A foot 10 ft under its hip comes back to exactly the leg's length.
  rider->foot_position[0][0] = (float)h[0];
  rider->foot_position[0][1] = (float)h[1] - 10;
  rider->foot_position[0][2] = (float)h[2];
  for (int k = 0; k < 3; k++) rider->foot_velocity[0][k] = 0;
  rider_limbs_update(rider);
  float d[3] = {rider->foot_position[0][0] - (float)h[0], rider->foot_position[0][1] - (float)h[1],
                rider->foot_position[0][2] - (float)h[2]};
  float leg = rider->model.thigh_length + rider->model.shin_length;
  EXPECT_NEAR(leg, 3.029f, 1e-5);
  EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), leg, 1e-4f);
  rider_translate(rider, 0, -20, 0);
  // A foot below the ground comes up to 0.25 ft above it and stops.
  float* foot = rider->foot_position[1];
  dVector3 hr;
  dBodyGetRelPointPos(rider->body[BODY_TORSO], rider->model.hip_point[1][0], rider->model.hip_point[1][1],
                      rider->model.hip_point[1][2], hr);
  foot[0] = (float)hr[0];
  foot[2] = (float)hr[2] + 0.5f;
  foot[1] = terrain_height(harness.terrain, foot[0], foot[2]) - 1;
  rider->foot_velocity[1][0] = 3;
  rider_limbs_update(rider);
  // The speed is checked only if the foot ended at the ground clearance; the height check after it
  // applies either way.
  if (std::fabs(foot[1] - (terrain_height(harness.terrain, foot[0], foot[2]) + 0.25f)) < 1e-3f) {
    EXPECT_NEAR(rider->foot_velocity[1][0], 0, 1e-3);
  }
  EXPECT_GE(foot[1], terrain_height(harness.terrain, foot[0], foot[2]) + 0.25f - 1e-3f);

  // A free foot in the air, within reach, loses a sixteenth of its speed a step.
  rider_set_velocity(rider, 0, 0, 0);
  for (int i = 0; i < RIDER_BODIES; i++) dBodySetAngularVel(rider->body[i], 0, 0, 0);
  foot[0] = (float)hr[0];
  foot[1] = (float)hr[1] - 2;
  foot[2] = (float)hr[2];
  rider->foot_velocity[1][0] = 16;
  rider->foot_velocity[1][1] = 0;
  rider->foot_velocity[1][2] = 0;
  rider_limbs_update(rider);
  EXPECT_NEAR(rider->foot_velocity[1][0], 15, 1e-4);
  // Gravity's 0.25 ft/s for the step is added before the damping, so it too is scaled by 15/16, to
  // about -0.234.
  EXPECT_NEAR(rider->foot_velocity[1][1], -0.25f * 0.9375f, 1e-4);
}

TEST_F(FeetTest, TheLimitsKeepAPointInsideAndReplaceItsSpeedAcross) {
  dBodyID torso = rider->body[BODY_TORSO];
  rider_set_velocity(rider, 0, 0, 0);
  for (int i = 0; i < RIDER_BODIES; i++) dBodySetAngularVel(rider->body[i], 0, 0, 0);
  const dReal* t = dBodyGetPosition(torso);
  float anchor[3] = {(float)t[0], (float)t[1], (float)t[2]};
  float point[3] = {anchor[0] + 5, anchor[1], anchor[2]};
  float v[3] = {7, 2, 0};
  // From 5 ft out the point moves back along the same line to 2; the 7 along it gives way to the
  // torso's zero and the 2 across stays.
  limb_reach_limit(torso, anchor, 2, point, v);
  EXPECT_NEAR(point[0], anchor[0] + 2, 1e-5);
  EXPECT_NEAR(v[0], 0, 1e-5);  // the speed along the leg is the body's
  EXPECT_NEAR(v[1], 2, 1e-5);
  float plane[3] = {anchor[0], anchor[1] - 1, anchor[2]};
  const float down[3] = {0, -1, 0};
  float low[3] = {anchor[0], anchor[1] - 0.5f, anchor[2]};  // above the plane, on the wrong side of "down"
  float lv[3] = {0, 4, 1};
  // From 0.5 below the anchor the point drops to the plane at 1 below, losing its speed of 4 along
  // the normal but keeping the 1 along the plane.
  limb_plane_limit(torso, plane, down, low, lv);
  EXPECT_NEAR(low[1], anchor[1] - 1, 1e-5);
  EXPECT_NEAR(lv[1], 0, 1e-5);
  EXPECT_NEAR(lv[2], 1, 1e-5);
}

}  // namespace
