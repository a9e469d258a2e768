/*
 * Runs the per-tick step of a settled rider and checks the timers, stamps and forces it leaves
 * behind. The tests share the global race state: they write its tick, and in one case its drop
 * tick, before calling the step, which compares against them. Time is counted in ticks of 1/128 s.
 * Cases run one after another on the same rider, so each resets the fields it depends on.
 */
#include "physics/step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/race_state.h"
#include "harness_fixture.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "support/physics_harness.h"

namespace {

struct StepTest : SettledRiderTest {};

// An activity of exactly 0.25 still counts as resting; just above it the whole step runs. The
// limbs move either way, taking the dab timer from 0.5 to 0.46875, while the collision timer goes
// from 10 to 9 only in a whole step.
TEST_F(StepTest, ARestingRiderOnlyMovesItsLimbs) {
  struct Case {
    float activity;
    bool whole;
  } cases[] = {{0.25f, false}, {0, false}, {0.2501f, true}, {1, true}};
  for (const Case& c : cases) {
    rider->activity = c.activity;
    rider->collision_timer = 10;
    rider->dab_timer = 0.5f;
    rider_physics_step(rider);
    EXPECT_EQ(rider->dab_timer, 0.5f - 4.0f / 128);  // the limbs always
    EXPECT_EQ(rider->collision_timer, c.whole ? 9 : 10) << c.activity;
    EXPECT_EQ(rider_is_live(rider), c.whole ? 1 : 0);
  }
}

// The incident needs more than 256 ticks since the drop and a speed below 5. Tick 356 is exactly
// 256 after the drop and does not count; 357 does, at 4.9 but not at 5.
TEST_F(StepTest, ASlowRiderAfterTheStartHasAnIncident) {
  race_state.drop_tick = 100;
  struct Case {
    int tick;
    float speed;
    int incident;
  } cases[] = {{356, 0, 0}, {357, 0, 1}, {357, 5, 0}, {357, 4.9f, 1}, {99, 0, 0}};
  for (const Case& c : cases) {
    rider->incident = 0;
    race_state.tick = c.tick;
    rider_set_velocity(rider, 0, 0, -c.speed);
    rider_physics_step(rider);
    EXPECT_EQ(rider->incident, c.incident) << c.tick << " " << c.speed;
  }
}

// The timer moves by 1 a step toward zero from either side and stops there: 1.5 goes to 0.5 and
// then 0, not -0.5, and -3 reaches 0 in three steps.
TEST_F(StepTest, TheCollisionTimerRunsBackToZero) {
  struct Case {
    float start;
    int steps;
    float end;
  } cases[] = {{1.5f, 1, 0.5f}, {1.5f, 2, 0}, {256, 256, 0}, {256, 100, 156}, {-3, 2, -1}, {-3, 3, 0}};
  for (const Case& c : cases) {
    rider->collision_timer = c.start;
    for (int i = 0; i < c.steps; i++) rider_physics_step(rider);
    EXPECT_FLOAT_EQ(rider->collision_timer, c.end) << c.start << " " << c.steps;
  }
}

TEST_F(StepTest, AFlightBeginsWhenTheBikeFallsAndEndsWhenAWheelTouches) {
  // Dropped from 6 ft.
  rider_translate(rider, 0, 6, 0);
  rider->fall_tick = 0;
  rider->landing_tick = 0;
  int fall = -1, land = -1;
  // By the time the callback runs the tick has moved on, so the step that set a stamp belongs to
  // tick - 1.
  harness.run(256, [&](int tick) {
    if (fall < 0 && rider->fall_tick != 0) fall = tick - 1;
    if (fall >= 0 && land < 0 && rider->landing_tick > rider->fall_tick) land = tick - 1;
  });
  EXPECT_EQ(fall, rider->fall_tick);
  EXPECT_GT(fall, 64);
  EXPECT_GT(land, fall + 10);  // about 0.6 s down
  EXPECT_EQ(land, rider->landing_tick);
  EXPECT_EQ(rider->crash_timer, 0);  // the bike lands on its wheels

  // Leaving the ground while still rising starts no flight.
  harness.place(rider, 64, 64, 0);
  harness.run(64);
  int fall_tick = rider->fall_tick, landing_tick = rider->landing_tick;
  rider_set_velocity(rider, 0, 6, 0);
  rider->wheel[0].depth = rider->wheel[1].depth = 0;
  rider_physics_step(rider);
  EXPECT_EQ(rider->fall_tick, fall_tick);
  EXPECT_EQ(rider->landing_tick, landing_tick);
}

TEST_F(StepTest, JointReactionsFeedBackExceptAtTheStartAndWhileCrashed) {
  for (int i = 0; i < RIDER_JOINTS; i++) {
    rider->joint_feedback[i] = dJointFeedback{};
    rider->joint_feedback[i].f1[1] = 10;
  }
  struct Case {
    int tick;
    int crash_timer;
    bool applied;
  } cases[] = {{0, 0, false}, {1, 0, false}, {2, 0, true}, {500, 20, false}};
  for (const Case& c : cases) {
    race_state.tick = c.tick;
    rider->crash_timer = c.crash_timer;
    // ODE accumulates forces, so what an earlier case applied has to be wiped first.
    dBodySetForce(rider->body[BODY_FRAME], 0, 0, 0);
    rider_joint_reaction(rider);
    EXPECT_EQ(dBodyGetForce(rider->body[BODY_FRAME])[1] != 0, c.applied) << c.tick;
    if (c.applied) {
      EXPECT_NEAR(dBodyGetForce(rider->body[BODY_FRAME])[1], -60, 1e-4);
    }
  }
  // With the rider joint detached nothing at all is applied.
  race_state.tick = 10;
  rider->crash_timer = 0;
  dJointAttach(rider->joint[JOINT_RIDER], nullptr, nullptr);
  dBodySetForce(rider->body[BODY_FRAME], 0, 0, 0);
  rider_joint_reaction(rider);
  EXPECT_EQ(dBodyGetForce(rider->body[BODY_FRAME])[1], 0);
}

TEST_F(StepTest, TheTorsoHistoryKeepsTheLastFourSteps) {
  race_state.tick = 41;
  rider_set_velocity(rider, 3, 0, 0);
  rider_physics_step(rider);
  // The history is a ring indexed by the low two bits of the tick: 41 & 3 is slot 1. The entry
  // must match the torso's velocity after the step.
  EXPECT_FLOAT_EQ(rider->torso_velocity_history[41 & 3][0], (float)dBodyGetLinearVel(rider->body[BODY_TORSO])[0]);
}

}  // namespace
