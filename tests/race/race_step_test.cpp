// One tick of the race on the small track: the order of its stages and the
// rules inside them.
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "physics/place.h"
#include "physics/rider.h"
#include "physics/setters.h"
#include "physics/step.h"
#include "race/laps.h"
#include "race/track_fixture.h"
#include "race/race_step.h"
#include "race/statue_grid.h"
#include "race/time_trial.h"
#include "race/track_objects.h"
#include "ui/settings.h"

namespace {

struct RaceStep : TrackFixture {
  std::vector<std::pair<int, int>> stages;  // stage, slot
  static void record(int stage, int slot) { static_cast<RaceStep*>(current())->stages.push_back({stage, slot}); }
  void SetUp() override {
    TrackFixture::SetUp();
    track_choice.selected = 0;  // flatloop
  }
  void TearDown() override {
    race_step_observer = nullptr;
    physics_world.erosion = 0;
    suspension_trace.on = 0;
    TrackFixture::TearDown();
  }
  void start(std::vector<int> codes) {
    int lineup[RACE_SLOTS] = {};
    for (size_t i = 0; i < codes.size(); i++) lineup[i] = codes[i];
    ASSERT_EQ(race_restart(lineup, 0, 0, 0, 3, 0), 1);
  }
  // Puts the rider, at rest, with its front wheel just past (x, z) along
  // (dx, dz).
  static void place_front_wheel(Rider* r, float x, float z, float dx, float dz, float past = 0.5f) {
    float a = std::atan2(-dx, -dz);
    rider_reset_pose(r);
    rider_rotate(r, 0, 1, 0, a);
    rider_translate(r, 0, terrain_height(track_terrain(), x, z) + 0.05f, 0);
    const dReal* w = dBodyGetPosition(r->body[BODY_FRONT_WHEEL]);
    rider_translate(r, x + past * dx - (float)w[0], 0, z + past * dz - (float)w[2]);
  }
  // Moves the rider as it stands (its timing untouched) so that its front
  // wheel is over (x, z).
  static void move_front_wheel(Rider* r, float x, float z) {
    const dReal* w = dBodyGetPosition(r->body[BODY_FRONT_WHEEL]);
    const Terrain* t = track_terrain();
    float dy = terrain_height(t, x, z) - terrain_height(t, (float)w[0], (float)w[2]);
    rider_translate(r, x - (float)w[0], dy, z - (float)w[2]);
  }
  static float frame_distance(Rider* r, const float p[3]) {
    const dReal* q = dBodyGetPosition(rider_frame_body(r));
    return std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]));
  }
};

TEST_F(RaceStep, TheStagesOfATickComeInOrder) {
  start({LINEUP_ROBOT, LINEUP_ROBOT});
  race_state.kinds[1] = RIDER_REPLAYED;
  race_state.time_trial = 1;
  physics_world.erosion = 1;
  race_step_observer = record;
  race_step();
  const std::vector<std::pair<int, int>> expected = {
      {STAGE_REPLAY, -1},  {STAGE_CONTACTS, -1}, {STAGE_ROOST, 0},          {STAGE_ROOST, 1},
      {STAGE_WORLD_STEP, -1}, {STAGE_CONTACTS_EMPTIED, -1}, {STAGE_RUTS, -1}, {STAGE_ROBOT, 0},
      {STAGE_PHYSICS, 0},  {STAGE_GATES, 0},     {STAGE_PHYSICS, 1},        {STAGE_GATES, 1},
      {STAGE_ROOST_UPDATE, -1}, {STAGE_GATE_SWING, -1}, {STAGE_CLOCK, -1}, {STAGE_DEMO, -1},
      {STAGE_TIME_TRIAL, -1}, {STAGE_TRACE, -1}};
  EXPECT_EQ(stages, expected);
}

TEST_F(RaceStep, RoostServesFirstTheRiderAtTheTicksPlace) {
  start({LINEUP_ROBOT, LINEUP_EMPTY, LINEUP_ROBOT, LINEUP_ROBOT});
  race_step_observer = record;
  for (int tick = 0; tick < 6; tick++) {
    stages.clear();
    race_state.tick = tick;
    race_step();
    std::vector<int> served;
    for (auto [stage, slot] : stages) {
      if (stage == STAGE_ROOST) served.push_back(slot);
    }
    const int slots[3] = {0, 2, 3};
    ASSERT_EQ(served.size(), 3u);
    for (int v = 0; v < 3; v++) EXPECT_EQ(served[v], slots[(tick + v) % 3]) << tick;
  }
}

TEST_F(RaceStep, WithoutRidersOnlyTheClockRuns) {
  race_state.tick = 5;
  race_step();
  EXPECT_EQ(race_state.tick, 6);
  start({LINEUP_ROBOT});
  race_free_all();
  race_step_observer = record;
  race_step();
  EXPECT_TRUE(stages.empty());
}

