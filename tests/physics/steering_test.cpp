/*
 * Exercises the steering and balance code of a rider placed in the harness world. Most tests set
 * the state by hand (wheel depth, velocities, timers), call one steering function directly and
 * read back the command, the torque or the joint it left behind. No world step runs between such a
 * call and its check, so torques and motors stay in place until the test clears them. Forward is
 * -z and up is +y throughout.
 */
#include "physics/steering.h"

#include <gtest/gtest.h>

#include <cmath>

#include "physics/rider.h"
#include "physics/world.h"
#include "harness_fixture.h"
#include "support/physics_harness.h"

namespace {

constexpr float PI = 3.14159265358979f;

struct SteeringTest : HarnessRiderTest {
  // ODE adds torques up until the next world step. These tests call the assist without stepping,
  // so each measurement has to start from zero.
  void clear_torques() {
    for (int i = 0; i < RIDER_BODIES; i++) dBodySetTorque(rider->body[i], 0, 0, 0);
  }
  // The torque the assist put about the steering axis.
  float steering_torque() {
    // Projects the front wheel's torque on the line from steering base to steering head, dividing
    // by its length because the line is not a unit vector. The axis comes from the model's own
    // coordinates and does not turn with the bike.
    const BikeModel& m = rider->model;
    double s[3], l = 0;
    for (int k = 0; k < 3; k++) {
      s[k] = m.steering_head[k] - m.steering_base[k];
      l += s[k] * s[k];
    }
    const dReal* t = dBodyGetTorque(rider->body[BODY_FRONT_WHEEL]);
    return (float)((t[0] * s[0] + t[1] * s[1] + t[2] * s[2]) / std::sqrt(l));
  }
};

TEST_F(SteeringTest, LeanAngleOfTheFrameWhateverItsHeading) {
  struct Case {
    float heading, roll, lean;
  } cases[] = {{0, 0.3f, 0.3f}, {0, -0.5f, -0.5f}, {1.2f, 0.3f, 0.3f}, {-2.5f, -1.0f, -1.0f}, {PI, 0, 0}};
  dBodyID frame = rider->body[BODY_FRAME];
  for (const Case& c : cases) {
    // Heading about the vertical, then roll about the bike's rear axis.
    dMatrix3 yaw, roll, r;
    dRFromAxisAndAngle(yaw, 0, 1, 0, c.heading);
    dRFromAxisAndAngle(roll, 0, 0, 1, c.roll);
    // The product applies the roll first, in the bike's own frame, and the yaw after it. The other
    // order would roll about the world's z axis, and the lean would then change with the heading.
    dMultiply0_333(r, yaw, roll);
    dBodySetRotation(frame, r);
    EXPECT_NEAR(rider_lean_angle(frame), c.lean, 1e-5) << c.heading << " " << c.roll;
  }
  // Standing on its nose the bike has no lean to speak of.
  dMatrix3 nose;
  dRFromAxisAndAngle(nose, 1, 0, 0, PI / 2);
  dBodySetRotation(frame, nose);
  EXPECT_TRUE(std::isfinite(rider_lean_angle(frame)));
}

TEST_F(SteeringTest, FrontSlipAngleAndSteeringTowardATarget) {
  dBodyID front = rider->body[BODY_FRONT_WHEEL];
  dBodySetLinearVel(front, 0, 0, -20);
  EXPECT_NEAR(rider_front_slip_angle(rider), 0, 1e-6);
  dBodySetLinearVel(front, 0.5f, 0, -0.5f);
  EXPECT_EQ(rider_front_slip_angle(rider), 0);  // under 1 ft/s
  // The direction is off by about atan(5 / 20) = 0.245, which the two bounds below enclose.
  dBodySetLinearVel(front, -5, 0, -20);
  float slip = rider_front_slip_angle(rider);
  EXPECT_GT(slip, 0.2f);  // moving toward the -x side of its heading
  EXPECT_LT(slip, 0.3f);
  dBodySetLinearVel(front, 5, 0, -20);
  EXPECT_NEAR(rider_front_slip_angle(rider), -slip, 1e-5);

  // Targets smaller than 1/32 (0.03125) give no command. Beyond that the command grows from the
  // edge: 0.1 gives 0.5 * (0.55 - 0.0004), about 0.275. It is held to 2/3, where the same formula
  // would give about 3.87 for a target of 1.
  struct Toward {
    float target, command;
  } towards[] = {{0.02f, 0}, {-0.03f, 0}, {0.1f, 0.5f * (8 * (0.1f - 1.0f / 32) - 1.0f / 2400)}, {1, 2.0f / 3}, {-1, -2.0f / 3}};
  for (const Toward& t : towards) EXPECT_NEAR(rider_steer_toward(rider, t.target), t.command, 1e-5) << t.target;
}

TEST_F(SteeringTest, AWheelieCentresTheSteeringAndKeepsTheDirectTerm) {
  struct Case {
    bool keep_direct;
    float torque;
  } cases[] = {{true, 75 * 0.5f * 1.5f}, {false, 0}};
  for (const Case& c : cases) {
    rider->wheel[0].depth = 0;  // front wheel up
    rider->steer = 0.5f;
    rider->options = c.keep_direct ? OPTION_DIRECT_STEERING_AIRBORNE : 0;
    rider->landing_damping = 1;
    clear_torques();
    rider_stability_assist(rider);
    EXPECT_NEAR(steering_torque(), c.torque, 1e-3);
    // With the wheel up the assist rearms the damping, so the 1 set above must be replaced.
    EXPECT_EQ(rider->landing_damping, rider->landing_damping_factor);
  }
  // Crashed: nothing, and no share of the lock.
  rider->crash_timer = 10;
  rider->turn_share = 0.7f;
  clear_torques();
  rider_stability_assist(rider);
  EXPECT_EQ(steering_torque(), 0);
  EXPECT_EQ(rider->turn_share, 0);
}

TEST_F(SteeringTest, RollDampingAfterALandingDecaysBackToOne) {
  harness.run(128);
  rider->wheel[0].depth = 0.1f;
  dBodySetAngularVel(rider->body[BODY_FRONT_WHEEL], -20, 0, 0);  // rolling: the assist is on
  rider->landing_damping = 2;
  int steps = 0;
  // At 128 steps a second, 0.25 s makes 32 calls. The limit of 1000 ends the loop if the damping
  // never comes down.
  while (rider->landing_damping > 1 && steps < 1000) {
    rider_stability_assist(rider);
    steps++;
  }
  EXPECT_EQ(steps, 32);  // over the falloff of 0.25 s
  rider->landing_damping_falloff = 0;
  rider->landing_damping = 2;
  rider_stability_assist(rider);
  EXPECT_EQ(rider->landing_damping, 1);
}

TEST_F(SteeringTest, HitsAtSpeedSilenceTheBalanceTorque) {
  harness.run(128);
  dBodyID frame = rider->body[BODY_FRAME];
  dMatrix3 roll;
  dRFromAxisAndAngle(roll, 0, 0, 1, 0.3f);
  dBodySetRotation(frame, roll);
  rider->wheel[0].depth = 0.1f;
  dBodySetAngularVel(rider->body[BODY_FRONT_WHEEL], -20, 0, 0);
  // No steering input means no direct term, so what is measured is the balance torque alone.
  rider->steer = 0;
  struct Case {
    float timer;
    float limit;
  } cases[] = {{0, 1e9f}, {192, 0}, {300, 0}, {96, 100}};
  for (const Case& c : cases) {
    rider->collision_timer = c.timer;
    rider->landing_damping = 1;
    clear_torques();
    rider_stability_assist(rider);
    EXPECT_LE(std::fabs(steering_torque()), c.limit * 1.5f + 1e-3) << c.timer;
    // The lean must cause a real torque when there was no hit, or the zero limits at 192 and 300
    // would prove nothing.
    if (c.timer == 0) {
      EXPECT_GT(std::fabs(steering_torque()), 1);
    }
  }
  // A restricted lock of 0 still gives a finite share of the lock.
  rider->restricted_lock_angle = 0;
  dBodySetLinearVel(rider->body[BODY_FRONT_WHEEL], -2, 0, -40);
  dBodySetAngularVel(rider->body[BODY_FRONT_WHEEL], -40, 0, 0);
  rider_stability_assist(rider);
  EXPECT_TRUE(std::isfinite(rider->turn_share));
  EXPECT_GE(rider->turn_share, 0);
  EXPECT_LE(rider->turn_share, 1);
}

TEST_F(SteeringTest, ArcadePhysicsLeansWithAMotorAndTheDamperActsAlways) {
  rider->options2 |= OPTION2_ARCADE;
  rider->steer = 1;
  int motors = dBodyGetNumJoints(rider->body[BODY_FRAME]);
  rider_balance(rider);
  EXPECT_EQ(dBodyGetNumJoints(rider->body[BODY_FRAME]), motors + 1);
  // ODE puts a newly attached joint at the head of the body's list, so index 0 is the motor just
  // added.
  dJointID motor = dBodyGetJoint(rider->body[BODY_FRAME], 0);
  EXPECT_EQ(dJointGetType(motor), dJointTypeAMotor);
  EXPECT_EQ(dJointGetAMotorParam(motor, dParamFMax), 1000);
  EXPECT_LT(dJointGetAMotorParam(motor, dParamVel), 0);  // toward a lean to the right
  // The motor lives in the contact group. Emptying the group removes it, so the count below shows
  // whether the crashed rider got a new one.
  dJointGroupEmpty(physics_world.contacts);
  rider->crash_timer = 5;
  rider_balance(rider);
  EXPECT_EQ(dBodyGetNumJoints(rider->body[BODY_FRAME]), motors);

  clear_torques();
  dBodySetAngularVel(rider->body[BODY_FRONT_WHEEL], 1, 2, 0);
  // The crash timer is still 5 here and the damper acts all the same. Only the spin of 2 about the
  // vertical is resisted, not the 1 about x, and the frame takes the opposite torque.
  rider_steering_damping(rider);
  const dReal* t = dBodyGetTorque(rider->body[BODY_FRONT_WHEEL]);
  EXPECT_NEAR(t[0], 0, 1e-9);
  EXPECT_NEAR(t[1], -2 * rider->steering_damping, 1e-6);
  EXPECT_NEAR(dBodyGetTorque(rider->body[BODY_FRAME])[1], 2 * rider->steering_damping, 1e-6);
}

}  // namespace
