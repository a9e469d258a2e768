/*
 * Tests the engine, clutch, gearbox and brakes of one rider by writing his fields directly and
 * calling a single stage at a time. Torque comes from the model's tables, rider_drivetrain passes
 * it between crank and rear wheel through the clutch, and the brakes act as hinge motors on the
 * axles. The stages change engine_speed, driveline_angle and gear in place, so the cases set again
 * what they depend on. Forward rolling turns a wheel at a negative rate about x.
 */
#include "physics/engine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/race_state.h"
#include "harness_fixture.h"
#include "physics/rider.h"
#include "support/physics_harness.h"

namespace {

// engine_speed is in radians per second while the tests speak of rpm: 6000 rpm is about 628.
constexpr float RAD_S_PER_RPM = 2 * 3.14159265358979f / 60;

struct EngineTest : HarnessRiderTest {
  void set_rpm(float rpm) { rider->engine_speed = rpm * RAD_S_PER_RPM; }
};

TEST_F(EngineTest, TorqueFollowsTheTablesAndTheThrottle) {
  const BikeModel& m = rider->model;
  // The tables are read linearly between samples 500 rpm apart, then blended by throttle. 7250
  // lies midway between 31 and 30.9; at 7000, half throttle lies midway between -6 closed and 31
  // open, giving 12.5. Speeds past the ends, -300 and 90000, use the first and last samples.
  struct Case {
    float rpm, throttle, torque;
  } cases[] = {
      {0, 0, m.closed_throttle_torque[0]},
      {0, 1, 5},
      {7250, 1, (31 + 30.9f) / 2},
      {7000, 0.5f, (-6 + 31) / 2.0f},
      {24500, 1, m.full_throttle_torque[49]},
      {90000, 0.25f, m.closed_throttle_torque[49] + (m.full_throttle_torque[49] - m.closed_throttle_torque[49]) * 0.25f},
      {-300, 0, 2},
  };
  for (const Case& c : cases) {
    set_rpm(c.rpm);
    rider->throttle = c.throttle;
    EXPECT_NEAR(rider_engine_torque(rider), c.torque, 1e-3) << c.rpm;
  }
  set_rpm(6000);
  EXPECT_NEAR(rider_engine_rpm(rider), 6000, 0.1f);
  rider->engine_speed = NAN;
  EXPECT_TRUE(std::isfinite(rider_engine_torque(rider)));
}

TEST_F(EngineTest, StopWheeliesCutsTheDriveWhileTheNoseRises) {
  rider->options |= OPTION_STOP_WHEELIES_CUT;
  rider->throttle = 1;
  set_rpm(7000);
  rider->wheel[0].depth = 0;
  rider->wheel[1].depth = 0.1f;
  // The cut still holds at -0.03 rad/s and is gone at -0.04, so a nose held steady or dropping
  // very slowly counts as rising.
  struct Case {
    float pitch_rate;  // about the frame's own x axis, nose up positive
    bool cut;
  } cases[] = {{0.5f, true}, {0, true}, {-0.03f, true}, {-0.04f, false}};
  for (const Case& c : cases) {
    dBodySetAngularVel(rider->body[BODY_FRAME], c.pitch_rate, 0, 0);
    EXPECT_EQ(rider_engine_torque(rider) == 0, c.cut) << c.pitch_rate;
  }
  // Rate 0 was cut under throttle above, so here it is the closed throttle that lets torque
  // through.
  dBodySetAngularVel(rider->body[BODY_FRAME], 0, 0, 0);
  rider->throttle = 0;
  EXPECT_LT(rider_engine_torque(rider), 0);  // engine braking always passes
  rider->throttle = 1;
  rider->wheel[0].depth = 0.1f;
  EXPECT_GT(rider_engine_torque(rider), 0);  // both wheels down: no wheelie
}

TEST_F(EngineTest, TheClutchTakesUpAboveTheAutoClutchSpeed) {
  rider->clutch = 1;
  rider->throttle = 0;
  // Nothing passes up to 5000 rpm and everything from 7000; at 6000, halfway, the share is a
  // quarter, not a half.
  struct Case {
    float rpm;
    float share;  // of the driveline torque that reaches the wheel
  } cases[] = {{4000, 0}, {5000, 0}, {6000, 0.25f}, {7000, 1}, {9000, 1}};
  for (const Case& c : cases) {
    set_rpm(c.rpm);
    // Lines the driveline up with the wheel so that no windup adds torque; what remains is the
    // damping term computed below as drive.
    rider->driveline_angle = (float)dJointGetHingeAngle(rider->joint[JOINT_REAR_AXLE]);
    for (int i = 0; i < RIDER_BODIES; i++) {
      dBodySetAngularVel(rider->body[i], 0, 0, 0);
      dBodySetTorque(rider->body[i], 0, 0, 0);
    }
    // Taken before the drivetrain call, which overwrites engine_speed.
    float speed = rider->engine_speed;
    float torque = rider_engine_torque(rider);
    rider_drivetrain(rider);
    float drive = std::fmin(speed * rider->model.clutch_damping, 500);
    EXPECT_NEAR(dBodyGetTorque(rider->body[BODY_REAR_WHEEL])[0], -c.share * drive, 0.05f) << c.rpm;
    EXPECT_NEAR(dBodyGetTorque(rider->body[BODY_FRAME])[0], c.share * drive, 0.05f) << c.rpm;
    float load = c.share * drive / rider_overall_ratio(rider);
    float expected = speed + PHYSICS_STEP * (torque - load) / rider->crank_inertia;
    EXPECT_NEAR(rider->engine_speed, expected, 0.01f) << c.rpm;
  }
  // Engine braking ignores the automatic clutch: the wheel turns the engine.
  set_rpm(1000);
  rider->driveline_angle = (float)dJointGetHingeAngle(rider->joint[JOINT_REAR_AXLE]);
  dBodySetTorque(rider->body[BODY_REAR_WHEEL], 0, 0, 0);
  dBodySetAngularVel(rider->body[BODY_REAR_WHEEL], -60, 0, 0);  // rolling forward fast
  // At 1000 rpm the automatic clutch would pass nothing, so the torque holding the wheel back
  // shows that it is bypassed.
  rider_drivetrain(rider);
  EXPECT_GT(dBodyGetTorque(rider->body[BODY_REAR_WHEEL])[0], 100);
}

TEST_F(EngineTest, TheDrivelineSlipsInsteadOfWindingUpWithoutBound) {
  rider->clutch = 0.5f;
  set_rpm(8000);
  float phi = (float)dJointGetHingeAngle(rider->joint[JOINT_REAR_AXLE]);
  rider->driveline_angle = phi + 2;  // wound far beyond what a half-in clutch holds
  rider_drivetrain(rider);
  float n = rider_overall_ratio(rider);
  // The windup is first cut to what half a clutch holds, 0.5 * pi / 4 or about 0.393, and the
  // angle then advances by one step at the updated engine speed, divided by the ratio.
  float expected = phi + 0.5f * 3.1415927f / 4 + PHYSICS_STEP * rider->engine_speed / n;
  EXPECT_NEAR(rider->driveline_angle, expected, 1e-4);
  // Far beyond the range, or no number at all, the angle comes back into [-pi, pi].
  rider->driveline_angle = 1e9f;
  rider_drivetrain(rider);
  EXPECT_TRUE(std::fabs(rider->driveline_angle) <= 3.1415927f);
  rider->engine_speed = INFINITY;
  rider_drivetrain(rider);
  EXPECT_TRUE(std::isfinite(rider->engine_speed));
  EXPECT_TRUE(std::isfinite(rider->driveline_angle));
}

TEST_F(EngineTest, AutomaticShiftingOnlyEvery32TicksOnTheSuspensionAndWithGrip) {
  harness.run(256);  // settled on sagged suspension
  rider->options |= OPTION_AUTO_SHIFT;
  // Uses the ratio of the gear now engaged, so rider->gear must be set before calling it.
  auto wheel_rate_for = [&](float rpm) { return rpm * RAD_S_PER_RPM / rider_overall_ratio(rider); };
  // 512 and 544 are multiples of 32, 513 is not. Gears count from 0, so 4 is fifth, the top one on
  // this bike. 11000 shifts up, 5000 down, 8000 holds, and a slip of 3 on the ground blocks the
  // shift.
  struct Case {
    int tick;
    int gear;
    float rpm;  // the engine speed the rear wheel asks for in that gear
    float slip;
    int expect;
  } cases[] = {
      {512, 1, 11000, 0, 2}, {513, 1, 11000, 0, 1}, {512, 1, 5000, 0, 0}, {512, 1, 8000, 0, 1},
      {512, 1, 11000, 3, 1}, {544, 4, 11000, 0, 4},  // no sixth gear on a 450
  };
  for (const Case& c : cases) {
    race_state.tick = c.tick;
    rider->gear = c.gear;
    dBodySetAngularVel(rider->body[BODY_REAR_WHEEL], -wheel_rate_for(c.rpm), 0, 0);
    dBodySetAngularVel(rider->body[BODY_SWINGARM], 0, 0, 0);
    rider->wheel[1].depth = 0.1f;
    rider->wheel[1].contact_velocity[0] = c.slip;
    rider_auto_shift(rider);
    EXPECT_EQ(rider->gear, c.expect) << c.tick << " " << c.rpm << " " << c.slip;
  }
  // A spinning wheel in the air may shift.
  race_state.tick = 576;
  rider->gear = 1;
  rider->wheel[1].depth = 0;
  dBodySetAngularVel(rider->body[BODY_REAR_WHEEL], -wheel_rate_for(11000), 0, 0);
  rider_auto_shift(rider);
  EXPECT_EQ(rider->gear, 2);
  // Fully extended rear suspension: no shift.
  harness.place(rider, 64, 64, 0);
  rider->options |= OPTION_AUTO_SHIFT;
  rider->gear = 1;
  dBodySetAngularVel(rider->body[BODY_REAR_WHEEL], -wheel_rate_for(11000), 0, 0);
  // The tick is still 576, so the timing allows a shift and the extended suspension is what stops
  // it.
  rider_auto_shift(rider);
  EXPECT_EQ(rider->gear, 1);
}

TEST_F(EngineTest, BrakesWithAntilockAndTheWheelieLimiter) {
  // Full brake is 250. Antilock drops a sliding wheel's torque to 0: the front lets go at 3 but
  // not at 1.9, the rear at 2.1. OPTION_STOP_WHEELIES_FRONT frees the front brake when the front
  // wheel alone is down.
  struct Case {
    unsigned char options;
    float front_depth, rear_depth;
    float front_slide, rear_slide;
    float front_torque, rear_torque;
  } cases[] = {
      {0, 0.1f, 0.1f, 5, 5, 250, 250},
      {OPTION_FRONT_ANTILOCK, 0.1f, 0.1f, 3, 1, 0, 250},
      {OPTION_FRONT_ANTILOCK, 0.1f, 0.1f, 1.9f, 1, 250, 250},
      {OPTION_FRONT_ANTILOCK, 0, 0.1f, 3, 1, 250, 250},  // in the air the brake holds
      {OPTION_REAR_ANTILOCK, 0.1f, 0.1f, 1, 2.1f, 250, 0},
      {OPTION_STOP_WHEELIES_FRONT, 0.1f, 0, 0, 0, 0, 250},  // no stoppies
      {OPTION_STOP_WHEELIES_FRONT, 0.1f, 0.1f, 0, 0, 250, 250},
  };
  rider->front_brake = 1;
  rider->rear_brake = 1;
  for (const Case& c : cases) {
    rider->options = c.options;
    rider->wheel[0].depth = c.front_depth;
    rider->wheel[1].depth = c.rear_depth;
    rider->wheel[0].contact_velocity[2] = c.front_slide;
    rider->wheel[1].contact_velocity[2] = c.rear_slide;
    rider_brakes(rider);
    EXPECT_FLOAT_EQ(dJointGetHingeParam(rider->joint[JOINT_FRONT_AXLE], dParamFMax), c.front_torque);
    EXPECT_FLOAT_EQ(dJointGetHingeParam(rider->joint[JOINT_REAR_AXLE], dParamFMax), c.rear_torque);
    // A hinge motor aiming at speed 0, with FMax as its torque limit, works as a brake.
    EXPECT_EQ(dJointGetHingeParam(rider->joint[JOINT_FRONT_AXLE], dParamVel), 0);
  }
  rider->front_brake = 0.5f;
  rider->options = 0;
  rider_brakes(rider);
  EXPECT_FLOAT_EQ(dJointGetHingeParam(rider->joint[JOINT_FRONT_AXLE], dParamFMax), 125);
}

}  // namespace
