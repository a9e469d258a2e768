/*
 * Checks how a robot rides a bike: standing still without lines, choosing the next recorded line
 * and joining it to its path, revving and launching at the gate, recovering when lost, and slowing
 * after the finish. The tests set up the rider's robot state, the race clock and the line store by
 * hand, call one driver function, then read back the controls, the path and the pick stamps. Picks
 * depend on the store row given by next_segment, on last_picked and on race_state.tick, so tests
 * that pick repeatedly reset these between calls. Recovery instead depends on the time since
 * point_tick.
 */
#include "robots/driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "files/util.h"
#include "robots/control.h"
#include "robots/line_plan.h"
#include "robots/robots_fixture.h"
#include "robots/roster.h"

namespace {

// Seconds per race tick, also used below as the slack for events that can only fall on whole
// ticks.
constexpr float TICK = 1.0f / 128;

// The path's storage is untyped, so it is cast here. Nothing checks i against path.count, and the
// reference points into the path itself, so later edits show through it.
const LineSample& path_at(const Rider* rider, int i) { return ((const LineSample*)rider->robot.path.items)[i]; }

TEST_F(RobotRiderTest, ARiderWithoutPersonalityIsLeftAlone) {
  rider->robot.personality = 0;
  rider->throttle = 0.3f;
  rider->steer = -0.2f;
  rider->options = 0;
  Rider before;
  // Copying raw bytes carries padding along, so memcmp compares like with like. Only the Rider
  // struct is covered, not what its pointers lead to.
  memcpy(&before, rider, sizeof before);
  robot_drive(rider);
  EXPECT_EQ(memcmp(&before, rider, sizeof before), 0);
}

TEST_F(RobotRiderTest, WithoutLinesARobotStandsAtTheGateWithBothBrakesOn) {
  race_state.tick = 0;
  race_state.drop_tick = 14 * 128;
  float x = P(0), z = P(2);
  harness.drive = [](Rider* r) { robot_drive(r); };
  // 25 s runs 11 s past the drop at 14 s, so the pose must hold before, during and after the
  // start. The start test calls robot_start_gate directly and sees full throttle before the drop;
  // robot_drive must not do that here.
  for (int t = 0; t < 25 * 128; t += 64) {
    harness.run(64);
    EXPECT_EQ(rider->front_brake, 1);
    EXPECT_EQ(rider->rear_brake, 1);
    EXPECT_EQ(rider->throttle, 0);
    EXPECT_EQ(rider->dab, 1);
  }
  EXPECT_LT(std::hypot(P(0) - x, P(2) - z), 0.5f);
  // The mask limits the check to these five riding aids; all must be on, and other option bits may
  // have any value.
  EXPECT_EQ(rider->options & (OPTION_STOP_WHEELIES_CUT | OPTION_STOP_WHEELIES_FRONT | OPTION_FRONT_ANTILOCK |
                              OPTION_REAR_ANTILOCK | OPTION_AUTO_SHIFT),
            OPTION_STOP_WHEELIES_CUT | OPTION_STOP_WHEELIES_FRONT | OPTION_FRONT_ANTILOCK | OPTION_REAR_ANTILOCK |
                OPTION_AUTO_SHIFT);
}

// A store of one first-lap and one normal-lap row; the robot's picks.
struct PickTest : RobotRiderTest {
  // Row 0 holds the first lap's only segment and row 1 the normal lap's, so next_segment 1 picks
  // from line_row(1).
  StoreFixture store{1, 1};
  // A line along -z in lane x (10 ft lanes), starting `ahead` ft in front.
  LineSlot* lane_line(int row, int slot, float lane_x, float ahead, int samples = 12, float speed = 30) {
    LineSlot* s = &line_row(row)[slot];
    std::vector<LineSample> points = straight_samples(P(0) + lane_x, P(2) - ahead, 0, -1, samples, 7.5f, speed);
    // Putting the samples at the bike's height keeps a difference in height out of distances
    // between bike and line.
    for (LineSample& p : points) p.y = P(1);
    slot_fill(s, points);
    // A stamp far in the past keeps the new line from counting as recently picked.
    s->last_picked = -1000000;
    return s;
  }
};

TEST_F(PickTest, TheFirstPickStartsFromTheBikeAndAimsTenFeetOut) {
  LineSlot* line = lane_line(0, 0, 0, 20);
  race_state.tick = 100;
  ASSERT_EQ(robot_line_pick(rider), 1);
  EXPECT_EQ(rider->robot.next_segment, 1);
  EXPECT_EQ(rider->robot.line_ids[0], line->id);
  EXPECT_EQ(line->last_picked, 100);
  ASSERT_EQ(rider->robot.path.count, 5 + 12);
  // The line's first sample five times, then the line: path[0] and the
  // sample itself stay, the copies between are blended from the bike.
  const LineSample& first = line->samples[0];
  for (int i : {0, 5}) {
    EXPECT_EQ(path_at(rider, i).x, first.x);
    EXPECT_EQ(path_at(rider, i).z, first.z);
  }
  for (int i = 0; i < 12; i++) EXPECT_EQ(path_at(rider, 5 + i).z, line->samples[i].z) << i;
  // The blend leaves the bike along its heading (-z) and reaches the line.
  float last_ahead = P(2) - path_at(rider, 1).z;
  EXPECT_GT(last_ahead, 0);
  EXPECT_LT(std::fabs(path_at(rider, 1).x - P(0)), 0.5f);
  for (int i = 2; i <= 4; i++) {
    float ahead = P(2) - path_at(rider, i).z;
    EXPECT_GT(ahead, last_ahead) << i;
    last_ahead = ahead;
  }
  EXPECT_LT(last_ahead, 20 + 1);
  // The aimed point is the first more than 10 ft from path[0], 20 ft ahead:
  // here already the first blended point, 14 ft short of it.
  EXPECT_EQ(rider->robot.point, 1);
  // 3840 ticks are 30 s, far beyond the race tick of 100. Recovery counts lost time from
  // point_tick, so a robot with a fresh path gets those seconds before the count starts.
  EXPECT_EQ(rider->robot.point_tick, 3840);
}

TEST_F(PickTest, WhenEveryScoreIsZeroSlotZeroIsTakenAndAnEmptyOneChangesNothing) {
  lane_line(0, 0, 0, 300);
  lane_line(0, 1, 10, 300);
  race_state.tick = 2000;
  line_store_last_picked(2000);  // every slot just picked, and nothing near
  ASSERT_EQ(robot_line_pick(rider), 1);
  EXPECT_EQ(rider->robot.line_ids[0], line_row(0)[0].id);

  // Clearing the path, the point and the segment makes the next call a first pick from row 0
  // again.
  rider->robot.path.count = 0;
  rider->robot.point = 0;
  rider->robot.next_segment = 0;
  rider->robot.line_ids[0] = 0;
  // Slot 1 still holds a line, yet with all scores equal the choice falls on slot 0. As that is
  // now empty, the call returns 0 and adds no path.
  line_slot_empty(&line_row(0)[0]);
  ASSERT_EQ(robot_line_pick(rider), 0);
  EXPECT_EQ(rider->robot.path.count, 0);
  EXPECT_EQ(rider->robot.next_segment, 0);
  EXPECT_EQ(rider->robot.line_ids[0], 0);
  EXPECT_EQ(line_row(0)[0].last_picked, 2000);
}

TEST_F(PickTest, NothingIsPickedWithoutLinesOrOnceFinished) {
  EXPECT_EQ(robot_line_pick(rider), 0);
  lane_line(0, 0, 0, 20);
  rider->finished = 1;
  EXPECT_EQ(robot_line_pick(rider), 0);
  rider->finished = 0;
  // Plenty of path ahead: no pick yet.
  path_ahead({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  // With 13 points, the 11 left from point 2 hold the pick off, while the 10 left from point 3 let
  // it happen.
  rider->robot.point = 2;
  EXPECT_EQ(robot_line_pick(rider), 0);
  rider->robot.point = 3;
  EXPECT_EQ(robot_line_pick(rider), 1);
}

TEST_F(PickTest, FromFortySecondsThePlannedLineGainsAndSoDoEmptySlots) {
  // Row 1 loops on itself through its line in slot 1; slot 0 is empty and
  // the plan names no line, which is the id of every empty slot.
  lane_line(1, 1, 0, 300);
  const struct {
    float seconds;
    // Serves both as the expected return value and as the winning slot: 1 is the line in slot 1, 0
    // is the empty slot 0.
    int picked;
  } cases[] = {{30, 1}, {50, 1}, {60, 0}};
  for (const auto& c : cases) {
    rider->robot.path.count = 0;
    rider->robot.point = 0;
    rider->robot.next_segment = 1;
    line_row(1)[0].last_picked = line_row(1)[1].last_picked = -1000000;
    race_state.tick = (int)(c.seconds * 128);
    EXPECT_EQ(robot_line_pick(rider), c.picked) << c.seconds;
    // Only a real pick moves on, from segment 1 to 2; when the empty slot wins, the robot stays at
    // segment 1.
    EXPECT_EQ(rider->robot.next_segment, 1 + c.picked) << c.seconds;
    // The winning slot is stamped even when it is empty and the call returns 0.
    EXPECT_EQ(line_row(1)[c.picked ? 1 : 0].last_picked, race_state.tick) << c.seconds;
  }
}

TEST_F(PickTest, AnAirborneJoinLeavesTheOldPathAlone) {
  path_ahead({-6, 0, 6, 12, 18, 24, 30, 36});
  rider->robot.point = 4;
  rider->robot.next_segment = 1;
  LineSlot* line = lane_line(1, 0, 8, 60);
  // A negative speed marks a sample recorded in flight, which makes this join an airborne one.
  line->samples[0].speed = -30;
  // A copy is needed because a pick may rewrite path points in place.
  std::vector<LineSample> before((LineSample*)rider->robot.path.items, (LineSample*)rider->robot.path.items + 8);
  ASSERT_EQ(robot_line_pick(rider), 1);
  ASSERT_EQ(rider->robot.path.count, 8 + 12);
  for (int i = 0; i < 8; i++) EXPECT_EQ(path_at(rider, i).x, before[i].x) << i;
  // On the ground the join is blended from point 4 (8 - 5 is behind it).
  rider->robot.path.count = 8;
  // The buffer has just held 20 points, so the 8 old ones fit without growing it.
  memcpy(rider->robot.path.items, before.data(), sizeof(LineSample) * 8);
  rider->robot.next_segment = 1;
  line->samples[0].speed = 30;
  line->last_picked = -1000000;
  ASSERT_EQ(robot_line_pick(rider), 1);
  EXPECT_EQ(path_at(rider, 4).x, before[4].x);
  // The new line lies 8 ft to the side, so the blend must pull points 5 to 7 visibly toward it,
  // while point 4 stays put.
  for (int i = 5; i < 8; i++) EXPECT_GT(path_at(rider, i).x, before[i].x + 0.5f) << i;
  EXPECT_EQ(path_at(rider, 8).x, line->samples[0].x);
}

TEST_F(PickTest, ALeadBeyondTheGapSwitchesToTheFarCostType) {
  // Slot 0 is untested, slot 1 tested once: "dowlen" near (type 2) trusts
  // one test, far (type 1) needs five and ranks them alike.
  lane_line(1, 0, 0, 300);
  LineSlot* tested = lane_line(1, 1, 0, 300);
  // One test with a segment time of 100 ticks: type 2 costs it 100 against 1000000 for the
  // untested slot, while type 1 costs both 1000000, and the tie goes to slot 0.
  slot_stats(tested, 1, 0, 200, 100);
  Rider* second = harness.add_rider(1, "crf250(2008)", 100, 100, 0, RIDER_ROBOT);
  robot_set_personality(rider, "dowlen");
  race_state.class_count = 2;
  // Three gates passed make gate 2 the latest one for both riders, so their times there give the
  // lead.
  rider->gates_passed = 3;
  second->gates_passed = 3;
  rider_set_gate_time(rider, 2, 1000);
  // The rider passed gate 2 at tick 1000. Listed first and 12 s ahead, it uses the far type and
  // takes slot 0. A 9 s lead, second place in the table, or a rival who crossed earlier at tick
  // 900 each keep the near type, which takes slot 1.
  const struct {
    int first_slot, second_tick;
    int picked;
  } cases[] = {{0, 1000 + 12 * 128, 0}, {0, 1000 + 9 * 128, 1}, {1, 1000 + 12 * 128, 1}, {0, 900, 1}};
  for (const auto& c : cases) {
    race_state.class_table[0].slot = c.first_slot;
    race_state.class_table[1].slot = 1 - c.first_slot;
    rider_set_gate_time(second, 2, c.second_tick);
    rider->robot.path.count = 0;
    rider->robot.point = 0;
    rider->robot.next_segment = 1;
    line_row(1)[0].last_picked = line_row(1)[1].last_picked = -1000000;
    ASSERT_EQ(robot_line_pick(rider), 1);
    EXPECT_EQ(rider->robot.line_ids[1], line_row(1)[c.picked].id) << c.first_slot << " " << c.second_tick;
  }
  harness.remove_rider(1);
}

TEST_F(PickTest, LinesEndingWhereThePickedOneEndsRestAWhile) {
  lane_line(0, 0, 0, 20);
  // The three lines have equal length, so their ends are as far apart as their lanes: 2.5 ft falls
  // within the 3 ft limit and 3.5 ft falls outside it.
  LineSlot* near = lane_line(0, 1, 2.5f, 20);
  LineSlot* far = lane_line(0, 2, 3.5f, 20);
  race_state.tick = 500;
  ASSERT_EQ(robot_line_pick(rider), 1);
  EXPECT_EQ(near->last_picked, 500) << "within 3 ft of the chosen line's end";
  EXPECT_EQ(far->last_picked, -1000000);
}

// The start: revving before the starter, the quiet hold, the launch.
TEST_F(RobotRiderTest, RevvingInBurstsUntilTheStarterThenALaunchInTheReactionWindow) {
  for (int personality = 1; personality <= 4; personality++) {
    for (uint32_t seed = 1; seed <= 6; seed++) {
      rand_seed(seed * 77 + personality);
      // Clears any time scheduled by the previous run, so each seed and personality starts afresh.
      rider->robot.launch_time = 0;
      rider->robot.personality = personality;
      // Seeds 1, 2 and 3 give drops at 14, 15 and 13 s, so the launch has to follow the drop and
      // not a fixed time.
      race_state.drop_tick = (int)((13 + (seed % 3)) * 128);
      const float Ts = 5, Td = race_state.drop_tick * TICK;
      const Personality* p = personality_get(personality);
      float burst_start = -1, pause_start = 0, launch = -1;
      // The throttle of the previous tick; comparing it with the current one finds where bursts
      // begin and end.
      float was = 0;
      for (int t = 0; t < (int)((Td + 2) * 128); t++) {
        race_state.tick = t;
        float now = t * TICK;
        ASSERT_EQ(robot_start_gate(rider), 1) << now;
        if (now < Ts) {
          if (rider->throttle == 1 && was == 0) {
            float pause = now - pause_start;
            // Zero means no burst has ended yet, so the wait before the first burst is not
            // measured.
            if (pause_start > 0) {
              EXPECT_GE(pause, 2 - TICK) << seed;
              EXPECT_LE(pause, 2.5f + 2 * TICK) << seed;
            }
            burst_start = now;
          }
          if (rider->throttle == 0 && was == 1) {
            EXPECT_GE(now - burst_start, 0.25f - TICK) << seed;
            EXPECT_LE(now - burst_start, 0.75f + 2 * TICK) << seed;
            pause_start = now;
          }
          // No pause is scheduled to end after the starter.
          if (rider->robot.launch_time > 0) {
            EXPECT_LE(rider->robot.launch_time, Ts);
          }
          EXPECT_EQ(rider->front_brake, 1);
          EXPECT_EQ(rider->gear, 0);
        } else if (now < Ts + 0.125f) {
          EXPECT_EQ(rider->throttle, 0) << "quiet after the starter";
        } else if (now > Ts + 0.5f && now < Td) {
          EXPECT_EQ(rider->throttle, 1) << "full throttle on the held bike before the drop";
          EXPECT_EQ(rider->clutch, 0);
          EXPECT_EQ(rider->options & OPTION_AUTO_SHIFT, 0);
        }
        // The launch is the first tick from the drop onward on which the clutch starts to engage.
        if (launch < 0 && now >= Td && rider->clutch > 0) launch = now;
        was = rider->throttle;
      }
      ASSERT_GT(launch, 0);
      EXPECT_GE(launch, Td + p->react_min - TICK) << personality << " " << seed;
      EXPECT_LT(launch, Td + p->react_max + TICK) << personality << " " << seed;
    }
  }
  // Five seconds after the drop the start is over.
  race_state.tick = race_state.drop_tick + 5 * 128;
  EXPECT_EQ(robot_start_gate(rider), 0);
}

TEST_F(RobotRiderTest, LostForFortySecondsTheRobotStartsAgainAlongItsPath) {
  path_ahead({-30, -20, -10, 10, 20, 30, 40});
  race_state.tick = 100000;
  rider->robot.point = 3;
  rider->robot.point_tick = 100000 - 41 * 128;
  rider->robot.recovery = 1;
  robot_recover(rider);
  EXPECT_EQ(rider->robot.recovery, 3);
  // The new point is the race tick modulo the path's length: 100000 % 7 is 5, the point 30 ft
  // ahead.
  EXPECT_EQ(rider->robot.point, 100000 % 7);
  // The lost time restarts from now; otherwise the next call would find the robot 41 s lost again.
  EXPECT_EQ(rider->robot.point_tick, 100000);
}

TEST_F(RobotRiderTest, AfterNineteenSecondsTheRobotIsDraggedToItsPoint) {
  path_ahead({-10, 0, 10, 20, 40, 60});
  rider->robot.point = 4;  // 40 ft ahead
  race_state.tick = 10000;
  // 20 s lost lies past the 19 s that start the dragging but short of the 40 s that restart the
  // robot on its path.
  rider->robot.point_tick = 10000 - 20 * 128;
  // Forces add up on a body until the world steps, so they are cleared to leave only those from
  // robot_recover. Zero velocity gives the speed servo its full 5 ft/s to make up.
  for (int i = 0; i < RIDER_BODIES; i++) {
    dBodySetForce(rider->body[i], 0, 0, 0);
    dBodySetLinearVel(rider->body[i], 0, 0, 0);
  }
  robot_recover(rider);
  const dReal* lift = dBodyGetForce(rider->body[BODY_FRAME]);
  EXPECT_NEAR(lift[1], 16 * rider->total_mass, 1e-3);
  const dReal* pull = dBodyGetForce(rider->body[BODY_FRONT_WHEEL]);
  EXPECT_NEAR(std::hypot(pull[0], pull[2]), 2000, 1) << "the servo toward 5 ft/s at full force";
  EXPECT_LT(pull[2], -1900) << "toward the point, ahead along -z";
  EXPECT_EQ(rider->throttle + rider->clutch + rider->front_brake + rider->rear_brake, 0);
  EXPECT_EQ(rider->dab, 1);
}

TEST_F(RobotRiderTest, RecoveryRidesSlowlyTowardThePointAndStaysOnWhileItIsOffTheHeading) {
  path_ahead({-10, 0, 10, 20, 40, 60});
  rider->robot.point = 2;
  rider->robot.recovery = 1;
  race_state.tick = 10000;
  // 5 s lost is too short for dragging, so the robot has to ride back under its own controls.
  rider->robot.point_tick = 10000 - 5 * 128;
  robot_recover(rider);
  EXPECT_EQ(rider->robot.recovery, 1) << "straight ahead";
  EXPECT_EQ(rider->dab, 1) << "below 10 ft/s a foot goes down";
  EXPECT_EQ(rider->throttle, 1) << "toward 15 ft/s";
  // A point off to the side keeps the robot recovering.
  LineSample& p = ((LineSample*)rider->robot.path.items)[2];
  // Point 2 is 10 ft ahead, so moving it 10 ft sideways puts it 45 degrees off the heading.
  p.x += 10;
  robot_recover(rider);
  EXPECT_EQ(rider->robot.recovery, 3);
  EXPECT_TRUE(std::isfinite(rider->steer));
  // A point on the bike itself: no lean asked for, nothing undefined.
  p.x = P(0);
  p.y = P(1);
  p.z = P(2);
  robot_recover(rider);
  EXPECT_TRUE(std::isfinite(rider->steer));
}

TEST_F(RobotRiderTest, AFinishedRobotEasesOffToAQuarterOfTheRecordedSpeed) {
  path_ahead({-10, -2, 6, 14, 22, 30, 38, 46, 54, 62, 70, 78}, 40);
  ((LineSample*)rider->robot.path.items)[9].speed = -40;
  rider->robot.point = 3;
  robot_finish_slowdown(rider);
  // The bike is at index 2: from there the speeds fall to 0.25 + 0.75 / 10.
  EXPECT_EQ(path_at(rider, 1).speed, 40);
  EXPECT_FLOAT_EQ(path_at(rider, 2).speed, 40);
  // With 12 points and the bike at index 2, the factor at index i is 0.25 + 0.75 * (12 - i) / 10.
  // Index 7 gets 0.625, so 40 becomes 25; index 9 gets 0.475, so -40 becomes -19; the last index
  // gets 0.325, so 40 becomes 13.
  EXPECT_FLOAT_EQ(path_at(rider, 7).speed, 40 * (0.25f + 0.75f * 5 / 10));
  EXPECT_FLOAT_EQ(path_at(rider, 9).speed, -40 * (0.25f + 0.75f * 3 / 10)) << "still a flight";
  EXPECT_FLOAT_EQ(path_at(rider, 11).speed, 40 * (0.25f + 0.75f / 10));
}

}  // namespace