TEST_F(RaceStep, AReplayedRiderPassesThroughStatuesOffLine) {
  start({LINEUP_ROBOT, LINEUP_ROBOT});
  int block = statue_add(60, 0, 200, 0, nullptr, nullptr, "@tuffblock.shp");
  statue_grid_rebuild();
  Statue& s = item<Statue>(track.statues, block);
  for (int kind : {RIDER_REPLAYED, RIDER_ROBOT}) {
    race_state.kinds[0] = kind;
    place_front_wheel(race_state.riders[0], 60, 200, 0, 1, 0);
    s.last_contact_tick = -5;
    int tick = race_state.tick;
    race_step();
    EXPECT_EQ(s.last_contact_tick, kind == RIDER_REPLAYED ? -5 : tick) << kind;
  }
}

TEST_F(RaceStep, OnLineAStaleRemoteRiderIsNotCollided) {
  start({LINEUP_HUMAN, LINEUP_REMOTE});
  net_client.online = 1;
  net_client.slot = 0;
  net_client.start_position = 0;
  Rider* local = race_state.riders[0];
  Rider* remote = race_state.riders[1];
  ASSERT_EQ(race_state.kinds[1], RIDER_REPLAYED);
  // A rider who has passed no gate is a ghost to everyone: this one has.
  rider_set_gate_time(remote, 0, race_state.tick);
  remote->gates_passed = 1;
  for (int age : {200, 10}) {
    rider_freeze(remote);
    const dReal* p = dBodyGetPosition(rider_frame_body(local));
    // The remote rider stands where the local one is.
    const dReal* q = dBodyGetPosition(rider_frame_body(remote));
    rider_translate(remote, (float)(p[0] - q[0]), (float)(p[1] - q[1]), (float)(p[2] - q[2]));
    net_client.riders[1].newest_tick = race_state.tick - age;
    race_step();
    EXPECT_EQ(rider_is_live(remote) != 0, age == 10) << age;
  }
  net_client.online = 0;
}

TEST_F(RaceStep, GatesSwingTillTheDropAndFallUnlessPushed) {
  start({LINEUP_ROBOT});
  ASSERT_GE(track.start_gate_count, 3);
  int d = race_state.drop_tick;
  Statue& pushed = item<Statue>(track.statues, track.start_gates[1].statue);
  Statue& rested = item<Statue>(track.statues, track.start_gates[2].statue);
  race_state.tick = d;
  race_step();
  EXPECT_EQ(track.start_gates[0].swing, 1);
  // A rider driving into a gate (its push tick this tick) holds it up; one
  // only resting on it (touching without driving) does not.
  pushed.last_push_tick = race_state.tick;
  rested.last_contact_tick = race_state.tick;
  race_step();
  EXPECT_FLOAT_EQ(track.start_gates[0].swing, 1 - 1.0f / 16);
  EXPECT_EQ(track.start_gates[1].swing, 1);
  EXPECT_FLOAT_EQ(track.start_gates[2].swing, 1 - 1.0f / 16);
  // Recomputed up to d + 1280; afterwards a gate still up goes on falling
  // and one already down is left alone.
  Statue& free_gate = item<Statue>(track.statues, track.start_gates[0].statue);
  for (float swing : {0.5f, 0.0f}) {
    for (int tick : {d + 1280, d + 1281, d + 5000}) {
      race_state.tick = tick;
      track.start_gates[0].swing = swing;
      free_gate.orientation[0][0] = 7;
      race_step();
      EXPECT_EQ(free_gate.orientation[0][0] != 7, swing > 0) << tick << " " << swing;
      EXPECT_FLOAT_EQ(track.start_gates[0].swing, swing > 0 ? swing - 1.0f / 16 : 0) << tick;
    }
  }
  // Tilted by swing x 33.75 degrees about the gate's own x axis.
  race_state.tick = 0;
  track.start_gates[0].swing = 1;
  race_step();
  float flat[3][3];
  ground_orientation(flat, free_gate.x, free_gate.z, free_gate.angle);
  float dot = 0;
  for (int r = 0; r < 3; r++) dot += flat[r][1] * free_gate.orientation[r][1];
  EXPECT_NEAR(std::acos(dot), 33.75 * M_PI / 180, 1e-5);
}

