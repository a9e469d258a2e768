// Demos of real races on the sample track, headless: four robots recorded a
// minute past the drop and played back through race_restart and race_step,
// with seeking; two recordings of the same race; the time trial's ghost; and
// the results of a race whose riders the test moves through the gates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "physics/place.h"
#include "physics/roost.h"
#include "race/classify.h"
#include "race/demo.h"
#include "race/ghosting.h"
#include "race/history.h"
#include "race/laps.h"
#include "race/race_restart.h"
#include "race/race_step.h"
#include "race/replay_poses.h"
#include "race/timing_gates.h"
#include "race/track.h"
#include "race/track_fixture.h"
#include "terrain/terrain.h"
#include "tools/pack/gzip_write.h"
#include "ui/settings.h"

namespace {

constexpr int ROBOTS = 4;
#ifdef __SANITIZE_ADDRESS__
// The sanitized build records a shorter race.
constexpr int RECORD_SECONDS = 15;
#else
constexpr int RECORD_SECONDS = 60;
#endif

struct Recording {
  std::string bytes;
  std::vector<std::vector<Pose>> poses = std::vector<std::vector<Pose>>(ROBOTS);  // every 4th tick
  std::vector<std::string> bikes, numbers;
  int drop_tick = 0;
  int last_tick = 0;
};

struct DemoAcceptance : TrackFixture {
  void SetUp() override {
    TrackFixture::SetUp();
    track_choice.selected = 1;  // quarnridge
    demo_race_step = race_step;
    race_state.tick = 0;
  }
  void TearDown() override {
    race_step_observer = nullptr;
    app_state.demo_path = nullptr;
    TrackFixture::TearDown();
  }
  double world() const { return track_terrain()->world_size; }

  // Four robots with the demo being recorded, a minute past the drop.
  void record(Recording* out) {
    race_state.tick = 0;
    int lineup[RACE_SLOTS] = {LINEUP_ROBOT, LINEUP_ROBOT, LINEUP_ROBOT, LINEUP_ROBOT};
    ASSERT_EQ(race_restart(lineup, 0, 1, 0, 2, 0), 1);
    out->drop_tick = race_state.drop_tick;
    for (int s = 0; s < ROBOTS; s++) {
      ASSERT_EQ(race_state.kinds[s], RIDER_ROBOT);
      out->bikes.push_back(rider_bike_name(race_state.riders[s]));
      out->numbers.push_back(rider_number(race_state.riders[s]));
      out->poses[s].push_back(pose_of(race_state.riders[s]));
    }
    while (race_state.tick < out->drop_tick + RECORD_SECONDS * 128) {
      race_step();
      if (race_state.tick % 4) continue;
      for (int s = 0; s < ROBOTS; s++) out->poses[s].push_back(pose_of(race_state.riders[s]));
    }
    // The file holds what the last block of 16 ticks wrote.
    out->last_tick = race_state.tick / 16 * 16;
    for (auto& poses : out->poses) poses.resize((size_t)out->last_tick / 4 + 1);
    demo_write_close();
    out->bytes = file_read_all(home + "demos/default.vldemo");
  }
  // The recording of this suite, made once in the first test that asks.
  Recording& recording() {
    static Recording* made = nullptr;
    if (!made) {
      made = new Recording;
      record(made);
    }
    return *made;
  }

  // The demo played as a Playback Race does: every slot takes the next
  // demo rider.
  std::string demo_file;
  void play(const Recording& r, bool gzipped = false) {
    std::filesystem::create_directories(home + "demos");
    demo_file = home + "demos/minute.vldemo";
    if (gzipped)
      file_write_all(demo_file + ".gz", gzip_bytes(r.bytes));
    else
      file_write_all(demo_file, r.bytes);
    app_state.demo_path = demo_file.c_str();
    int lineup[RACE_SLOTS] = {};
    race_state.tick = 0;
    ASSERT_EQ(race_restart(lineup, 1, 0, 0, 10, 0), 1);
    app_state.demo_path = nullptr;
  }

