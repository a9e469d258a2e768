// Backing up, dabbing, holding a stopped bike, and turning a fallen one back
// toward the racing line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/race_state.h"
#include "harness_fixture.h"
#include "physics/backing.h"
#include "physics/dab.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "physics/step.h"
#include "physics/world.h"
#include "platform/vector.h"
#include "race/track.h"
#include "robots/lines.h"
#include "support/physics_harness.h"

namespace {

constexpr float PI = 3.14159265358979f;

struct LowSpeedTest : HarnessRiderTest {
  void TearDown() override {
    track = Track{};
    free(line_store);
    line_store = nullptr;
  }
  void roll(float angle) {
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 0, 1, angle);
    dBodySetRotation(rider->body[BODY_FRAME], r);
  }
};

TEST_F(LowSpeedTest, TheVelocityServoPushesHorizontallyOutsideItsDeadBand) {
  dBodyID body = rider->body[BODY_FRAME];
  const float still[3] = {0, 0, 0};
  struct Case {
    float v[3];
    float force[3];
  } cases[] = {
      {{0.2f, 0, 0}, {0, 0, 0}},                  // within 0.25 ft/s
      {{1.5f, 0, 0}, {-1000, 0, 0}},              // full force from 1.5 ft/s on
      {{0, -3, 0}, {0, 0, 0}},                    // a vertical difference alone
      {{0.75f, 0, 0}, {-400, 0, 0}},              // (0.75 - 0.25) × 0.8 of it
      {{0, 0.6f, 0.8f}, {0, 0, -0.8f * 600}},     // sized by all three, pushing level
  };
  for (const Case& c : cases) {
    dBodySetForce(body, 0, 0, 0);
    dBodySetLinearVel(body, c.v[0], c.v[1], c.v[2]);
    body_velocity_servo(body, 1000, still);
    const dReal* f = dBodyGetForce(body);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(f[k], c.force[k], 1e-3) << c.v[0] << " " << c.v[1] << " " << c.v[2];
  }
}

TEST_F(LowSpeedTest, AFootGoesDownWhenTheBikeIsSlowOrLeaning) {
  struct Case {
    bool option;
    float speed, lean, throttle;
    int dab;
  } cases[] = {
      {false, 0, 0, 0, 0},  {true, 0, 0, 0, 1},        {true, 31, 0.5f, 0, 0},  {true, 20, 0, 0, 0},
      {true, 20, 0.3f, 0, 1}, {true, 3, 0, 1, 1},       {true, 10, 0, 1, 0},     {true, 10, 0.25f, 1, 1},
  };
  for (const Case& c : cases) {
    rider->options = c.option ? OPTION_AUTO_DAB : 0;
    rider->throttle = c.throttle;
    rider->clutch = 1;
    roll(c.lean);
    EXPECT_EQ(rider_auto_dab(rider, c.speed * c.speed), c.dab) << c.speed << " " << c.lean;
  }
}

TEST_F(LowSpeedTest, BackingUpBeforeTheStartMovesOnlyOneSecondInFour) {
  race_state.drop_tick = 1000;
  rider->back_up = 1;
  struct Case {
    int tick;
    bool moving;
  } cases[] = {{64, true}, {200, false}, {600, true}, {1000, false}, {1100, true}, {1300, true}, {1280, false}};
  for (const Case& c : cases) {
    race_state.tick = c.tick;
    dBodySetForce(rider->body[BODY_FRAME], 0, 0, 0);
    rider_set_velocity(rider, 0, 0, 0);
    rider->dab = 0;
    rider_low_speed(rider, 0);
    const dReal* f = dBodyGetForce(rider->body[BODY_FRAME]);
    EXPECT_EQ(std::fabs(f[2]) > 1, c.moving) << c.tick;
    EXPECT_EQ(rider->dab, 1);
    if (c.moving) {
      EXPECT_GT(f[2], 0) << "pushed toward the bike's rear";
    }
    dJointGroupEmpty(physics_world.contacts);
  }
  // Not at 5 ft/s or faster; nor does a crashed rider dab.
  race_state.tick = 64;
  rider->dab = 0;
  rider_low_speed(rider, 25);
  EXPECT_EQ(rider->dab, 0);
  rider->crash_timer = 20;
  rider_low_speed(rider, 0);
  EXPECT_EQ(rider->dab, 0);
}