// A race in which nobody touches a falling gate runs as it did when any
// touch held a gate and the swing stopped 10 s after the drop: the same
// swing and the same statue orientation in every tick, from the start to
// past the window (riders crossing the flat gates later change nothing).
TEST_F(RaceStep, AnUntouchedStartRunsAsUnderTheOldGateRule) {
  start(std::vector<int>(8, LINEUP_ROBOT));
  const int gates = track.start_gate_count;
  ASSERT_EQ(gates, 8);
  int d = race_state.drop_tick;
  std::vector<float> old_swing(gates, 1.0f);
  std::vector<std::array<float, 9>> old_orientation(gates);
  for (int i = 0; i < gates; i++)
    memcpy(old_orientation[i].data(), item<Statue>(track.statues, track.start_gates[i].statue).orientation, 36);
  int touches_while_up = 0;
  while (race_state.tick <= d + 1300 && !HasFailure()) {
    int t = race_state.tick;
    race_step();
    for (int i = 0; i < gates; i++) {
      const Statue& s = item<Statue>(track.statues, track.start_gates[i].statue);
      if (t > d + 1280 || !(old_swing[i] > 0)) continue;
      touches_while_up += t > d && s.last_contact_tick == t;
      if (t > d && s.last_contact_tick != t) old_swing[i] = std::fmax(0.0f, old_swing[i] - 8.0f / 128);
      float ground[3][3];
      ground_orientation(ground, s.x, s.z, s.angle);
      float a = old_swing[i] * 0.5890486225480862f, c = std::cos(a), sn = std::sin(a);
      for (int r = 0; r < 3; r++) {
        old_orientation[i][r * 3] = ground[r][0];
        old_orientation[i][r * 3 + 1] = ground[r][1] * c - ground[r][2] * sn;
        old_orientation[i][r * 3 + 2] = ground[r][1] * sn + ground[r][2] * c;
      }
    }
    for (int i = 0; i < gates; i++) {
      const Statue& s = item<Statue>(track.statues, track.start_gates[i].statue);
      ASSERT_EQ(track.start_gates[i].swing, old_swing[i]) << "gate " << i << " tick " << t;
      ASSERT_EQ(memcmp(s.orientation, old_orientation[i].data(), 36), 0) << "gate " << i << " tick " << t;
    }
  }
  EXPECT_EQ(touches_while_up, 0);
  for (int i = 0; i < gates; i++) EXPECT_EQ(track.start_gates[i].swing, 0) << i;
}

// A time trial starts 300 s on, long past the drop: its gates stay as the
// track load left them, as they always did.
TEST_F(RaceStep, TheTimeTrialLeavesTheStartGatesAlone) {
  ASSERT_EQ(race_restart(nullptr, 0, 0, 0, 1000, 0), 1);
  ASSERT_GE(track.start_gate_count, 1);
  Statue& gate = item<Statue>(track.statues, track.start_gates[0].statue);
  float before[3][3];
  memcpy(before, gate.orientation, sizeof before);
  for (int i = 0; i < 20; i++) race_step();
  EXPECT_EQ(track.start_gates[0].swing, 1);
  EXPECT_EQ(memcmp(before, gate.orientation, sizeof before), 0);
}

// The player rolls up to his gate before the drop, throttle open and clutch
// out, until the front wheel rests on it. Pushing on keeps the gate up, so
// it gains no early start; letting the throttle go (the stopped-bike hold
// then brakes the wheel against the gate) lets it fall, and he rides off.
TEST_F(RaceStep, AGateHoldsOnlyARiderWhoDrivesIntoIt) {
  start({LINEUP_HUMAN});
  Rider* r = race_state.riders[0];
  const StartGate& g = track.start_gates[0];
  const Statue& s = item<Statue>(track.statues, g.statue);
  int d = race_state.drop_tick;
  auto ride = [&](float throttle, int until) {
    while (race_state.tick < until) {
      rider_set_throttle(r, throttle);
      rider_set_clutch(r, 1);
      race_step();
    }
  };
  // The gate's side of the line through it, across the riders' heading:
  // ahead of it is past the gate.
  auto ahead = [&]() {
    const dReal* p = dBodyGetPosition(r->body[BODY_FRONT_WHEEL]);
    return ((float)p[0] - s.x) * -std::sin(g.angle) + ((float)p[2] - s.z) * -std::cos(g.angle);
  };
  ride(1, d + 1);
  EXPECT_GE(s.last_push_tick, d - 128) << "the wheel came to the gate";
  ride(1, d + 2 * 128);
  EXPECT_EQ(g.swing, 1) << "held while pushed";
  EXPECT_LT(ahead(), 0);
  ride(0, d + 2 * 128 + 17);
  EXPECT_EQ(s.last_contact_tick, race_state.tick - 1) << "still resting on it";
  EXPECT_EQ(g.swing, 0) << "down in 1/8 s";
  ride(1, d + 6 * 128);
  EXPECT_GT(ahead(), 3) << "and away over it";
}

