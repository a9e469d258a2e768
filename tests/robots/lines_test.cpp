#include "robots/lines.h"

#include <gtest/gtest.h>

#include <climits>

#include "robots/line_plan.h"
#include "robots/robots_fixture.h"

namespace {

TEST(LineStoreTest, RowsFoldTheLapsOntoTheFirstLapAndOneNormalLap) {
  StoreFixture store(3, 2);
  EXPECT_EQ(line_store_rows, 5);
  const int fold[][2] = {{0, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 3}, {6, 4}, {9, 3}};
  for (const auto& f : fold) EXPECT_EQ(line_fold(f[0]), f[1]) << f[0];
  const int next[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 3}};
  for (const auto& n : next) EXPECT_EQ(line_row_next(n[0]), n[1]) << n[0];
  EXPECT_EQ(line_row(5), nullptr);
  EXPECT_EQ(line_row(-1), nullptr);
  // A fresh store is empty.
  for (int k = 0; k < 5 * LINE_SLOTS; k++) {
    EXPECT_EQ(line_store[k].count, 0);
    EXPECT_EQ(line_store[k].end_ticks, LINE_NO_TIME);
    EXPECT_EQ(line_store[k].id, 0);
  }
  for (int k = 0; k < LINE_PLAN_CHOICES * 5; k++) EXPECT_EQ(line_plan[k], 0);
  // A new store, as the next track load makes, keeps counting ids on.
  line_id_counter = 17;
  line_store_make(3, 2);
  EXPECT_EQ(line_id_counter, 17);
}

TEST(LineStoreTest, NoStoreWithoutSegmentsOfBothLaps) {
  line_store_make(2, 0);
  EXPECT_EQ(line_store, nullptr);
  EXPECT_EQ(line_plan, nullptr);
  EXPECT_EQ(line_store_rows, 0);
  EXPECT_EQ(line_row(0), nullptr);
}

TEST(LineScoreTest, MeanEndTimePlusFailureShareOrFiveQuartersOfTheRecording) {
  LineSlot s = {};
  line_slot_empty(&s);
  EXPECT_EQ(robot_line_score(&s), 1250000);
  const struct {
    int end, tests, fails, sum_end;
    int64_t score;
  } cases[] = {
      {800, 0, 0, 0, 1000},
      {800, 0, 1, 0, 1640},
      {800, 4, 0, 3200, 800},
      {800, 3, 1, 2400, 800 + 160},
      {800, 1, 3, 700, 700 + 480},
      // Values a long race can reach stay exact.
      {INT_MAX, 0, 1, 0, (5 * (int64_t)INT_MAX) / 4 + 640},
      {800, INT_MAX, INT_MAX, INT_MAX, 1 + 320},
  };
  for (const auto& c : cases) {
    s.end_ticks = c.end;
    s.tests = c.tests;
    s.fails = c.fails;
    s.sum_end = c.sum_end;
    EXPECT_EQ(robot_line_score(&s), c.score) << c.end << " " << c.tests << " " << c.fails;
  }
}

TEST(PointsStraddleTest, StrictSidesAndTouchingPoints) {
  const LineSample a1 = {0, 0, 0, 0, 0}, a2 = {10, 0, 0, 0, 0};
  const struct {
    float x1, z1, x2, z2;
    int straddle;
  } cases[] = {
      {5, -1, 5, 1, 1},  {5, 1, 5, -1, 1},  {5, 1, 6, 2, 0}, {5, -1, 6, -2, 0},
      // On the line counts with the positive side.
      {5, 0, 5, 1, 0},   {5, 0, 5, -1, 1},  {5, 0, 6, 0, 0},
      // Past the ends of the segment the line still divides.
      {20, -1, 20, 1, 1},
  };
  for (const auto& c : cases) {
    LineSample b1 = {c.x1, 0, c.z1, 0, 0}, b2 = {c.x2, 0, c.z2, 0, 0};
    EXPECT_EQ(points_straddle_xz(&a1, &a2, &b1, &b2), c.straddle) << c.x1 << "," << c.z1 << " " << c.x2 << "," << c.z2;
  }
}

// A row of untested lines of 800 ticks starting 1 ft apart (none isolated).
struct EvictFixture : ::testing::Test {
  StoreFixture store{1, 1};
  LineSlot* row = line_row(0);
  void fill(int count) {
    for (int i = 0; i < count; i++) slot_fill(&row[i], straight_samples(0, 1.0f * i, 1, 0, 4, 10, 30), 400, 800);
  }
};

TEST_F(EvictFixture, TheFirstHighestScoreGoesAndSucceedingLinesAreSparedWhileFew) {
  fill(LINE_SLOTS);
  // Untested lines of 800 ticks score 1000; a failure makes 1640.
  row[7].fails = 1;
  row[9].fails = 1;
  EXPECT_EQ(robot_line_evict_choice(row), 7);
  // Fewer than 23 lines that succeed more than they fail are never taken...
  slot_stats(&row[3], 1, 0, 10000);
  EXPECT_EQ(robot_line_evict_choice(row), 7);
  row[7].fails = row[9].fails = 0;
  slot_stats(&row[3], 1, 0, 10000);
  EXPECT_EQ(robot_line_evict_choice(row), 0);
  // ...but with 23 of them the slowest of all goes.
  for (int i = 10; i < 32; i++) slot_stats(&row[i], 1, 0, 900);
  EXPECT_EQ(robot_line_evict_choice(row), 3);
}