  // Compares every replayed rider with the recording right after each
  // tick's replay.
  static const Recording* compared;
  static double world_size;
  static void compare_after_replay(int stage, int slot) {
    if (stage != STAGE_CONTACTS || slot != -1) return;
    int t = race_state.tick;
    if (t % 4 || t / 4 >= (int)compared->poses[0].size() || ::testing::Test::HasFailure()) return;
    for (int s = 0; s < ROBOTS; s++) {
      SCOPED_TRACE(testing::Message() << "tick " << t << " rider " << s);
      pose_compare(compared->poses[s][(size_t)t / 4], race_state.riders[s], world_size);
    }
  }
  void compare_from_now_on(const Recording& r) {
    compared = &r;
    world_size = world();
    race_step_observer = compare_after_replay;
  }
  void run_to(int tick) {
    while (race_state.tick < tick && !HasFailure()) race_step();
  }

  // Puts a frozen rider's front wheel a foot past gate k, where the next
  // tick's crossing test finds it.
  static void wheel_over_gate(Rider* r, int k) {
    const TimingGate* g = lap_gate(k);
    float len = std::hypot(g->dx, g->dz);
    float x = g->x + g->dx / len, z = g->z + g->dz / len;
    const dReal* w = dBodyGetPosition(r->body[BODY_FRONT_WHEEL]);
    float dy = terrain_height(track_terrain(), x, z) - terrain_height(track_terrain(), (float)w[0], (float)w[2]);
    rider_translate(r, x - (float)w[0], dy, z - (float)w[2]);
  }
  std::string track_file(const char* name) { return file_read_all(home + "quarnridge/" + name); }
};

const Recording* DemoAcceptance::compared = nullptr;
double DemoAcceptance::world_size = 0;

TEST_F(DemoAcceptance, ARecordedRacePlaysBackFrameByFrame) {
  const Recording& r = recording();
  ASSERT_FALSE(HasFailure());
  play(r);
  EXPECT_EQ(race_state.duration_ticks, 0);
  EXPECT_EQ(race_state.laps, 2);
  EXPECT_EQ(race_state.drop_tick, r.drop_tick);
  for (int s = 0; s < ROBOTS; s++) {
    ASSERT_NE(race_state.riders[s], nullptr);
    EXPECT_EQ(race_state.kinds[s], RIDER_REPLAYED);
    EXPECT_EQ(rider_bike_name(race_state.riders[s]), r.bikes[(size_t)s]);
    EXPECT_EQ(rider_number(race_state.riders[s]), r.numbers[(size_t)s]);
  }
  EXPECT_EQ(race_state.riders[ROBOTS], nullptr);
  compare_from_now_on(r);
  run_to(r.last_tick + 1);
  race_step_observer = nullptr;
  for (int s = 0; s < ROBOTS; s++) EXPECT_EQ(rider_ghosted(s), 0);
  run_to(r.last_tick + 129);
  for (int s = 0; s < ROBOTS; s++) EXPECT_EQ(rider_ghosted(s), 1) << s;
}

TEST_F(DemoAcceptance, SeekingInThePlaybackStaysOnTheRecording) {
  const Recording& r = recording();
  ASSERT_FALSE(HasFailure());
  play(r);
  compare_from_now_on(r);
  run_to(3000);
  demo_seek(-1);
  EXPECT_EQ(race_state.tick, 2872);
  for (int s = 0; s < ROBOTS; s++) {
    const Rider* rider = race_state.riders[s];
    for (int k = 0; k < rider_gates_passed(rider); k++) EXPECT_LE(rider_gate_time(rider, k), 2871) << s;
  }
  run_to(3300);
  roost_pool_reset();
  int roost = physics_world.roost_frequency;
  demo_seek(1);
  EXPECT_EQ(race_state.tick, 3300 + 128);
  EXPECT_EQ(roost_pool.active, nullptr);
  EXPECT_EQ(physics_world.roost_frequency, roost);
  run_to(3600);
  for (int i = 0; i < 4; i++) demo_seek(-1.0 * (i + 20));
  EXPECT_EQ(race_state.tick, 1);
  run_to(600);
}

TEST_F(DemoAcceptance, AGzippedCopySeeksWithoutFaults) {
  const Recording& r = recording();
  ASSERT_FALSE(HasFailure());
  play(r, true);
  run_to(3000);
  demo_seek(-1);
  EXPECT_EQ(race_state.tick, 2872);
  demo_seek(1);
  EXPECT_EQ(race_state.tick, 3000);
  run_to(3200);
  for (int s = 0; s < ROBOTS; s++) EXPECT_GE(history_newest_tick(s), 3200);
}

TEST_F(DemoAcceptance, TheSameRaceRecordsTheSameBytes) {
  Recording a, b;
  record(&a);
  record(&b);
  ASSERT_FALSE(a.bytes.empty());
  EXPECT_TRUE(a.bytes == b.bytes);
  std::string first = "VL06 4 0 2 " + std::to_string(a.drop_tick) + "\n";
  EXPECT_EQ(a.bytes.substr(0, first.size()), first);
}

// The time trial: the player moved through the lap's gates in laps of
// known length. The first timed lap becomes the fastest; the ghost then
// replays it against the next lap; a slower lap keeps it, a faster one
// takes its place.
struct TimeTrial : DemoAcceptance {
  Rider* player = nullptr;
  int n = 0, m = 0;
  std::map<int, Pose> lap_poses;  // the first timed lap at the ticks recorded, by tick
  static TimeTrial* running;
  // Compares the ghost right after each tick's replay with the player's
  // pose in the lap it replays.
  static void ghost_compare(int stage, int slot) {
    if (stage != STAGE_CONTACTS || slot != -1 || !race_state.riders[1] || ::testing::Test::HasFailure()) return;
    if (demo.first_tick < 0) return;  // the ghost's first block is read at the end of this tick
    auto it = running->lap_poses.find(race_state.tick - (int)demo.tick_offset);
    if (it == running->lap_poses.end()) return;
    SCOPED_TRACE(testing::Message() << "tick " << race_state.tick);
    pose_compare(it->second, race_state.riders[1], running->world());
    running->compared_ticks++;
  }
  int compared_ticks = 0;

