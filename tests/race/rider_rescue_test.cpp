// A rider whose bodies hold numbers the world step cannot take is put back
// on the track before the step, keeping its timing; the others ride on.
#include "race/rider_rescue.h"

#include <cmath>
#include <limits>

#include "physics/rider.h"
#include "race/laps.h"
#include "race/race_step.h"
#include "race/track_fixture.h"
#include "ui/settings.h"

namespace {

// Starts each test from a fresh race of two robots on a track with more than two timing gates, so
// that gates 0 and 1 can be marked as passed and others still lie ahead.
struct RiderRescue : TrackFixture {
  void SetUp() override {
    TrackFixture::SetUp();
    track_choice.selected = 0;  // flatloop
    int lineup[RACE_SLOTS] = {LINEUP_ROBOT, LINEUP_ROBOT};
    ASSERT_EQ(race_restart(lineup, 0, 0, 0, 3, 0), 1);
    ASSERT_GT(track.timing_gate_count, 2);
  }
  // Height is left out because the gate is compared by x and z alone.
  static double horizontal_distance(dBodyID body, const TimingGate* gate) {
    const dReal* p = dBodyGetPosition(body);
    return std::hypot(p[0] - gate->x, p[2] - gate->z);
  }
};

const double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
const double HUGE_VALUE = std::numeric_limits<double>::infinity();

TEST_F(RiderRescue, ARiderTheWorldStepCannotTakeIsPutBackAtItsLastGate) {
  // Each case spoils one body in one way; the last one stays just inside the speed limit and must
  // leave the rider alone.
  struct Case {
    const char* what;
    void (*spoil)(dBodyID body);
    bool rescued;
  } cases[] = {
      {"a position that is not a number", [](dBodyID b) { dBodySetPosition(b, NAN_VALUE, 0, 0); }, true},
      {"a position far off the ground", [](dBodyID b) { dBodySetPosition(b, 0, 1e6, 0); }, true},
      {"an infinite speed", [](dBodyID b) { dBodySetLinearVel(b, HUGE_VALUE, 0, 0); }, true},
      {"a speed beyond any ride", [](dBodyID b) { dBodySetLinearVel(b, 0, 0, -2 * RIDER_SOUND_SPEED); }, true},
      {"a spin beyond any wheel", [](dBodyID b) { dBodySetAngularVel(b, 3 * RIDER_SOUND_SPIN, 0, 0); }, true},
      {"a force from a typo", [](dBodyID b) { dBodyAddForce(b, 0, 0, -2147483647.0 * 15); }, true},
      {"a torque that is not a number", [](dBodyID b) { dBodyAddTorque(b, 0, NAN_VALUE, 0); }, true},
      {"a fast but possible speed", [](dBodyID b) { dBodySetLinearVel(b, 0, 0, -0.9 * RIDER_SOUND_SPEED); }, false},
  };
  Rider* spoilt = race_state.riders[0];
  Rider* other = race_state.riders[1];
  // The cases share one race, so each pass first gives the spoilt rider a new place and new gate
  // times.
  for (const Case& c : cases) {
    // Away from the gates, having passed two of them, one at tick 100.
    rider_lift_place(spoilt, 40, 40, 0);
    // Contact joints made at the old place would otherwise still tie the moved bike to the ground
    // there.
    dJointGroupEmpty(physics_world.contacts);
    rider_set_gate_time(spoilt, 0, 50);
    rider_set_gate_time(spoilt, 1, 100);
    spoilt->gates_passed = 2;
    // One bad body out of the whole bike has to be enough, here the rear wheel.
    c.spoil(spoilt->body[BODY_REAR_WHEEL]);
    const dReal* o = dBodyGetPosition(other->body[BODY_FRAME]);
    // Copied by value, since the pointer from dBodyGetPosition shows the moved body after the
    // step.
    double other_before[3] = {o[0], o[1], o[2]};
    int mark = console_ring.next;
    race_step();
    EXPECT_TRUE(rider_bodies_sound(spoilt, track_terrain())) << c.what;
    EXPECT_TRUE(rider_bodies_sound(other, track_terrain())) << c.what;
    EXPECT_EQ(spoilt->gates_passed, 2) << c.what;
    EXPECT_EQ(rider_gate_time(spoilt, 1), 100) << c.what;
    if (c.rescued) {
      EXPECT_LT(horizontal_distance(spoilt->body[BODY_FRAME], lap_gate(1)), 5) << c.what;
      // The newest line is the one before next; adding CONSOLE_LINES first keeps the index from
      // going negative when next is 0.
      EXPECT_EQ(std::string(console_ring.lines[(console_ring.next + CONSOLE_LINES - 1) % CONSOLE_LINES]),
                "Rider " + std::string(spoilt->number) +
                    " put back on the track: its bike held an impossible pose, speed or force")
          << c.what;
    } else {
      // No new console line means that no rescue was reported.
      EXPECT_EQ(console_ring.next, mark) << c.what;
    }
    // The other rider rode its step as always.
    const dReal* after = dBodyGetPosition(other->body[BODY_FRAME]);
    EXPECT_LT(std::hypot(after[0] - other_before[0], after[2] - other_before[2]), 0.5) << c.what;
  }
}

// Off a track without timing gates, the middle of the ground; a rider that
// has passed no gate goes to the first one, and a robot stays a robot.
TEST_F(RiderRescue, WithoutAGatePassedTheFirstGateAndWithoutGatesTheMiddle) {
  Rider* rider = race_state.riders[0];
  int personality = rider->robot.personality;
  // With a personality of 0 the comparison after the rescue could not tell a kept robot from a
  // reset one.
  ASSERT_NE(personality, 0);
  rider_truncate_gates(rider, 0);
  rider_rescue(rider);
  EXPECT_LT(horizontal_distance(rider->body[BODY_FRAME], lap_gate(0)), 5);
  EXPECT_EQ(rider->robot.personality, personality) << "a robot put back is still a robot";
  // The count belongs to the shared track, so it is set to 0 just for the one rescue and put back
  // before anything is checked.
  int gates = track.timing_gate_count;
  track.timing_gate_count = 0;
  rider_rescue(rider);
  track.timing_gate_count = gates;
  dJointGroupEmpty(physics_world.contacts);
  const dReal* p = dBodyGetPosition(rider->body[BODY_FRAME]);
  float middle = track_terrain()->world_size / 2;
  EXPECT_LT(std::hypot(p[0] - middle, p[2] - middle), 5);
  EXPECT_TRUE(rider_bodies_sound(rider, track_terrain()));
}

}  // namespace