TEST_F(EvictFixture, AnIsolatedStartCountsThreeQuarters) {
  fill(3);
  // Slot 2 starts alone, 2 ft or more from every other start.
  slot_fill(&row[2], straight_samples(0, 30, 1, 0, 4, 10, 30), 400, 1100);
  // 1100 untested: 1375, three quarters 1031; slots 0 and 1 score 1000.
  EXPECT_EQ(robot_line_evict_choice(row), 2);
  slot_fill(&row[2], straight_samples(0, 30, 1, 0, 4, 10, 30), 400, 1050);
  EXPECT_EQ(robot_line_evict_choice(row), 0);
  row[2].samples[0].z = 2.5f;  // within 2 ft of slot 1: no longer isolated
  EXPECT_EQ(robot_line_evict_choice(row), 2);
}

TEST_F(EvictFixture, NothingQualifiesInAnEmptyOrAllSucceedingRow) {
  EXPECT_EQ(robot_line_evict_choice(row), -1);
  fill(2);
  slot_stats(&row[0], 2, 0, 1000);
  slot_stats(&row[1], 3, 1, 1000);
  EXPECT_EQ(robot_line_evict_choice(row), -1);
}

// Lines across the segment: parallel ones along x, crossing ones diagonal.
struct PruneFixture : ::testing::Test {
  StoreFixture store{2, 1};
  void parallel(int r, int from, int to) {
    for (int i = from; i < to; i++)
      slot_fill(&line_row(r)[i], straight_samples(0, 3.0f * i, 1, 0, 5, 10, 30), 400, 800 + 10 * i);
  }
  int held(int r) {
    int n = 0;
    for (int i = 0; i < LINE_SLOTS; i++) n += line_row(r)[i].count > 0;
    return n;
  }
};

TEST_F(PruneFixture, AFullFirstLapRowLosesTheCrossingLineAndTheEvictionChoice) {
  parallel(0, 0, LINE_SLOTS);
  // Slots 40 and 41 cut across the others and each other, mirrored about
  // x = 20 so that each crosses as many; slot 41 is the faster.
  slot_fill(&line_row(0)[40], straight_samples(0, -5, 0.5f, 0.866f, 20, 10, 30), 400, 2000);
  slot_fill(&line_row(0)[41], straight_samples(40, -5, -0.5f, 0.866f, 20, 10, 30), 400, 700);
  robot_lines_prune();
  EXPECT_EQ(line_row(0)[41].count, 0) << "the fastest of the lines that cross most";
  EXPECT_EQ(line_row(0)[40].count, 0) << "the highest score of what is left";
  EXPECT_EQ(held(0), 43);
}

TEST_F(PruneFixture, ANormalLapRowIsNeverPruned) {
  parallel(2, 0, LINE_SLOTS);
  parallel(0, 0, 44);
  robot_lines_prune();
  EXPECT_EQ(held(2), LINE_SLOTS);
  // Without crossings a pass takes only the eviction choice, and counts two.
  EXPECT_EQ(held(0), 43);
  EXPECT_EQ(line_row(0)[43].count, 0) << "the slowest untested line";
}

TEST_F(PruneFixture, CrossingTiesGoToTestedLinesThenTheFaster) {
  LineSlot* row = line_row(0);
  // Two crossing lines mirrored about x = 20: each crosses the other and the
  // same parallels. The parallels of slots 0 and 1 are the slowest, so the
  // eviction afterwards takes one of them, not the other crossing line.
  const struct {
    int tests_a, sum_a, end_a, tests_b, sum_b, end_b;
    int emptied;  // of slots 2 (a) and 3 (b)
  } cases[] = {
      {0, 0, 900, 0, 0, 800, 3},        // untested: the smaller end time
      {0, 0, 800, 2, 1800, 900, 3},     // a tested line before an untested one
      {2, 1000, 800, 2, 1800, 800, 2},  // both tested: the smaller mean
  };
  for (const auto& c : cases) {
    parallel(0, 0, LINE_SLOTS);
    row[0].end_ticks = row[1].end_ticks = 5000;
    slot_fill(&row[2], straight_samples(14, -10, 0.3f, 0.95f, 10, 5, 30), 400, c.end_a);
    slot_fill(&row[3], straight_samples(26, -10, -0.3f, 0.95f, 10, 5, 30), 400, c.end_b);
    slot_stats(&row[2], c.tests_a, 0, c.sum_a);
    slot_stats(&row[3], c.tests_b, 0, c.sum_b);
    for (int i = 4; i < LINE_SLOTS; i++) slot_stats(&row[i], 1, 0, 1);
    robot_lines_prune();
    EXPECT_EQ(row[c.emptied].count, 0) << c.tests_a << " " << c.tests_b;
    EXPECT_GT(row[5 - c.emptied].count, 0) << c.tests_a << " " << c.tests_b;
    EXPECT_EQ(row[0].count, 0) << "the eviction choice";
  }
}

}  // namespace