  // One lap: gate n - 1 was crossed at the lap's start; the lap's gates
  // evenly through its length, its last gate at start + length.
  void lap(int start, int length, bool keep) {
    for (int j = 0; j < m; j++) {
      int at = start + length * (j + 1) / m;
      while (race_state.tick < at) {
        race_step();
        if (keep && race_state.tick % 4 == 0) lap_poses[race_state.tick] = pose_of(player);
      }
      wheel_over_gate(player, n + j);
      race_step();
      // The lap's last tick goes into the file with the lap's end.
      if (keep && (race_state.tick % 4 == 0 || j == m - 1)) lap_poses[race_state.tick] = pose_of(player);
    }
  }
};

TimeTrial* TimeTrial::running = nullptr;

TEST_F(TimeTrial, TheGhostRidesTheFastestLap) {
  ASSERT_EQ(race_restart(nullptr, 0, 0, 0, 1000, 0), 1);
  running = this;
  player = race_state.riders[0];
  ASSERT_NE(player, nullptr);
  rider_freeze(player);
  n = track.lap_layout.first_count;
  m = track.lap_layout.normal_count;
  ASSERT_GE(n, 2);
  // Up the run-up and over the finish line: the first timed lap begins.
  wheel_over_gate(player, n - 2);
  for (int i = 0; i < 8; i++) race_step();
  wheel_over_gate(player, n - 1);
  race_step();
  int start = rider_gate_time(player, n - 1);
  ASSERT_EQ(rider_gates_passed(player), n);
  ASSERT_NE(demo.write, nullptr);
  lap_poses[race_state.tick] = pose_of(player);
  EXPECT_TRUE(track_file("fastlap.vldemo").empty());

  const int length = 30 * 128;
  lap(start, length, true);
  EXPECT_EQ(race_state.last_lap_ticks, length);
  EXPECT_EQ(race_state.best_lap_ticks, length);
  std::string fastest = track_file("fastlap.vldemo");
  ASSERT_FALSE(fastest.empty());
  EXPECT_EQ(fastest.substr(0, 7), "VL06 1 ");
  ASSERT_NE(race_state.riders[1], nullptr);
  EXPECT_EQ(race_state.kinds[1], RIDER_REPLAYED);

  // A slower lap against the ghost: the ghost follows the first lap.
  race_step_observer = ghost_compare;
  int second = rider_gate_time(player, n - 1);
  lap(second, length + 300, false);
  race_step_observer = nullptr;
  EXPECT_GT(compared_ticks, length / 4 - 4);
  EXPECT_EQ(race_state.last_lap_ticks, length + 300);
  EXPECT_EQ(race_state.best_lap_ticks, length);
  EXPECT_TRUE(track_file("fastlap.vldemo") == fastest);

  // A faster one takes its place.
  int third = rider_gate_time(player, n - 1);
  lap(third, length - 300, false);
  EXPECT_EQ(race_state.best_lap_ticks, length - 300);
  std::string faster = track_file("fastlap.vldemo");
  EXPECT_FALSE(faster == fastest);
  EXPECT_EQ(faster.substr(0, 5), "VL06 ");
  running = nullptr;
}

// A race of two laps whose riders the test moves through the gates, one of
// them cutting a gate: the results file says what the schedule implies.
struct Results : DemoAcceptance {};

TEST_F(Results, TheResultsFileOfARaceOfScheduledRiders) {
  int lineup[RACE_SLOTS] = {LINEUP_ROBOT, LINEUP_ROBOT, LINEUP_ROBOT};
  ASSERT_EQ(race_restart(lineup, 0, 0, 0, 2, 0), 1);
  int n = track.lap_layout.first_count, m = track.lap_layout.normal_count;
  ASSERT_GE(m, 3);
  Rider* r[3];
  for (int s = 0; s < 3; s++) {
    r[s] = race_state.riders[s];
    rider_freeze(r[s]);
  }
  const int drop = race_state.drop_tick, gap[3] = {200, 230, 210};
  const int gates = n + m, cut = n + 1;  // rider 2 skips the second gate of lap 2
  auto at = [&](int s, int k) { return drop + 100 + (k + 1) * gap[s]; };
  long long before = (long long)time(nullptr);
  while (race_state.tick <= at(1, gates - 1) && !race_state.results_final) {
    for (int s = 0; s < 3; s++)
      for (int k = 0; k < gates; k++)
        if (at(s, k) == race_state.tick && !(s == 2 && k == cut)) wheel_over_gate(r[s], k);
    race_step();
  }
  long long after = (long long)time(nullptr);
  ASSERT_EQ(race_state.results_final, 1);
  for (int s = 0; s < 3; s++) ASSERT_EQ(rider_finished(r[s]), 1);

  // The cutter: expected for gates n to n + 2 is the mean of the others' two
  // gaps, plus a second, against the two gaps it took.
  int expected = (2 * gap[0] + 2 * gap[1]) / 2 + 128;
  int penalty = expected - 2 * gap[2];
  int total[3] = {at(0, gates - 1), at(1, gates - 1), at(2, gates - 1) + penalty};
  int order[3] = {0, 2, 1};
  auto time_text = [](double seconds) {
    long long ms = (long long)(seconds * 1000);
    char t[32];
    snprintf(t, sizeof t, "%3d:%02d.%03d", (int)(ms / 60000), (int)(ms / 1000 % 60), (int)(ms % 1000));
    return std::string(t);
  };
  char line[256];
  std::string want = " No. |         Bike | Laps | Total Time | BLap |  Best Time\r\n";
  for (int s : order) {
    snprintf(line, sizeof line, "%4s | %12s | %4d | ", rider_number(r[s]), rider_bike_name(r[s]), 2);
    want += line + time_text((total[s] - drop) / 128.0) + " |    2 | " + time_text(m * gap[s] / 128.0) + "\r\n";
  }
  for (int s : order) {
    want += "\r\n" + std::to_string(gates) + "\r\n";
    for (int k = 0; k < gates; k++) {
      if (s == 2 && k == cut)
        snprintf(line, sizeof line, "%8d", -1);
      else
        snprintf(line, sizeof line, "%8.3f", (at(s, k) - drop) / 128.0);
      want += line;
      want += k == n - 1 || k == gates - 1 ? "\r\n" : " ";
    }
  }
  std::string text = file_read_all(home + "results.txt");
  size_t first = text.find("\r\n");
  ASSERT_NE(first, std::string::npos);
  const std::string head = "Time=0.00|Laps=2|Track=quarnridge|Date=";
  EXPECT_EQ(text.substr(0, head.size()), head);
  long long date = std::atoll(text.substr(head.size(), first - head.size()).c_str());
  EXPECT_GE(date, before);
  EXPECT_LE(date, after);
  EXPECT_EQ(text.substr(first + 2), want);
  EXPECT_FALSE(std::filesystem::exists(home + "results.txt.part"));
}

}  // namespace
