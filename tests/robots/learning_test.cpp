#include "robots/learning.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/detail.h"
#include "files/util.h"
#include "platform/vector.h"
#include "race/laps.h"
#include "race/track.h"
#include "robots/robots_fixture.h"

namespace {

// A rider on a track of 3 first-lap and 2 normal-lap gates, every one a
// segment boundary unless the test says otherwise.
struct LearningTest : RobotRiderTest {
  StoreFixture store{3, 2};
  void SetUp() override {
    RobotRiderTest::SetUp();
    rider->robot.personality = 0;
    race_state.tick = 0;
  }
  void TearDown() override { detail_params.debug_level = 0; }
  // The gate update's steps for a crossing of gate G at the tick: the
  // cancellation, the tick stored, the segment step, the count moved on.
  void cross(int G, int tick, int expected = 1) {
    race_state.tick = tick;
    line_learning_cancel(rider);
    rider->gates_passed = G;
    rider_set_gate_time(rider, G, tick);
    if (lap_gate_is_boundary(G)) line_learning_segment(rider, G, expected);
    rider->gates_passed = G + 1;
    rider->incident = 0;
  }
  // The bike moved as a whole, keeping everything it records.
  void move_to(float x, float z) { rider_translate(rider, x - P(0), 0, z - P(2)); }
  // Every tick from the race clock up to the tick, the bike standing at
  // (x, z) of the field.
  void ride_to(int tick, float x = 512, float z = 512) {
    move_to(x, z);
    for (int t = race_state.tick; t < tick; t++) {
      race_state.tick = t;
      line_learning_tick(rider);
    }
    race_state.tick = tick;
  }
  int held(int r) {
    int n = 0;
    for (int i = 0; i < LINE_SLOTS; i++) n += line_row(r)[i].count > 0;
    return n;
  }
};

TEST_F(LearningTest, CleanBoundariesTeachEachSegmentOneBoundaryLater) {
  ride_to(1000, 500, 500);
  cross(0, 1000);
  EXPECT_EQ(held(0), 0) << "segment 0 is judged at the end of segment 1";
  ride_to(2000, 520, 500);
  cross(1, 2000);
  ASSERT_EQ(held(0), 1);
  const LineSlot& first = line_row(0)[0];
  EXPECT_EQ(first.count, 1000 / 32 + 1);
  EXPECT_EQ(first.mid_ticks, 1000) << "from tick 0 of the race";
  EXPECT_EQ(first.end_ticks, 2000);
  EXPECT_EQ(first.tests, 0);
  EXPECT_EQ(first.best_end, LINE_NO_TIME);
  EXPECT_EQ(first.id, line_id_counter);
  EXPECT_NEAR(first.samples[0].x, 500, 0.1f);
  EXPECT_EQ(held(1), 0);
  ride_to(3500, 540, 500);
  cross(2, 3500);
  ASSERT_EQ(held(1), 1);
  const LineSlot& second = line_row(1)[0];
  EXPECT_EQ(second.mid_ticks, 1000);
  EXPECT_EQ(second.end_ticks, 2500);
  EXPECT_NEAR(second.samples[0].x, 520, 0.1f);
  EXPECT_EQ(second.count, 1000 / 32);
}

TEST_F(LearningTest, SamplesComeEveryThirtyTwoTicksAndFlightsAreNegative) {
  rider_set_velocity(rider, 0, 0, -20);
  line_learning_tick(rider);  // tick 0
  race_state.tick = 31;
  line_learning_tick(rider);
  rider->wheel[0].depth = rider->wheel[1].depth = 0;
  race_state.tick = 32;
  line_learning_tick(rider);
  const ZentVector& b = rider->robot.sample_buffers[0];
  ASSERT_EQ(b.count, 2);
  EXPECT_NEAR(((LineSample*)b.items)[0].speed, 20, 0.01f);
  EXPECT_NEAR(((LineSample*)b.items)[1].speed, -20, 0.01f);
  EXPECT_NEAR(((LineSample*)b.items)[1].z, P(2), 1e-3);
  // Robots record nothing.
  rider->robot.personality = 1;
  race_state.tick = 64;
  line_learning_tick(rider);
  EXPECT_EQ(b.count, 2);
}

TEST_F(LearningTest, DuplicatesAndCancelledSegmentsAreNotLearnt) {
  LogCapture log;
  detail_params.debug_level = 1;
  // Lap 1, then laps 2 and 3 ridden identically.
  int tick = 0;
  for (int gate = 0; gate < 3 + 2 * 2 + 1; gate++) {
    tick += 640;
    ride_to(tick, 400 + 10.0f * (gate % 2), 500);
    cross(gate, tick);
  }
  // Normal-lap segment 0 (row 3) was learnt in lap 2 and came again in lap 3.
  EXPECT_EQ(held(3), 1);
  EXPECT_EQ(log.count("auto pilot: 3 rejected (duplicate)\n"), 1);
  // An incident in a segment: that segment is not recorded.
  ride_to(tick + 300);
  rider->incident = 1;
  line_learning_tick(rider);
  EXPECT_EQ(rider->incident, 2);
  ride_to(tick + 640);
  cross(8, tick + 640);  // the incident's segment ends here
  ride_to(tick + 1280);
  cross(9, tick + 1280);
  EXPECT_EQ(log.count(" canceled\n"), 1);
}

TEST_F(LearningTest, AFullRowTakesANewLineOnlyOverAVictimScoringItsTime) {
  LogCapture log;
  detail_params.debug_level = 1;
  // Segment 0 judged at gate 1 with end time T: fill row 0 with tested
  // lines of mean end 2500, all succeeding.
  for (int i = 0; i < LINE_SLOTS; i++) {
    slot_fill(&line_row(0)[i], straight_samples(0, (float)i, 1, 0, 3, 10, 30));
    slot_stats(&line_row(0)[i], 4, 0, 4 * 2500);
  }
  const struct {
    int T;
    bool learnt;
  } cases[] = {{2001, false}, {2000, true}};
  for (const auto& c : cases) {
    race_state.tick = 0;
    rider_truncate_gates(rider, 0);
    rider->robot.sample_buffers[0].count = rider->robot.sample_buffers[1].count = 0;
    ride_to(1000);
    cross(0, 1000);
    ride_to(c.T);
    int ids = line_id_counter;
    cross(1, c.T);
    EXPECT_EQ(line_id_counter != ids, c.learnt) << c.T;
    EXPECT_EQ(line_row(0)[0].end_ticks == c.T, c.learnt) << c.T;
  }
  EXPECT_EQ(log.count("auto pilot: 0 rejected (too slow)\n"), 1);
  EXPECT_EQ(log.count("auto pilot: evicting 0 (times: 0.78 1.56 tested (4 0): 0.00 19.53 repl: 7.812500 15.625000)\n"), 1);
}

TEST_F(LearningTest, AGateOutOfOrderEmptiesBothBuffersAndASkippedOneStopsTheLearning) {
  ride_to(1000);
  cross(0, 1000);
  ride_to(2000);
  cross(1, 2000, 0);
  EXPECT_EQ(held(0), 0);
  EXPECT_EQ(rider->robot.sample_buffers[0].count + rider->robot.sample_buffers[1].count, 0);
  // Gate 3 reached without gate 2: the segments around it are not learnt.
  ride_to(3000);
  rider->gates_passed = 2;
  cross(3, 3000);
  ride_to(4000);
  cross(4, 4000);
  EXPECT_EQ(held(2) + held(3), 0);
}

// The robot's side: the line of the segment before the last credited, or
// the one just ridden failed.
struct GradingTest : LearningTest {
  void SetUp() override {
    LearningTest::SetUp();
    rider->robot.personality = 1;
    for (int r = 0; r < 5; r++)
      for (int i = 0; i < 2; i++) slot_fill(&line_row(r)[i], straight_samples(0, (float)i, 1, 0, 3, 10, 30));
    path_ahead({-20, -10, 10, 20, 30}, 30);
    rider->robot.point = 3;  // the bike between points 1 and 2
  }
  void pick(int segment, int row, int slot) { rider->robot.line_ids[segment & 3] = line_row(row)[slot].id; }
};

TEST_F(GradingTest, OnItsPathTheRobotCreditsTheSegmentBeforeTheLast) {
  pick(0, 0, 1);
  pick(1, 1, 0);
  cross(0, 2000);
  EXPECT_EQ(line_row(0)[1].tests, 0) << "nothing is judged at the first boundary";
  cross(1, 3000);
  const LineSlot& s = line_row(0)[1];
  EXPECT_EQ(s.tests, 1);
  EXPECT_EQ(s.sum_mid, 2000);
  EXPECT_EQ(s.sum_end, 3000);
  EXPECT_EQ(s.best_mid, 2000);
  EXPECT_EQ(s.best_end, 3000);
  EXPECT_EQ(rider->robot.line_ids[1], line_row(1)[0].id) << "the ids stay";
  cross(2, 3500);
  EXPECT_EQ(line_row(1)[0].tests, 1);
  EXPECT_EQ(line_row(1)[0].best_mid, 1000);
  EXPECT_EQ(line_row(1)[0].best_end, 1500);
}

TEST_F(GradingTest, FiveFeetOffThePathFailsTheSegmentJustRidden) {
  pick(0, 0, 1);
  pick(1, 1, 0);
  cross(0, 2000);
  move_to(P(0) + 5, P(2));
  cross(1, 3000);
  EXPECT_EQ(line_row(1)[0].fails, 1);
  EXPECT_EQ(line_row(0)[1].tests + line_row(0)[1].fails, 0) << "the earlier line is neither credited nor failed";
  for (int id : rider->robot.line_ids) EXPECT_EQ(id, 0);
}

TEST_F(GradingTest, FasterThanTheLineOrWithoutAPathFails) {
  pick(1, 1, 0);
  cross(0, 2000);
  rider_set_velocity(rider, 0, 0, -40);  // 0.9375 x 40 beyond 30 at both points
  cross(1, 3000);
  EXPECT_EQ(line_row(1)[0].fails, 1);
  pick(2, 2, 1);
  rider_set_velocity(rider, 0, 0, 0);
  rider->robot.path.count = 0;
  cross(2, 4000);
  EXPECT_EQ(line_row(2)[1].fails, 1);
}

TEST_F(GradingTest, ACrashJustAfterAGateFailsBothSegments) {
  pick(0, 0, 1);
  pick(1, 1, 0);
  cross(0, 2000);
  race_state.tick = 2064;  // 0.5 s later
  rider->incident = 1;
  line_learning_tick(rider);
  EXPECT_EQ(rider->incident, 2);
  EXPECT_EQ(line_row(1)[0].fails, 1) << "the segment being ridden";
  EXPECT_EQ(line_row(0)[1].fails, 1) << "the segment that ended 0.5 s ago";
  for (int id : rider->robot.line_ids) EXPECT_EQ(id, 0);
  // 1.5 s after the gate only the current segment fails.
  pick(1, 1, 1);
  race_state.tick = 2200;
  rider->incident = 1;
  line_learning_tick(rider);
  EXPECT_EQ(line_row(1)[1].fails, 1);
  EXPECT_EQ(line_row(0)[1].fails, 1);
}

TEST_F(GradingTest, AClearedIdFailsAnEmptySlot) {
  cross(0, 2000);
  race_state.tick = 5000;
  rider->incident = 1;
  line_learning_tick(rider);
  // Row 1's first slot with id 0 is its first empty one, slot 2.
  EXPECT_EQ(line_row(1)[2].fails, 1);
  EXPECT_EQ(robot_line_score(&line_row(1)[2]), 1250000 + 640);
  EXPECT_EQ(line_row(1)[0].fails + line_row(1)[1].fails, 0);
}

TEST_F(GradingTest, AMissedGateFailsTheLineOfItsSegment) {
  // Gate 1 is no boundary: segment 1 runs from gate 0 to gate 2.
  track.lap_layout.entries[1] = 1 + LAP_ENTRY_NO_SEGMENT;
  track.lap_layout.first_segments = 2;
  pick(0, 0, 1);
  pick(1, 1, 1);
  cross(0, 2000);
  rider->gates_passed = 2;  // gate 1 never crossed
  cross(2, 3000);
  EXPECT_EQ(line_row(0)[1].tests, 0) << "no credit across the gap";
  EXPECT_EQ(line_row(1)[1].fails, 0) << "judged one boundary later";
  cross(3, 4000);
  EXPECT_EQ(line_row(1)[1].fails, 1);
  for (int id : rider->robot.line_ids) EXPECT_EQ(id, 0);
}

}  // namespace
