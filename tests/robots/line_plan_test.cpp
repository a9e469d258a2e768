#include "robots/line_plan.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/detail.h"
#include "robots/robots_fixture.h"

namespace {

TEST(CircleTest, ThreePointsOfACircleGiveItsCentre) {
  const float cx = 3, cz = -4, r = 25;
  const float angles[][3] = {{0.1f, 0.9f, 2.0f}, {-1.0f, 0.2f, 0.3f}, {3.0f, 4.0f, 5.5f}};
  for (const auto& a : angles) {
    LineSample p[3];
    for (int i = 0; i < 3; i++) p[i] = {cx + r * std::cos(a[i]), 7.0f + i, cz + r * std::sin(a[i]), 0, 0};
    LineSample k;
    circle_through_points(&k, &p[0], &p[1], &p[2]);
    EXPECT_NEAR(k.x, cx, 1e-3) << a[0];
    EXPECT_NEAR(k.z, cz, 1e-3) << a[0];
    EXPECT_EQ(k.y, 7.0f);
  }
}

TEST(CircleTest, PointsInALineGiveACentreFarToTheSide) {
  LineSample a = {0, 0, 0, 0, 0}, b = {10, 0, 0, 0, 0}, c = {20, 0, 0, 0, 0}, k;
  circle_through_points(&k, &a, &b, &c);
  EXPECT_FLOAT_EQ(k.x, 5);
  EXPECT_FLOAT_EQ(k.z, -1e7f);  // the first step's midpoint, 10^6 steps across it
}

// Lines along +x: i ends straight (or on a circle), x starts after it.
TEST(ConnectionTest, ALineFollowsOnTheSameCurveAndNoSlowerThanFifteenBelow) {
  const struct {
    const char* what;
    float first_z, second_z, first_speed;
    int i_samples, x_samples;
    int connects;
  } cases[] = {
      {"straight on", 0, 0, 30, 3, 2, 1},
      {"25 ft/s after 40", 0, 0, 25, 3, 2, 1},
      {"20 ft/s after 40", 0, 0, 20, 3, 2, 0},
      {"faster is fine", 0, 0, 90, 3, 2, 1},
      {"2.4 ft across", 2.4f, 2.4f, 30, 3, 2, 1},
      {"2.6 ft across", 2.6f, 2.6f, 30, 3, 2, 0},
      {"-2.4 ft across", -2.4f, -2.4f, 30, 3, 2, 1},
      {"veering away", 0, 2.5f, 30, 3, 2, 0},
      {"only two samples before", 0, 0, 30, 2, 2, 0},
      {"only one sample after", 0, 0, 30, 3, 1, 0},
  };
  for (const auto& c : cases) {
    LineSlot i = {}, x = {};
    line_slot_empty(&i);
    line_slot_empty(&x);
    slot_fill(&i, straight_samples(0, 0, 1, 0, c.i_samples, 10, 40));
    std::vector<LineSample> next = {{30, 0, c.first_z, -c.first_speed, 0}, {40, 0, c.second_z, 30, 0}};
    next.resize(c.x_samples);
    slot_fill(&x, next);
    EXPECT_EQ(lines_connect(&i, &x), c.connects) << c.what;
    line_slot_empty(&i);
    line_slot_empty(&x);
  }
}

TEST(ConnectionTest, OnACurveTheFollowerStartsOnItsRadius) {
  LineSlot i = {}, x = {};
  slot_fill(&i, arc_samples(0, 0, 50, 0, 0.2f, 4, 30));
  for (float r : {47.6f, 50.0f, 52.4f}) {
    slot_fill(&x, arc_samples(0, 0, r, 0.8f, 0.2f, 2, 30));
    EXPECT_EQ(lines_connect(&i, &x), 1) << r;
  }
  for (float r : {47.4f, 52.6f}) {
    slot_fill(&x, arc_samples(0, 0, r, 0.8f, 0.2f, 2, 30));
    EXPECT_EQ(lines_connect(&i, &x), 0) << r;
  }
  line_slot_empty(&i);
  line_slot_empty(&x);
}

TEST(LineCostTest, EachTypeRanksTestedLinesOrExplores) {
  const struct {
    int tests, fails, sum_mid;
    int cost[4];
  } cases[] = {
      {0, 0, 0, {1000000, 1000000, 1000000, 0}},
      {1, 0, 120, {1000000, 1000000, 120, 5000}},
      {1, 6, 120, {1000000, 1000000, 120 + 640, 100000}},
      {2, 0, 300, {1000000, 1000000, 150, 6000}},
      {3, 0, 300, {1000000, 1000000, 100, 6000}},
      {4, 0, 400, {1000000, 1000000, 100, 7000}},
      {0, 1, 0, {1000000, 1000000, 1000000, 7000}},
      {5, 0, 500, {100, 100, 100, 7000}},
      {5, 5, 500, {100 + 320, 100 + 365, 100 + 640, 9000}},
      {7, 1, 700, {100 + 80, 100 + 91, 100 + 320, 8000}},
  };
  for (const auto& c : cases) {
    LineSlot s = {};
    line_slot_empty(&s);
    slot_stats(&s, c.tests, c.fails, 0, c.sum_mid);
    for (int type = 0; type < 4; type++)
      EXPECT_EQ(line_cost(&s, type), c.cost[type]) << c.tests << "/" << c.fails << " type " << type;
  }
}

// Lines along +x in lanes 10 ft apart across: a line follows only lines of
// its own lane. Each is tested 5 times with the given mean segment time.
struct ChainFixture : ::testing::Test {
  void lane(int row, int slot, int lane_number, int mean, int tests = 5) {
    LineSlot* s = &line_row(row)[slot];
    slot_fill(s, straight_samples(100.0f * row, 10.0f * lane_number, 1, 0, 6, 10, 30));
    slot_stats(s, tests, 0, 0, mean * tests);
  }
  int id(int row, int slot) { return line_row(row)[slot].id; }
  static unsigned char back_at(const std::vector<unsigned char>& back, int t, int s, int x) {
    return back[((size_t)t * LINE_SLOTS + s) * LINE_SLOTS + x];
  }
};

TEST_F(ChainFixture, TheSearchKeepsTheCheapestChainAndTheLowestLineOfATie) {
  StoreFixture store(3, 1);
  lane(0, 0, 0, 100);
  lane(0, 1, 1, 200);
  lane(1, 0, 0, 50);
  lane(1, 1, 0, 50);
  lane(1, 2, 1, 70);
  lane(2, 0, 0, 10);
  lane(2, 1, 1, 10);
  std::vector<unsigned char> back(2 * LINE_SLOTS * LINE_SLOTS, 99);
  static LineChainCosts W;
  robot_line_graph(back.data(), W, 0, 2, 0);
  EXPECT_EQ(W[0][0], 150);
  EXPECT_EQ(back_at(back, 1, 0, 0), 0) << "two lines of 50: the lower slot";
  EXPECT_EQ(W[0][1], LINE_COST_NONE);
  EXPECT_EQ(back_at(back, 1, 0, 1), LINE_BACK_NONE);
  EXPECT_EQ(W[1][1], 270);
  EXPECT_EQ(back_at(back, 1, 1, 1), 2);
  EXPECT_EQ(W[1][0], LINE_COST_NONE);
  EXPECT_EQ(W[5][0], LINE_COST_NONE) << "an empty slot starts no chain";

  lane(1, 0, 0, 60);
  robot_line_graph(back.data(), W, 0, 2, 0);
  EXPECT_EQ(W[0][0], 150);
  EXPECT_EQ(back_at(back, 1, 0, 0), 1);

  // One step: the first segment's own cost to every line it leads to.
  robot_line_graph(nullptr, W, 1, 1, 0);
  EXPECT_EQ(W[0][0], 60);
  EXPECT_EQ(W[1][0], 50);
  EXPECT_EQ(W[2][1], 70);
  EXPECT_EQ(W[2][0], LINE_COST_NONE);
}

TEST_F(ChainFixture, TheSearchRunsOnAroundTheNormalLap) {
  StoreFixture store(1, 2);
  lane(0, 0, 0, 100);
  lane(1, 0, 0, 40);
  lane(2, 0, 0, 30);
  static LineChainCosts W;
  // Segments 0 .. 4 fold onto rows 0, 1, 2, 1, 2 and arrive at row 1.
  robot_line_graph(nullptr, W, 0, 5, 0);
  EXPECT_EQ(W[0][0], 100 + 40 + 30 + 40 + 30);
}

TEST_F(ChainFixture, ThePlanIsTheCheapestLoopAndTheFirstLapIntoIt) {
  LogCapture log;
  StoreFixture store(2, 2);
  // Lane 0 laps in 20 + 20, lane 1 in 15 + 30, lane 2 in 10 + 10 but its
  // second line is untested; the first lap only reaches lanes 0 and 1.
  lane(2, 0, 0, 20);
  lane(3, 0, 0, 20);
  lane(2, 1, 1, 15);
  lane(3, 1, 1, 30);
  lane(2, 2, 2, 10);
  lane(3, 2, 2, 10, 4);
  lane(0, 0, 0, 100);
  lane(1, 0, 0, 50);
  lane(0, 1, 1, 90);
  lane(1, 1, 1, 90);
  detail_params.debug_level = 1;
  robot_lines_plan();
  detail_params.debug_level = 0;
  // Type 0 and 1: the untested line costs 1000000, so lane 0 laps cheapest
  // (40 against 45) and the first lap runs in lane 0.
  for (int type : {0, 1}) {
    EXPECT_EQ(line_plan_entry(type, 2), id(2, 0)) << type;
    EXPECT_EQ(line_plan_entry(type, 3), id(3, 0)) << type;
    EXPECT_EQ(line_plan_entry(type, 0), id(0, 0)) << type;
    EXPECT_EQ(line_plan_entry(type, 1), id(1, 0)) << type;
  }
  // Type 2 trusts four tests: lane 2 laps in 20, but the plan names only
  // lines of 5 tests or more; no first lap leads into lane 2.
  EXPECT_EQ(line_plan_entry(2, 2), id(2, 2));
  EXPECT_EQ(line_plan_entry(2, 3), 0);
  EXPECT_EQ(line_plan_entry(2, 0), 0);
  EXPECT_EQ(line_plan_entry(2, 1), 0);
  EXPECT_EQ(log.count("First lap: "), 3);
  EXPECT_EQ(log.count("Normal lap: 0.312500\n"), 2) << "40 ticks";
  EXPECT_EQ(log.count("First lap: 1.171875\n"), 2) << "150 ticks";
  EXPECT_EQ(line_plan_entry(3, 0), 0) << "no plan of the explorers";
  EXPECT_EQ(line_plan_entry(0, 4), 0);
}

TEST_F(ChainFixture, ANormalLapOfOneSegmentPlansItsOwnLoop) {
  StoreFixture store(1, 1);
  lane(1, 0, 0, 60);
  lane(1, 1, 1, 50);
  lane(1, 2, 2, 55, 1);
  lane(0, 0, 1, 100);
  robot_lines_plan();
  EXPECT_EQ(line_plan_entry(0, 1), id(1, 1));
  EXPECT_EQ(line_plan_entry(0, 0), id(0, 0));
}

TEST_F(ChainFixture, NoChainPlansNothing) {
  StoreFixture store(2, 1);
  lane(0, 0, 0, 100);
  lane(1, 0, 1, 100);
  // The normal lap's only line is too short to lead anywhere, itself included.
  slot_fill(&line_row(2)[0], straight_samples(0, 0, 1, 0, 2, 10, 30));
  slot_stats(&line_row(2)[0], 5, 0, 0, 500);
  robot_lines_plan();
  for (int type = 0; type < 3; type++)
    for (int r = 0; r < 3; r++) EXPECT_EQ(line_plan_entry(type, r), 0) << type << " " << r;
}

}  // namespace
