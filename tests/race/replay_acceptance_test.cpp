// Record four riders on the sample track and play them back: at every
// recorded tick the replayed riders stand where the live ones stood, within
// what the state frame keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "files/paths.h"
#include "physics/place.h"
#include "physics/setters.h"
#include "race/demo.h"
#include "race/ghosting.h"
#include "race/history.h"
#include "race/race_fixture.h"
#include "race/replay_poses.h"
#include "race/track.h"
#include "support/testing.h"
#include "terrain/terrain.h"
#include "tools/pack/gzip_write.h"

namespace {

constexpr int RIDERS = 4;
#ifdef __SANITIZE_ADDRESS__
// The sanitized build records a shorter ride.
constexpr int TICKS = 20 * 128;
#else
constexpr int TICKS = 60 * 128;
#endif
const char* BIKES[RIDERS] = {"crf450(2013)", "kx125", "yz250(2012)", "250sxf(2013)"};
const char* TRACKS[] = {"quarnridge"};

// Each rider's inputs at a tick: riding off, turning, a jump's worth of
// throttle, shifting, and a hard swerve that throws some of them off.
void script(Rider* r, int slot, int tick) {
  rider_set_clutch(r, 1);
  rider_set_auto_shift(r, slot % 2);
  int phase = (tick / 256 + slot) % 6;
  rider_set_throttle(r, phase == 5 ? 0.2f : 0.55f + 0.1f * (float)slot);
  float steer = phase == 2 ? 0.35f : phase == 4 ? -0.6f : 0.05f * (float)(slot - 1);
  if (slot == 3 && tick > 15 * 128 && tick < 16 * 128) steer = 1;
  rider_set_steer(r, steer);
  rider_set_lean(r, phase == 3 ? -0.8f : 0.2f);
  rider_shift(r, slot % 2 == 0 && tick % 512 == 100 ? 1 : 0);
}

// One minute of four riders recorded once for the suite: the demo file and
// every fourth tick's live poses.
struct Recording {
  std::vector<std::vector<Pose>> poses = std::vector<std::vector<Pose>>(RIDERS);
  std::string bytes;
  int crashes = 0;
};

struct ReplayAcceptanceTest : TrackGroundTest {
  static Recording* recording;
  TempFolder folder;
  std::string path;
  Rider* replayed[RIDERS] = {};

  static void rules_set() {
    track.folder_name = "quarnridge";
    track_list = {TRACKS, TRACKS, 1};
    race_state.time_trial = 0;
    race_state.duration_ticks = 0;
    race_state.laps = 2;
    race_state.drop_tick = 1800;
  }
  static void SetUpTestSuite() {
    TrackGroundTest::SetUpTestSuite();
    recording = new Recording;
    rules_set();
    float x, z, heading, ax, az;
    if (!harness->loaded || !harness->start_line(&x, &z, &heading, &ax, &az)) return;
    Rider* live[RIDERS];
    for (int s = 0; s < RIDERS; s++) {
      float lane = (float)s - 1.5f;
      live[s] = harness->add_rider(s, BIKES[s], x + ax * lane * 4, z + az * lane * 4, heading, RIDER_LOCAL);
    }
    race_state.tick = 0;
    history_clear_all();
    demo_write_open();
    demo_write_block(1);
    for (int s = 0; s < RIDERS; s++) recording->poses[s].push_back(pose_of(live[s]));
    for (int t = 1; t <= TICKS; t++) {
      for (int s = 0; s < RIDERS; s++) script(live[s], s, t);
      harness->step();
      demo_write_block(0);
      if (t % 4) continue;
      for (int s = 0; s < RIDERS; s++) {
        std::vector<Pose>& poses = recording->poses[s];
        poses.push_back(pose_of(live[s]));
        recording->crashes += poses.back().crashed && !poses[poses.size() - 2].crashed;
      }
    }
    demo_write_close();
    recording->bytes = file_read_all(std::string(search_folder(0)) + "demos/default.vldemo");
    riders_remove_all(harness);
  }
  static void TearDownTestSuite() {
    delete recording;
    recording = nullptr;
    TrackGroundTest::TearDownTestSuite();
  }
  void SetUp() override {
    TrackGroundTest::SetUp();
    rules_set();
    path = folder.file("minute.vldemo");
  }
  void TearDown() override {
    app_state.demo_path = nullptr;
    track_list = {nullptr, nullptr, 0};
    track.folder_name = nullptr;
    TrackGroundTest::TearDown();
  }

