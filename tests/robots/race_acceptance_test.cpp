// Robot races on the sample track, headless, with the built data, the real
// race restart and race step: ten robots of the roster line up, launch,
// follow the shipped lines and complete their laps; the same race twice
// runs the same; a human lap ridden round teaches new lines that are saved
// and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "physics/rider.h"
#include "race/race_step.h"
#include "race/track_fixture.h"
#include "robots/driver.h"
#include "robots/lines.h"
#include "robots/roster.h"
#include "support/physics_harness.h"
#include "ui/settings.h"

namespace {

constexpr float TICK = 1.0f / 128;

#ifdef __SANITIZE_ADDRESS__
// The sanitized build rides a shorter race with fewer robots, its
// unoptimised arithmetic a race of its own: the pace is the optimised
// build's to judge.
constexpr int ROBOTS = 4;
constexpr int LAPS = 1;
constexpr bool PACE_CHECKS = false;
#else
constexpr int ROBOTS = 10;
constexpr int LAPS = 3;
constexpr bool PACE_CHECKS = true;
#endif

// Each skill's lap time along its main variant, as the data builder says.
std::map<std::string, float> printed_lap_times() {
  std::map<std::string, float> out;
  std::string command = std::string("'") + VELMORA_BUILD_DIR + "/tools/velmora_databuild' course";
  FILE* pipe = popen(command.c_str(), "r");
  char line[256], skill[32];
  float seconds;
  while (pipe && fgets(line, sizeof line, pipe))
    if (sscanf(line, "lap_time %31s %f", skill, &seconds) == 2) out[skill] = seconds;
  if (pipe) pclose(pipe);
  return out;
}

int world_step_failures = 0;
void world_step_failed() { world_step_failures++; }

// What the race tells of each robot, tick by tick.
struct RobotRecord {
  float placed[2];
  float angle;
  int launch_tick = -1;
  float moved_at_3s = 0;
  int last_gate_tick = 0;
  int longest_gap[2] = {0, 0};  // in the first lap's pack, and after it
  int finished_tick = -1;
  std::vector<int> gate_ticks;
};

struct RobotRace : TrackFixture {
  void SetUp() override {
    TrackFixture::SetUp();
    track_choice.selected = 1;  // quarnridge
    world_step_failures = 0;
    race_world_step_failed = world_step_failed;
  }
  void TearDown() override {
    race_world_step_failed = fatal_out_of_memory;
    app_state.line_learning = 0;
    TrackFixture::TearDown();
  }
  int start(int robots, int laps, int skill, int human = 0) {
    int lineup[RACE_SLOTS] = {};
    for (int i = 0; i < robots; i++) lineup[i + human] = LINEUP_ROBOT;
    if (human) lineup[0] = LINEUP_HUMAN;
    race_state.tick = 0;
    return race_restart(lineup, 0, 0, 0, laps, skill);
  }
  static float horizontal(Rider* r, int k) { return (float)dBodyGetPosition(rider_frame_body(r))[k]; }