TEST_F(LowSpeedTest, AStoppedBikeIsHeldForThisStepOnly) {
  harness.run(128);
  rider->options |= OPTION_AUTO_DAB;
  rider_physics_step(rider);  // from rest, throttle closed
  EXPECT_EQ(rider->front_brake, 0);
  EXPECT_EQ(rider->rear_brake, 0);
  EXPECT_EQ(rider->dab, 0);
  // Within the step the holding brakes were on: the axle motors say so.
  EXPECT_FLOAT_EQ(dJointGetHingeParam(rider->joint[JOINT_FRONT_AXLE], dParamFMax), rider->front_brake_torque);
  EXPECT_FLOAT_EQ(dJointGetHingeParam(rider->joint[JOINT_REAR_AXLE], dParamFMax), rider->rear_brake_torque);
  EXPECT_GT(rider->dab_timer, 0);  // and a foot went down
  // On its front wheel alone the bike is not braked.
  rider->wheel[1].depth = 0;
  rider->front_brake = 0;
  rider_low_speed(rider, 0);
  EXPECT_EQ(rider->front_brake, 0);
  EXPECT_EQ(rider->dab, 1);
}

TEST_F(LowSpeedTest, DabOnlyAsksAndACrashedRiderOnlyPutsHisFootDown) {
  rider->dab = 0;
  rider->dab_timer = 0.25f;
  roll(0.8f);
  rider_dab_realign(rider);
  EXPECT_EQ(rider->dab_timer, 0.25f);
  EXPECT_EQ(dBodyGetForce(rider->body[BODY_FRAME])[0], 0);
  rider->crash_timer = 50;
  rider->dab_timer = 0;
  for (int i = 0; i < 16; i++) rider_dab_realign(rider);
  EXPECT_EQ(rider->dab_timer, 1);
}

TEST_F(LowSpeedTest, TheHoldFadesToNothingUpright) {
  harness.run(128);
  rider->dab = 1;
  struct Case {
    float lean;
    bool pushes;
  } cases[] = {{0, false}, {0.05f, true}, {-0.3f, true}};
  for (const Case& c : cases) {
    roll(c.lean);
    rider_set_velocity(rider, 0, 0, 0);
    for (int i = 0; i < RIDER_BODIES; i++) dBodySetAngularVel(rider->body[i], 0, 0, 0);
    dBodySetTorque(rider->body[BODY_FRAME], 0, 0, 0);
    rider_dab_realign(rider);
    const dReal* t = dBodyGetTorque(rider->body[BODY_FRAME]);
    double roll_torque = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    EXPECT_EQ(roll_torque > 1, c.pushes) << c.lean;
  }
}

// A track with gates and one recorded line per segment, for the realign.
struct RealignTest : LowSpeedTest {
  std::vector<LineSample> first, second;
  void SetUp() override {
    LowSpeedTest::SetUp();
    track.timing_gate_count = 3;
    track.timing_gates[0] = {64, 0, 0, 0, 0, -1, 10, 0};
    track.timing_gates[1] = {64, 0, -100, 0, 0, -1, 10, 0};
    track.timing_gates[2] = {0, 0, 0, 0, 0, -1, 10, 0};
    LapLayout& lap = track.lap_layout;
    lap.first_count = 2;
    lap.normal_count = 2;
    lap.entries[0] = 0;
    lap.entries[1] = 1;
    lap.entries[2] = 0;
    lap.entries[3] = 1;
    lap.first_segments = 2;
    lap.normal_segments = 2;
    line_store = (LineSlot*)calloc(4 * LINE_SLOTS, sizeof(LineSlot));
    for (int i = 0; i < 10; i++) first.push_back({64, 0, 60.0f - 4 * i, 20, 0});
    for (int i = 0; i < 10; i++) second.push_back({64 + 4.0f * i, 0, 20, 20, 0});
    // Segment 1's best line; a slower one beside it.
    LineSlot* row = &line_store[1 * LINE_SLOTS];
    row[3] = {first.data(), (int)first.size(), 500, 900, 0, 0, 0, 0, 0, 0, 0, 1};
    row[0] = {second.data(), (int)second.size(), 700, 900, 0, 0, 0, 0, 0, 0, 0, 2};
    // Segment 2's best line.
    line_store[2 * LINE_SLOTS + 7] = {second.data(), (int)second.size(), 400, 900, 0, 0, 0, 0, 0, 0, 0, 3};
    rider->gates_passed = 1;  // one boundary passed: segment 1
  }
  void at(float x, float z) {
    const dReal* p = dBodyGetPosition(rider->body[BODY_FRAME]);
    rider_translate(rider, x - (float)p[0], 0, z - (float)p[2]);
  }
};