TEST_F(RaceStep, OnLineAFalseStartHoldsTheRiderFifteenSecondsAfterTheDrop) {
  start({LINEUP_HUMAN});
  net_client.online = 1;
  net_client.slot = 0;
  net_client.start_position = 0;
  Rider* r = race_state.riders[0];
  race_state.drop_tick = 1000;
  race_state.tick = 900;
  race_step();
  EXPECT_EQ(race_state.false_start_ticks, 0);
  EXPECT_EQ(r->dab, 1);
  rider_translate(r, 3.2f, 0, 0);
  race_step();
  EXPECT_EQ(race_state.false_start_ticks, 1920 + 1000 - 901);
  for (int i = 0; i < 20; i++) {
    rider_set_throttle(r, 1);
    race_step();
    EXPECT_EQ(r->throttle, 0);
    EXPECT_EQ(r->front_brake, 1);
  }
  int shown = 0;
  for (const std::string& line : console_lines()) shown += line == "15 second false start penalty";
  EXPECT_EQ(shown, 1);
  net_client.online = 0;
}

TEST_F(RaceStep, TheSuspensionTraceWraps) {
  start({LINEUP_ROBOT});
  suspension_trace.on = 1;
  suspension_trace.index = TRACE_LENGTH;
  suspension_trace.fork_position[500] = 99;
  race_step();
  EXPECT_EQ(suspension_trace.index, 1);
  EXPECT_EQ(suspension_trace.fork_position[500], 0);  // cleared at the start
  for (int i = 1; i < TRACE_LENGTH; i++) race_step();
  EXPECT_EQ(suspension_trace.index, 0);
  race_step();
  EXPECT_EQ(suspension_trace.index, 1);
}

TEST_F(RaceStep, TheTimeTrialKeepsTheFastestLap) {
  // As the Time Trial screen starts it.
  ASSERT_EQ(race_restart(nullptr, 0, 0, 0, 1000, 0), 1);
  ASSERT_TRUE(race_state.time_trial);
  Rider* player = race_state.riders[0];
  ASSERT_NE(player, nullptr);
  int n = track.lap_layout.first_count, m = track.lap_layout.normal_count;
  EXPECT_EQ(rider_gates_passed(player), n - 2);
  // The gates before the run-up count as passed: on this short lap the
  // holeshot's neighbour is the back straight's checkpoint, which a
  // missing gate there would take back.
  for (int k = 0; k < n - 2; k++) rider_set_gate_time(player, k, race_state.tick);
  // The run-up was not recorded: a recording of our own stands in for it.
  put("lastlap.vldemo", "first");
  auto cross = [&](int k) {
    const TimingGate* g = lap_gate(k);
    move_front_wheel(player, g->x + 0.5f * g->dx, g->z + 0.5f * g->dz);
    race_step();
  };
  // The finish line: the first lap ends with no fastest lap yet.
  cross(n - 2);
  cross(n - 1);
  std::string first = read("fastlap.vldemo");
  EXPECT_EQ(first, "first");
  EXPECT_EQ(race_state.last_lap_ticks, 0);
  EXPECT_EQ(rider_gates_passed(player), n);
  // A whole lap: timed, the best lap, and kept as the fastest.
  int started = rider_gate_time(player, n - 1);
  for (int k = n; k < n + m; k++) {
    race_state.tick += 200;
    cross(k);
  }
  EXPECT_GT(race_state.last_lap_ticks, 0);
  EXPECT_EQ(race_state.last_lap_ticks + started, race_state.tick - 1);
  EXPECT_EQ(race_state.best_lap_ticks, race_state.last_lap_ticks);
  // The lap the game recorded became the fastest.
  std::string second = read("fastlap.vldemo");
  EXPECT_EQ(second.compare(0, 4, "VL06"), 0);
  EXPECT_EQ(rider_gates_passed(player), n);
  // The abort key's lap restart: back to the run-up.
  lap_restart();
  EXPECT_EQ(rider_gates_passed(player), n - 2);
  EXPECT_EQ(race_state.last_lap_ticks, 0);
}

// A fastest-lap copy that cannot be put in place keeps the old file and
// leaves no temporary copy beside it.
TEST_F(RaceStep, AFailedFastestLapCopyLeavesNoTemporaryFile) {
  ASSERT_EQ(race_restart(nullptr, 0, 0, 0, 1000, 0), 1);
  put("lastlap.vldemo", "lap");
  // A folder where the fastest lap goes, which no file can replace.
  std::string folder = home + track.folder_name + "/";
  std::filesystem::create_directories(folder + "fastlap.vldemo/kept");
  EXPECT_EQ(time_trial_fastest_keep(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder + "fastlap.vldemo/kept"));
  EXPECT_FALSE(std::filesystem::exists(folder + "fastlap.vldemo.tmp"));
  // Once the way is clear the copy works.
  std::filesystem::remove_all(folder + "fastlap.vldemo");
  EXPECT_EQ(time_trial_fastest_keep(), 1);
  EXPECT_EQ(read("fastlap.vldemo"), "lap");
  EXPECT_FALSE(std::filesystem::exists(folder + "fastlap.vldemo.tmp"));
}

}  // namespace