  // Replayed riders on the demo's bikes, bound to its riders, and the first
  // blocks read. The file is written plain, or gzipped under path + ".gz".
  void play(bool gzipped = false) {
    if (gzipped)
      file_write_all(path + ".gz", gzip_bytes(recording->bytes));
    else
      file_write_all(path, recording->bytes);
    app_state.demo_path = path.c_str();
    ASSERT_EQ(demo_read_open(), 1);
    for (int s = 0; s < RIDERS; s++) {
      replayed[s] = harness->add_rider(s, demo.riders[s].bike, 10 + 5.0f * s, 10, 0, RIDER_REPLAYED);
      rider_freeze(replayed[s]);
      demo.riders[s].slot = s;
    }
    race_state.tick = 0;
    history_clear_all();
    demo_read_blocks();
  }
  // One tick of playback, compared with the live run on recorded ticks.
  void tick() {
    replay_tick();
    int t = race_state.tick - 1;
    if (t % 4 == 0 && t / 4 < (int)recording->poses[0].size()) compare(t);
  }
  void run_to(int t) {
    while (race_state.tick < t && !HasFailure()) tick();
  }

  void compare(int t) {
    for (int s = 0; s < RIDERS && !HasFailure(); s++) {
      SCOPED_TRACE(testing::Message() << "tick " << t << " rider " << s);
      pose_compare(recording->poses[s][(size_t)t / 4], replayed[s], harness->terrain->world_size);
    }
  }
};

Recording* ReplayAcceptanceTest::recording = nullptr;

TEST_F(ReplayAcceptanceTest, PlaybackFollowsTheRecordedRidersFrameByFrame) {
  EXPECT_GT(recording->crashes, 0);
  EXPECT_EQ(recording->bytes.substr(0, 21), "VL06 4 0 2 1800\nquarn");
  race_state.laps = 9;
  play();
  EXPECT_EQ(demo.rider_count, RIDERS);
  EXPECT_EQ(race_state.laps, 2);
  EXPECT_EQ(race_state.drop_tick, 1800);
  for (int s = 0; s < RIDERS; s++) EXPECT_STREQ(demo.riders[s].bike, BIKES[s]);
  run_to(TICKS + 1);
  // More than a second after the last state every replayed rider is a ghost.
  for (int s = 0; s < RIDERS; s++) EXPECT_EQ(rider_ghosted(s), 0);
  race_state.tick = history_newest_tick(0) + 129;
  for (int s = 0; s < RIDERS; s++) EXPECT_EQ(rider_ghosted(s), 1);
}

// The seeks land where the recording still has states to compare.
constexpr int SEEK_AT = TICKS / 2 < 3000 ? TICKS / 2 : 3000;

TEST_F(ReplayAcceptanceTest, SeekingKeepsThePlaybackOnTheRecording) {
  play();
  run_to(SEEK_AT);
  // Gates the riders passed before and after the point sought.
  for (int s = 0; s < RIDERS; s++) {
    rider_set_gate_time(replayed[s], 0, SEEK_AT / 3);
    rider_set_gate_time(replayed[s], 1, SEEK_AT - 400 + s * 100);
    replayed[s]->gates_passed = 2;
  }
  demo_seek(-1);
  EXPECT_EQ(race_state.tick, SEEK_AT - 128);
  for (int s = 0; s < RIDERS; s++) {
    int g = replayed[s]->gates_passed;
    EXPECT_TRUE(g == 0 || rider_gate_time(replayed[s], g - 1) <= SEEK_AT - 129) << s;
  }
  EXPECT_EQ(replayed[3]->gates_passed, 1);
  EXPECT_EQ(replayed[2]->gates_passed, 2);
  run_to(SEEK_AT + 200);
  demo_seek(1);
  EXPECT_EQ(race_state.tick, SEEK_AT + 200 + 128);
  run_to(SEEK_AT + 600);
  // Back past the start, again and again: tick 1, and the poses from tick 4.
  demo_seek(-30);
  for (int i = 0; i < 3; i++) {
    demo_seek(-1);
    EXPECT_EQ(race_state.tick, 1);
  }
  run_to(400);
}

TEST_F(ReplayAcceptanceTest, APackedDemoSeeksWithoutFaults) {
  play(true);
  run_to(SEEK_AT);
  demo_seek(-1);
  EXPECT_EQ(race_state.tick, SEEK_AT - 128);
  demo_seek(1);
  EXPECT_EQ(race_state.tick, SEEK_AT);
  for (int i = 0; i < 64; i++) replay_tick();  // plays on from where the reader stood
  EXPECT_GE(history_newest_tick(0), SEEK_AT + 64);
}

}  // namespace