TEST_F(RealignTest, TheTargetIsFourSamplesAheadOnTheBestLine) {
  float out[3];
  at(64, 52);  // nearest sample 2 of the best line
  rider_nearest_line_point(rider, out, 0);
  EXPECT_FLOAT_EQ(out[2], 60 - 4 * 6);
  at(64, 30);  // nearest sample 7: counted on into segment 2's line
  rider_nearest_line_point(rider, out, 0);
  EXPECT_FLOAT_EQ(out[0], 64 + 4 * 1);
  EXPECT_FLOAT_EQ(out[2], 20);
  // No lines at all: the next gate.
  free(line_store);
  line_store = nullptr;
  rider_nearest_line_point(rider, out, 0);
  EXPECT_FLOAT_EQ(out[2], -100);
  // A robot follows its own path.
  LineSample point = {5, 6, 7, 0, 0};
  zent_vector_append(&rider->robot.path, &point);
  rider->robot.personality = 2;
  rider_nearest_line_point(rider, out, 0);
  EXPECT_FLOAT_EQ(out[0], 5);
}

TEST_F(RealignTest, AFallenBikeTurnsTowardTheLine) {
  harness.run(64);
  at(64, 52);
  rider->dab = 1;
  rider->wheel[0].depth = rider->wheel[1].depth = 0.1f;
  // Lying at 40 degrees with the target straight ahead, then at its side.
  struct Case {
    float heading;  // of the bike: 0 faces -z, toward the target
    bool straight;
  } cases[] = {{0, true}, {PI / 2, false}};
  for (const Case& c : cases) {
    dMatrix3 yaw, roll, r;
    dRFromAxisAndAngle(yaw, 0, 1, 0, c.heading);
    dRFromAxisAndAngle(roll, 0, 0, 1, 40 * PI / 180);
    dMultiply0_333(r, yaw, roll);
    dBodySetRotation(rider->body[BODY_FRAME], r);
    rider_set_velocity(rider, 0, 0, 0);
    for (int i = 0; i < 2; i++) dBodySetForce(rider->wheel[i].body, 0, 0, 0);
    dJointGroupEmpty(physics_world.contacts);
    rider_dab_realign(rider);
    dJointID motor = nullptr;
    for (int i = 0; i < dBodyGetNumJoints(rider->body[BODY_FRAME]); i++)
      if (dJointGetType(dBodyGetJoint(rider->body[BODY_FRAME], i)) == dJointTypeAMotor)
        motor = dBodyGetJoint(rider->body[BODY_FRAME], i);
    ASSERT_NE(motor, nullptr) << c.heading;
    float limit = (float)dJointGetAMotorParam(motor, dParamFMax);
    float lift = (float)dBodyGetForce(rider->wheel[0].body)[1];
    if (c.straight) {
      EXPECT_LT(limit, 320 * rider->total_mass * 0.25f);
      EXPECT_EQ(lift, 0);
    } else {
      EXPECT_FLOAT_EQ(limit, 320 * rider->total_mass);
      EXPECT_FLOAT_EQ(lift, 32 * rider->total_mass);  // the wheels pivot freely
      EXPECT_NEAR(std::fabs(dJointGetAMotorParam(motor, dParamVel)), PI / 2, 1e-5);
    }
  }
  // Never before the first gate, nor with the option off.
  rider->gates_passed = 0;
  dJointGroupEmpty(physics_world.contacts);
  int before = dBodyGetNumJoints(rider->body[BODY_FRAME]);
  rider_dab_realign(rider);
  EXPECT_EQ(dBodyGetNumJoints(rider->body[BODY_FRAME]), before);
}

}  // namespace