  // Races the robots of slots 0 .. n - 1 until all are finished or the
  // time is up, recording what the checks need.
  std::vector<RobotRecord> race(int n, int max_ticks) {
    std::vector<RobotRecord> rec(n);
    for (int i = 0; i < n; i++) {
      Rider* r = race_state.riders[i];
      rec[i].placed[0] = horizontal(r, 0);
      rec[i].placed[1] = horizontal(r, 2);
      rec[i].angle = track.start_gates[i % track.start_gate_count].angle;
    }
    const int d = race_state.drop_tick, first_lap = track.lap_layout.first_count;
    while (race_state.tick < max_ticks) {
      race_step();
      const int t = race_state.tick;
      bool all = true;
      for (int i = 0; i < n; i++) {
        Rider* r = race_state.riders[i];
        RobotRecord& c = rec[i];
        if (t == d) {
          float dx = horizontal(r, 0) - c.placed[0], dz = horizontal(r, 2) - c.placed[1];
          EXPECT_LT(std::hypot(dx, dz), 0.5f) << "robot " << i << " stands where it was placed at the drop";
        }
        if (c.launch_tick < 0 && t > d && r->clutch > 0 && r->robot.launch_time > 0) c.launch_tick = t;
        if (t == d + 3 * 128) {
          float dx = horizontal(r, 0) - c.placed[0], dz = horizontal(r, 2) - c.placed[1];
          c.moved_at_3s = -(dx * std::sin(c.angle) + dz * std::cos(c.angle));
        }
        if ((int)c.gate_ticks.size() < r->gates_passed) {
          c.gate_ticks.resize(r->gates_passed);
          for (int k = 0; k < r->gates_passed; k++) c.gate_ticks[k] = rider_gate_time(r, k);
          c.last_gate_tick = t;
        }
        if (c.launch_tick > 0 && c.finished_tick < 0) {
          int& gap = c.longest_gap[r->gates_passed >= first_lap];
          gap = std::max(gap, t - std::max(c.last_gate_tick, c.launch_tick));
        }
        if (c.finished_tick < 0 && r->finished) c.finished_tick = t;
        if (t % 512 == 0) {
          EXPECT_TRUE(rider_state_finite(r)) << i << " at " << t;
        }
        all = all && c.finished_tick >= 0;
      }
      if (all) break;
    }
    return rec;
  }
};

// Laps 2 and up of every robot, in seconds.
std::vector<float> later_laps(int robots, int laps) {
  std::vector<float> out;
  for (int i = 0; i < robots; i++)
    for (int j = 2; j <= laps; j++) out.push_back(rider_lap_time(race_state.riders[i], j));
  return out;
}

// One race of each skill: the robots stand still until the drop, launch in
// their reaction windows, ride every lap without getting lost and keep to
// the pace of the skill's printed lap time.
struct SkillRace : RobotRace, ::testing::WithParamInterface<int> {};

const char* const SKILL_NAMES[3] = {"novice", "amateur", "expert"};

TEST_P(SkillRace, TenRobotsRaceTheirLaps) {
  const int skill = GetParam();
  const char* name = SKILL_NAMES[skill];
  std::map<std::string, float> printed = printed_lap_times();
  ASSERT_GT(printed[name], 0);
  ASSERT_EQ(start(ROBOTS, LAPS, skill), 1);
  int held = 0;
  for (int k = 0; k < line_store_rows * LINE_SLOTS; k++) held += line_store[k].count > 0;
  ASSERT_GT(held, line_store_rows * 2) << "the shipped lines loaded";
  std::vector<RobotRecord> rec = race(ROBOTS, 10 * 60 * 128);
  const float Td = race_state.drop_tick * TICK;
  for (int i = 0; i < ROBOTS; i++) {
    Rider* r = race_state.riders[i];
    const Personality* p = personality_get(r->robot.personality);
    ASSERT_GT(rec[i].launch_tick, 0) << "robot " << i;
    float launch = rec[i].launch_tick * TICK;
    EXPECT_GE(launch, Td + p->react_min) << "robot " << i;
    EXPECT_LE(launch, Td + p->react_max + 2 * TICK) << "robot " << i;
    EXPECT_GE(rec[i].moved_at_3s, 15) << "robot " << i;
    EXPECT_GE(rider_lap_and_gate(r), LAPS) << "robot " << i;
    EXPECT_GE(rec[i].finished_tick, 0) << "robot " << i;
    // No robot goes 30 s without crossing its next gate, in the first
    // lap's pack as later on.
    if (PACE_CHECKS) {
      EXPECT_LE(rec[i].longest_gap[0] * TICK, 30) << "robot " << i << " in the first lap";
      EXPECT_LE(rec[i].longest_gap[1] * TICK, 30) << "robot " << i << " after the first lap";
    }
  }
  if (LAPS >= 2) {
    std::vector<float> laps = later_laps(ROBOTS, LAPS);
    std::sort(laps.begin(), laps.end());
    EXPECT_LE(laps.back(), 1.5f * laps.front());
    float median = laps[laps.size() / 2];
    float ratio = median / printed[name];
    EXPECT_GE(ratio, 0.9f) << "median " << median;
    EXPECT_LE(ratio, 1.4f) << "median " << median;
    // The skills in order: slower than the next skill's printed lap, faster
    // than the one before's.
    if (skill < 2) {
      EXPECT_GT(median, printed[SKILL_NAMES[skill + 1]]) << "median " << median;
    }
    if (skill > 0) {
      EXPECT_LT(median, printed[SKILL_NAMES[skill - 1]]) << "median " << median;
    }
    printf("%s: laps 2 and up from %.1f to %.1f s, median %.1f s, printed %.1f s\n", name, laps.front(), laps.back(),
           median, printed[name]);
  }
  EXPECT_EQ(world_step_failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Skills, SkillRace, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& skill) { return std::string(SKILL_NAMES[skill.param]); });

TEST_F(RobotRace, TheSameRaceTwiceGivesTheSameGateTicks) {
  std::vector<std::vector<int>> first;
  for (int run = 0; run < 2; run++) {
    ASSERT_EQ(start(ROBOTS, 1, 2), 1);
    // Past the first turns, where the field meets.
    std::vector<RobotRecord> rec = race(ROBOTS, 60 * 128);
    for (int i = 0; i < ROBOTS; i++) {
      EXPECT_GT(rec[i].gate_ticks.size(), 3u) << i;
      if (run == 0) {
        first.push_back(rec[i].gate_ticks);
      } else {
        EXPECT_EQ(rec[i].gate_ticks, first[i]) << "robot " << i;
      }
    }
  }
}

// The local rider (kind 0) ridden round by the robot's own controls: its
// clean boundaries teach new lines, which learning saves for the next race.
TEST_F(RobotRace, AHumanLapTeachesNewLinesThatAreSavedAndReadBack) {
  app_state.line_learning = 1;
  ASSERT_EQ(start(0, 2, 1, 1), 1);
  Rider* human = race_state.riders[0];
  ASSERT_EQ(race_state.kinds[0], RIDER_LOCAL);
  int shipped_ids = line_id_counter;
  std::vector<int> shipped(line_store_rows, 0);
  for (int r = 0; r < line_store_rows; r++)
    for (int i = 0; i < LINE_SLOTS; i++) shipped[r] += line_row(r)[i].count > 0;
  int lap_gates = track.lap_layout.first_count;
  while (human->gates_passed <= lap_gates + 1 && race_state.tick < 200 * 128) {
    // The robot's driving for the human, then the race as it is.
    human->robot.personality = 1;
    robot_drive(human);
    human->robot.personality = 0;
    race_step();
  }
  ASSERT_GT(human->gates_passed, lap_gates) << "the lap was ridden";
  int learnt = 0;
  for (int r = 0; r < line_store_rows; r++)
    for (int i = 0; i < LINE_SLOTS; i++) learnt += line_row(r)[i].id > shipped_ids;
  EXPECT_GE(learnt, track.lap_layout.first_segments - 1) << "a line for every segment judged";
  // The restart saves the store; the next one reads the saved file back.
  ASSERT_EQ(start(1, 1, 1), 1);
  EXPECT_NE(read("lines_amateur"), "");
  int held = 0;
  for (int r = 0; r < line_store_rows; r++)
    for (int i = 0; i < LINE_SLOTS; i++) held += line_row(r)[i].count > 0;
  int before = 0;
  for (int n : shipped) before += n;
  EXPECT_EQ(held, before + learnt);
  std::string saved = file_read_all(home + "quarnridge/lines_amateur");
  char header[32];
  snprintf(header, sizeof header, "ct03 %d\n", line_store_rows);
  EXPECT_EQ(saved.substr(0, strlen(header)), header);
}

}  // namespace
