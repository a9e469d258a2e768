/*
 * Checks how a rider is moved, reset, put to rest and woken, reading the results back from its ODE
 * bodies and joints. The fixture gives each test its own unplaced rider, so positions start at the
 * values set by the build. The tests never step the world themselves; they set a state, call one
 * or two functions and compare. The waking tests follow rider->activity, which runs from 1 when
 * awake down to 0 at rest.
 */
#include "physics/place.h"

#include <gtest/gtest.h>

#include <cmath>

#include "physics/build.h"
#include "physics/rider.h"
#include "physics_fixture.h"

namespace {

struct PlaceTest : PhysicsRiderTest {};

TEST_F(PlaceTest, RotateReplacesRotationsAndTurnsPositionsAboutTheOrigin) {
  rider_rotate(rider, 0, 2, 0, (float)M_PI);  // the axis is normalised
  // A half turn about y maps (x, y, z) to (-x, y, -z), so the front wheel goes from z = 1.11 to
  // -1.11 at the same height.
  expect_vec3(dBodyGetPosition(rider->body[BODY_FRONT_WHEEL]), 0, 1.09f, -1.11f);
  expect_vec3(dBodyGetPosition(rider->body[BODY_TORSO]), 0, 4.5f, -4.12f);
  const dReal* r = dBodyGetRotation(rider->body[BODY_FRAME]);
  // ODE stores rotation rows four wide, so 0 and 10 are the x and z diagonal terms, both cos(pi) =
  // -1.
  EXPECT_NEAR(r[0], -1, 1e-6);
  EXPECT_NEAR(r[10], -1, 1e-6);
  // A second call sets the same rotation again but turns the positions back.
  rider_rotate(rider, 0, 1, 0, (float)M_PI);
  expect_vec3(dBodyGetPosition(rider->body[BODY_FRONT_WHEEL]), 0, 1.09f, 1.11f);
  r = dBodyGetRotation(rider->body[BODY_FRAME]);
  EXPECT_NEAR(r[0], -1, 1e-6);

  rider_reset_pose(rider);
  rider_translate(rider, 10, 2, -3);
  // The move adds to the built position: (0, 1.04, 6) plus (10, 2, -3).
  expect_vec3(dBodyGetPosition(rider->body[BODY_REAR_WHEEL]), 10, 3.04f, 3);
  expect_vec3(dBodyGetPosition(rider->body[BODY_FRAME]), 10, 3.98f, 0.6f);
}

TEST_F(PlaceTest, ResetAfterACrashPutsTheRiderBackOnTheSeat) {
  // Leaves the joint without bodies, so the reset has to attach it again, torso first and frame
  // second.
  dJointAttach(rider->joint[JOINT_RIDER], nullptr, nullptr);
  dBodySetPosition(rider->body[BODY_TORSO], 30, 1, 7);
  dBodySetLinearVel(rider->body[BODY_FRAME], 5, 0, 0);
  rider->crash_timer = 300;
  rider->crash_count = 2;
  rider->gear = 3;
  rider->throttle = 1;
  rider->engine_speed = 900;
  rider->incident = 1;
  rider->activity = 0.5f;
  rider->wheel_track_write = 17;
  rider->robot.line_ids[2] = 9;
  rider->robot.personality = 3;
  rider->gate_times.count = 4;
  rider->joint_feedback[2].f1[0] = 5;
  rider_reset_pose(rider);
  expect_vec3(dBodyGetPosition(rider->body[BODY_TORSO]), 0, 4.5f, 4.12f);
  expect_vec3(dBodyGetLinearVel(rider->body[BODY_FRAME]), 0, 0, 0);
  EXPECT_EQ(dJointGetBody(rider->joint[JOINT_RIDER], 0), rider->body[BODY_TORSO]);
  EXPECT_EQ(dJointGetBody(rider->joint[JOINT_RIDER], 1), rider->body[BODY_FRAME]);
  dVector3 anchor;
  dJointGetHinge2Anchor(rider->joint[JOINT_RIDER], anchor);
  expect_vec3(anchor, 0, 4.5f, -50, 1e-4);
  EXPECT_EQ(rider->crash_timer, 0);
  EXPECT_EQ(rider->crash_count, 0);
  EXPECT_EQ(rider->gear, 0);
  EXPECT_EQ(rider->throttle, 0);
  EXPECT_EQ(rider->engine_speed, 0);
  EXPECT_EQ(rider->incident, 0);
  EXPECT_EQ(rider->activity, 1);
  EXPECT_EQ(rider->wheel_track_write, 0);
  EXPECT_EQ(rider->robot.line_ids[2], 0);
  EXPECT_EQ(rider->robot.personality, 0);
  EXPECT_EQ(rider->robot.slowdown_tick, -1000000);
  EXPECT_EQ(rider->gate_times.count, 0);
  EXPECT_EQ(rider->landing_tick, -1000000);
  EXPECT_EQ(rider->landing_damping, 1);
  EXPECT_EQ(rider->joint_feedback[2].f1[0], 0);
}

TEST_F(PlaceTest, WakeOnContactAndFreezeAndEnable) {
  struct Case {
    float before;
    float after;
    bool enabled;
  } cases[] = {
      {0, 1, true}, {0.1f, 0.25f, false}, {0.25f, 0.25f, false}, {-0.5f, 0.25f, false}, {0.6f, 0.6f, true},
  };
  for (const Case& c : cases) {
    // Enabling first means that a body found disabled was switched off by the wake call itself:
    // below 0.25 a nonzero activity is only raised to 0.25, where bodies rest.
    rider_enable(rider);
    rider->activity = c.before;
    rider_wake_on_contact(rider);
    EXPECT_EQ(rider->activity, c.after) << c.before;
    EXPECT_EQ(dBodyIsEnabled(rider->body[BODY_SWINGARM]) != 0, c.enabled) << c.before;
  }
  rider_freeze(rider);
  EXPECT_EQ(rider->activity, 0);
  EXPECT_FALSE(dBodyIsEnabled(rider->body[BODY_TORSO]));
  rider_activity_decay(rider);
  EXPECT_EQ(rider->activity, 0);
  rider_enable(rider);
  EXPECT_EQ(rider->activity, 1);
  EXPECT_TRUE(dBodyIsEnabled(rider->body[BODY_TORSO]));
}

TEST_F(PlaceTest, ADecayingRiderStaysLiveFor96StepsThenRests32More) {
  rider_enable(rider);
  int live = 0, steps = 0;
  while (rider->activity > 0 && steps < 1000) {
    rider_activity_decay(rider);
    steps++;
    if (dBodyIsEnabled(rider->body[BODY_FRAME])) live = steps;
  }
  // At 1/128 a step, 95 steps leave 33/128, just above 0.25; step 96 reaches 0.25 and the bodies
  // go off.
  EXPECT_EQ(live, 95);  // with the tick of the wake-up, 96 live ticks
  EXPECT_EQ(steps, 128);
  EXPECT_EQ(rider->activity, 0);
}

TEST_F(PlaceTest, WakingRefreshesTheTorsoHistory) {
  rider_freeze(rider);
  // Only waking from 0 is tried here; each entry must take the torso's present velocity.
  for (auto& v : rider->torso_velocity_history) v[1] = -80;  // a stale fast fall
  dBodySetLinearVel(rider->body[BODY_TORSO], 3, 0, 0);
  rider_wake_on_contact(rider);
  for (auto& v : rider->torso_velocity_history) {
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(v[1], 0);
  }
}

}  // namespace
