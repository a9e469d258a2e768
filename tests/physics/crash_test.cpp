#include "physics/crash.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/race_state.h"
#include "harness_fixture.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "support/physics_harness.h"

namespace {

int contact_joints(dBodyID body) {
  int n = 0;
  for (int i = 0; i < dBodyGetNumJoints(body); i++)
    if (dJointGetType(dBodyGetJoint(body, i)) == dJointTypeContact) n++;
  return n;
}

struct CrashTest : SettledRiderTest {
  void SetUp() override {
    SettledRiderTest::SetUp();
    rider_set_velocity(rider, 0, 0, 0);
  }
  void TearDown() override { dJointGroupEmpty(physics_world.contacts); }
};

TEST_F(CrashTest, TheSeatLetsGoOfARiderMuchFasterThanTheBike) {
  struct Case {
    int fall_tick, landing_tick;  // the last flight, against tick 1000
    float speed;                  // of the torso relative to the seat
    bool thrown;
  } cases[] = {
      {850, 990, 40, true},    // right after a long fall: 31 ft/s is enough
      {850, 990, 30, false},
      {900, 800, 40, false},   // still in the air: 46.5 ft/s
      {900, 800, 47, true},
      {980, 990, 40, false},   // a short hop forgives like the air
      {0, 100, 40, false},     // long after landing
  };
  for (const Case& c : cases) {
    harness.place(rider, 64, 64, 0);
    race_state.tick = 1000;
    rider->fall_tick = c.fall_tick;
    rider->landing_tick = c.landing_tick;
    dBodySetLinearVel(rider->body[BODY_TORSO], c.speed, 0, 0);
    for (auto& v : rider->torso_velocity_history) v[0] = c.speed, v[1] = 0, v[2] = 0;  // no acceleration
    rider_crash_check(rider);
    EXPECT_EQ(rider->crash_timer > 0, c.thrown) << c.fall_tick << " " << c.landing_tick << " " << c.speed;
  }
}

TEST_F(CrashTest, AViolentJoltThrowsTheRiderOff) {
  // Just landed after a long fall: the limit is 1376 ft/s² beside gravity.
  struct Case {
    float before, now;  // torso speed four steps ago and now, along x
    float collision_timer;
    bool thrown;
  } cases[] = {{0, 50, 0, true}, {0, 40, 0, false}, {50, 0, 0, true}, {0, 50, 10, true}, {0, 50, -1, false}};
  for (const Case& c : cases) {
    harness.place(rider, 64, 64, 0);
    race_state.tick = 1000;
    rider->landing_tick = 992;
    rider->fall_tick = 892;
    rider->collision_timer = c.collision_timer;
    rider_set_velocity(rider, c.now, 0, 0);  // the seat moves with the torso
    for (auto& v : rider->torso_velocity_history) v[0] = c.before, v[1] = 0, v[2] = 0;
    rider_crash_check(rider);
    EXPECT_EQ(rider->crash_timer > 0, c.thrown) << c.before << " " << c.now << " " << c.collision_timer;
  }
}

TEST_F(CrashTest, SoftLinksPullOnlyBeyondTheirLength) {
  dBodyID frame = rider->body[BODY_FRAME], torso = rider->body[BODY_TORSO];
  const dReal* pf = dBodyGetPosition(frame);
  const dReal* pt = dBodyGetPosition(torso);
  float at[3] = {0, 0, 0};
  float distance = (float)std::sqrt((pt[0] - pf[0]) * (pt[0] - pf[0]) + (pt[1] - pf[1]) * (pt[1] - pf[1]) +
                                    (pt[2] - pf[2]) * (pt[2] - pf[2]));
  int before = contact_joints(frame);
  rider_soft_link(frame, at, torso, at, distance + 1e-3f);
  EXPECT_EQ(contact_joints(frame), before);
  rider_soft_link(frame, at, torso, at, distance - 0.5f);
  EXPECT_EQ(contact_joints(frame), before + 1);
  dJointID link = dBodyGetJoint(frame, 0);
  EXPECT_EQ(dJointGetBody(link, 0), frame);
  EXPECT_EQ(dJointGetBody(link, 1), torso);
}

TEST_F(CrashTest, TheCrashStageTethersCountsDownAndRemounts) {
  rider_throw_off(rider);
  EXPECT_EQ(rider->crash_timer, 512);
  // Tumbling: the timer holds and the arms, the long tether and the bike
  // itself hold the rider.
  dBodySetLinearVel(rider->body[BODY_TORSO], 0, 0, 30);
  dBodySetPosition(rider->body[BODY_TORSO], 64, 4, 80);
  rider_crash_stage(rider);
  EXPECT_EQ(rider->crash_timer, 512);
  EXPECT_GE(contact_joints(rider->body[BODY_TORSO]), 3);
  dJointGroupEmpty(physics_world.contacts);
  // Lying still: counted down, pulled back from 512 - 1 on.
  dBodySetLinearVel(rider->body[BODY_TORSO], 0, 0, 1.5f);
  rider_crash_stage(rider);
  EXPECT_EQ(rider->crash_timer, 511);
  EXPECT_EQ(contact_joints(rider->body[BODY_TORSO]), 3);  // the three seat links
  dJointGroupEmpty(physics_world.contacts);
  // The foot on the high side steps toward its peg, at most 4 ft/s.
  rider->crash_timer = 300;
  rider_crash_stage(rider);
  int i = 1;  // upright: the right foot
  float v = std::sqrt(rider->foot_velocity[i][0] * rider->foot_velocity[i][0] +
                      rider->foot_velocity[i][1] * rider->foot_velocity[i][1] +
                      rider->foot_velocity[i][2] * rider->foot_velocity[i][2]);
  EXPECT_GT(v, 0);
  EXPECT_LE(v, 4 + 1e-4f);
  dJointGroupEmpty(physics_world.contacts);
  // The last tick puts him on the seat and the joint on him.
  rider->crash_timer = 1;
  rider_crash_stage(rider);
  EXPECT_EQ(rider->crash_timer, 0);
  EXPECT_EQ(dJointGetBody(rider->joint[JOINT_RIDER], 0), rider->body[BODY_TORSO]);
  const BikeModel& m = rider->model;
  dVector3 seat;
  dBodyGetRelPointPos(rider->body[BODY_FRAME], 0, m.seat_point[1] - m.frame_origin[1],
                      m.seat_point[2] - m.frame_origin[2], seat);
  const dReal* p = dBodyGetPosition(rider->body[BODY_TORSO]);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(p[k], seat[k], 1e-6);
  EXPECT_NEAR(dBodyGetLinearVel(rider->body[BODY_TORSO])[2], 1.5f, 1e-6);  // the torso keeps its velocity
}

}  // namespace
