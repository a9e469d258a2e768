// Building a race from a lineup, and the time trial's lap restart.
#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "physics/place.h"
#include "physics/rider.h"
#include "physics/step.h"
#include "physics/wheel_ground.h"
#include "race/laps.h"
#include "race/race_step.h"
#include "race/track_fixture.h"
#include "robots/roster.h"
#include "sound/engine_synth.h"
#include "ui/bike_setup.h"
#include "ui/settings.h"

namespace {

struct RaceRestart : TrackFixture {
  void SetUp() override {
    TrackFixture::SetUp();
    track_choice.selected = 0;  // flatloop
  }
  int start(std::vector<int> codes) {
    int lineup[RACE_SLOTS] = {};
    for (size_t i = 0; i < codes.size() && i < RACE_SLOTS; i++) lineup[i] = codes[i];
    return race_restart(lineup, 0, 0, 0, 3, 0);
  }
  static int riders() {
    int n = 0;
    for (Rider* r : race_state.riders) n += r != nullptr;
    return n;
  }
  // The frame's place behind and beside the gate's start position, along
  // and across the riders' heading.
  static void behind_gate(Rider* r, const StartGate& g, float* back, float* across) {
    const dReal* p = dBodyGetPosition(rider_frame_body(r));
    float dx = (float)p[0] - g.x, dz = (float)p[2] - g.z;
    *back = dx * std::sin(g.angle) + dz * std::cos(g.angle);
    *across = dx * std::cos(g.angle) - dz * std::sin(g.angle);
  }
};

// The process's resident bytes and the bytes its heap hands out.
size_t resident_bytes() {
  long pages = 0, resident = 0;
  if (FILE* f = fopen("/proc/self/statm", "r")) {
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(f);
  }
  return (size_t)resident * (size_t)sysconf(_SC_PAGESIZE);
}
size_t heap_bytes() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// How far the frame's centre sits behind the bike's front, where the rider
// is placed.
constexpr float FRAME_BEHIND = 3.6f;

TEST_F(RaceRestart, TheSameTickDrawsTheSameRaceAndTheDropFallsLate) {
  race_state.tick = 12345;
  ASSERT_EQ(start({LINEUP_ROBOT, LINEUP_ROBOT}), 1);
  RosterOrder first = roster_order;
  int drop = race_state.drop_tick;
  EXPECT_GE(drop, 13 * 128);
  EXPECT_LE(drop, 15 * 128);
  EXPECT_EQ(race_state.tick, 0);
  race_state.tick = 12345;
  ASSERT_EQ(start({LINEUP_ROBOT, LINEUP_ROBOT}), 1);
  EXPECT_EQ(memcmp(first.order, roster_order.order, sizeof first.order), 0);
  EXPECT_EQ(race_state.drop_tick, drop);
  // Another tick, another order.
  race_state.tick = 999;
  start({LINEUP_ROBOT});
  EXPECT_NE(memcmp(first.order, roster_order.order, sizeof first.order), 0);
  // Each entry once.
  std::vector<int> seen(ROSTER_SIZE, 0);
  for (int e : roster_order.order) seen[e]++;
  EXPECT_EQ(seen, std::vector<int>(ROSTER_SIZE, 1));
}

TEST_F(RaceRestart, LineupCodes) {
  ASSERT_EQ(start({LINEUP_HUMAN, LINEUP_HUMAN, LINEUP_ROBOT}), 1);
  EXPECT_EQ(race_state.kinds[0], RIDER_LOCAL);
  EXPECT_EQ(race_state.riders[1], nullptr);
  EXPECT_EQ(race_state.kinds[2], RIDER_ROBOT);
  EXPECT_EQ(app_state.watched_slot, 0);
  EXPECT_STREQ(net_client.riders[2].name, "Roborider");
  EXPECT_STREQ(net_client.riders[0].name, rider_choice_current().name);
  EXPECT_STREQ(rider_number(race_state.riders[0]), rider_choice_current().number);
  // Nobody asked for: one robot in slot 0.
  ASSERT_EQ(start({}), 1);
  EXPECT_EQ(riders(), 1);
  EXPECT_EQ(race_state.kinds[0], RIDER_ROBOT);
  // Codes outside the table leave their slots empty.
  ASSERT_EQ(start({LINEUP_ROBOT, 6, 999, -3, LINEUP_ROBOT}), 1);
  EXPECT_EQ(riders(), 2);
  EXPECT_NE(race_state.riders[4], nullptr);
  // The watched slot follows the first human.
  ASSERT_EQ(start({LINEUP_ROBOT, LINEUP_ROBOT, LINEUP_HUMAN}), 1);
  EXPECT_EQ(app_state.watched_slot, 2);
}

TEST_F(RaceRestart, RobotsFromTheRoster) {
  ASSERT_EQ(start({1042, LINEUP_ROBOT_125, LINEUP_ROBOT_250, 1012345678}), 1);
  EXPECT_STREQ(rider_number(race_state.riders[0]), "42");
  EXPECT_STREQ(rider_bike_name(race_state.riders[0]), "crf250(2008)");  // the roster's old name
  EXPECT_NE(strstr(rider_bike_name(race_state.riders[1]), "125"), nullptr);
  EXPECT_NE(strstr(rider_bike_name(race_state.riders[2]), "250"), nullptr);
  // A number too long for a plate is cut to its 7 characters.
  EXPECT_STREQ(rider_number(race_state.riders[3]), "1012344");
  EXPECT_EQ(roster_order.next, 4);
  for (int s = 0; s < 4; s++) EXPECT_GE(race_state.riders[s]->robot.personality, 1) << s;
  // More robots than the roster: the next entry goes round again.
  std::vector<int> many(100, LINEUP_ROBOT);
  ASSERT_EQ(start(many), 1);
  EXPECT_EQ(riders(), 100);
  EXPECT_EQ(roster_order.next, 100 - ROSTER_SIZE);
  EXPECT_STREQ(rider_number(race_state.riders[80]), ROBOT_ROSTER[roster_order.order[0]].number);
}

TEST_F(RaceRestart, RidersStandInRowsBehindTheStartGates) {
  std::vector<int> field(17, LINEUP_ROBOT);
  ASSERT_EQ(start(field), 1);
  ASSERT_EQ(track.start_gate_count, 8);
  float back, across;
  behind_gate(race_state.riders[10], track.start_gates[2], &back, &across);
  EXPECT_NEAR(back, 10.625f + FRAME_BEHIND, 0.01);
  EXPECT_NEAR(across, 0, 0.01);
  behind_gate(race_state.riders[2], track.start_gates[2], &back, &across);
  EXPECT_NEAR(back, 0.625f + FRAME_BEHIND, 0.01);
  behind_gate(race_state.riders[16], track.start_gates[0], &back, &across);
  EXPECT_NEAR(back, 20.625f + FRAME_BEHIND, 0.01);
  // Lifted clear of the ground, and every gate up.
  for (int s = 0; s < 17; s++) EXPECT_EQ(rider_terrain_contacts(race_state.riders[s]), 0) << s;
  dJointGroupEmpty(physics_world.contacts);
  for (int i = 0; i < 8; i++) EXPECT_EQ(track.start_gates[i].swing, 1);
}

TEST_F(RaceRestart, WithoutStartGatesRidersLineUpFromTheMiddle) {
  ASSERT_TRUE(load("flatloop"));
  put("timing_gates", "checkpoints:\n10 [50 0 50] [1 0 0]\nfirstlap:\n0\nnormallap:\n0\n");
  track_reload_requested = 1;
  ASSERT_EQ(start({LINEUP_ROBOT, LINEUP_ROBOT, LINEUP_ROBOT}), 1);
  ASSERT_EQ(track.start_gate_count, 0);
  float middle = track_terrain()->world_size / 2;
  for (int s = 0; s < 3; s++) {
    const dReal* p = dBodyGetPosition(rider_frame_body(race_state.riders[s]));
    EXPECT_NEAR(p[0], middle + 5 * s, 0.01) << s;
    EXPECT_NEAR(p[2], middle + FRAME_BEHIND, 0.01) << s;
  }
}

TEST_F(RaceRestart, ReplayedRidersAreFrozenWithTheirOwnSetup) {
  ASSERT_EQ(start({LINEUP_ROBOT, LINEUP_REMOTE}), 1);
  Rider* r = race_state.riders[1];
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(race_state.kinds[1], RIDER_REPLAYED);
  EXPECT_EQ(rider_is_live(r), 0);
  EXPECT_EQ(r->roll_damping, 100);
  EXPECT_EQ(r->full_lock_speed, 5);
  EXPECT_EQ(r->restricted_lock_speed, 50);
  EXPECT_FLOAT_EQ(r->restricted_lock_angle, (float)M_PI / 72);
  EXPECT_NE(rider_is_live(race_state.riders[0]), 0);
}

TEST_F(RaceRestart, ATrackLoadsOnlyWhenItChanges) {
  ASSERT_EQ(start({LINEUP_ROBOT}), 1);
  textures_asked.clear();
  ASSERT_EQ(start({LINEUP_ROBOT}), 1);
  EXPECT_TRUE(textures_asked.empty());
  EXPECT_STREQ(track.folder_name, "flatloop");
  track_choice.selected = 1;
  ASSERT_EQ(start({LINEUP_ROBOT}), 1);
  EXPECT_STREQ(track.folder_name, "quarnridge");
  EXPECT_FALSE(textures_asked.empty());
  std::string log = log_text();
  size_t first = log.find("Deallocating track\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("Deallocating track\n", first + 1), std::string::npos);
  EXPECT_NE(log.find("Deallocating bikes\nFinished deallocating bikes\n"), std::string::npos);
}

TEST_F(RaceRestart, ATrackThatDoesNotLoadStartsNoRace) {
  track_folder_setting = "nosuchtrack";
  track_list = {};
  EXPECT_EQ(start({LINEUP_ROBOT}), 0);
  EXPECT_EQ(riders(), 0);
  EXPECT_EQ(track.folder_name, nullptr);
  track_folder_setting = "quarnridge";
}

TEST_F(RaceRestart, TheTimeTrial) {
  ASSERT_EQ(race_restart(nullptr, 0, 0, 0, 1000, 0), 1);
  EXPECT_EQ(race_state.time_trial, 1);
  EXPECT_EQ(race_state.tick, 38400);
  EXPECT_EQ(riders(), 1);
  Rider* player = race_state.riders[0];
  ASSERT_EQ(race_state.kinds[0], RIDER_LOCAL);
  int n = track.lap_layout.first_count;
  EXPECT_EQ(rider_gates_passed(player), n - 2);
  lap_restart();
  EXPECT_EQ(rider_gates_passed(player), n - 2);
}

// A one-lap race recorded, with its two riders moved over the gates, then
// played back as Playback Race (10 laps) and the command line (1000 laps)
// ask: the replay takes the laps and the race time from the demo, so its
// riders finish and the results come.
TEST_F(RaceRestart, AReplayedRaceRidesByTheRulesOfItsDemo) {
  int lineup[RACE_SLOTS] = {LINEUP_ROBOT, LINEUP_ROBOT};
  ASSERT_EQ(race_restart(lineup, 0, 1, 0, 1, 0), 1);
  ASSERT_EQ(race_state.laps_to_complete, 1);
  const int n = track.lap_layout.first_count, drop = race_state.drop_tick;
  for (int s = 0; s < 2; s++) rider_freeze(race_state.riders[s]);
  auto over_gate = [](Rider* r, int k) {
    const TimingGate* g = lap_gate(k);
    float len = std::hypot(g->dx, g->dz);
    const dReal* w = dBodyGetPosition(r->body[BODY_FRONT_WHEEL]);
    float x = g->x + g->dx / len, z = g->z + g->dz / len;
    const Terrain* t = track_terrain();
    rider_translate(r, x - (float)w[0], terrain_height(t, x, z) - terrain_height(t, (float)w[0], (float)w[2]),
                    z - (float)w[2]);
  };
  auto at = [&](int s, int k) { return drop + 100 + (k + 1) * (200 + 30 * s); };
  while (race_state.tick <= at(1, n - 1) + 64) {
    for (int s = 0; s < 2; s++)
      for (int k = 0; k < n; k++)
        if (at(s, k) == race_state.tick) over_gate(race_state.riders[s], k);
    race_step();
  }
  ASSERT_EQ(race_state.results_final, 1);
  demo_write_close();
  std::filesystem::copy_file(home + "demos/default.vldemo", home + "demos/short.vldemo");
  std::string path = home + "demos/short.vldemo";
  for (int laps : {10, 1000}) {
    SCOPED_TRACE(laps);
    app_state.demo_path = path.c_str();
    int played[RACE_SLOTS] = {};
    ASSERT_EQ(race_restart(played, 1, 0, 0, laps, 0), 1);
    app_state.demo_path = nullptr;
    ASSERT_EQ(race_state.kinds[0], RIDER_REPLAYED);
    EXPECT_EQ(race_state.laps, 1);
    EXPECT_EQ(race_state.duration_ticks, 0);
    EXPECT_EQ(race_state.laps_to_complete, 1);
    EXPECT_EQ(race_state.halfway_lap, 1);
    EXPECT_EQ(race_state.drop_tick, drop);
    while (race_state.tick <= at(1, n - 1) + 64 && !race_state.results_final) race_step();
    EXPECT_EQ(race_state.results_final, 1);
    for (int s = 0; s < 2; s++) EXPECT_EQ(rider_finished(race_state.riders[s]), 1) << s;
  }
}

// "--warp" restarts the race each time the leader finishes and moves the
// field one slot along: over the restarts the riders pass through every
// slot, and what a slot keeps of its last rider stays with it.
TEST_F(RaceRestart, RestartsAlongTheSlotsKeepMemoryFlat) {
  int lineup[RACE_SLOTS] = {};
  lineup[0] = LINEUP_HUMAN;
  for (int s = 1; s <= 12; s++) lineup[s] = LINEUP_ROBOT;
  auto restart = [&lineup]() {
    int moved[RACE_SLOTS];
    for (int s = 0; s < RACE_SLOTS; s++) moved[(s + 1) % RACE_SLOTS] = lineup[s];
    memcpy(lineup, moved, sizeof lineup);
    ASSERT_EQ(race_restart(lineup, 0, 0, 0, 1, 0), 1);
    for (int i = 0; i < 32; i++) race_step();
  };
  for (int i = 0; i < 10; i++) restart();
  size_t resident = resident_bytes(), heap = heap_bytes();
  for (int i = 0; i < 100; i++) restart();
  // Only the slots with a rider hold an engine sound's ring.
  for (int s = 0; s < RACE_SLOTS; s++) {
    EXPECT_EQ(engine_synths[s].ring != nullptr, race_state.riders[s] != nullptr) << s;
  }
  long resident_growth = (long)resident_bytes() - (long)resident, heap_growth = (long)heap_bytes() - (long)heap;
  printf("100 restarts: resident %+ld KB, heap %+ld KB\n", resident_growth / 1024, heap_growth / 1024);
#ifndef __SANITIZE_ADDRESS__
  // A field of 13 keeps 13 rings of 128 KB; passing through 100 more slots
  // would add 12.5 MB.
  EXPECT_LT(resident_growth, 1 << 20);
  EXPECT_LT(heap_growth, 256 << 10);
#endif
}

TEST_F(RaceRestart, ADemoOfAnUnknownTrackIsRefused) {
  EXPECT_STREQ(race_demo_track("quarnridge"), "quarnridge");
  EXPECT_EQ(race_demo_track("somewhere"), nullptr);
  EXPECT_EQ(race_demo_track("../quarnridge"), nullptr);
  EXPECT_EQ(race_demo_track(nullptr), nullptr);
  EXPECT_NE(log_text().find("Demo track 'somewhere' is not installed: the demo is not played\n"), std::string::npos);
}

// A demo chosen for playback that cannot be played says so once, and the
// race goes on without it: a file that is not there, a torn header, a track
// the game does not have.
TEST_F(RaceRestart, ADemoThatCannotBePlayedSaysSo) {
  std::filesystem::create_directories(home + "demos");
  std::string rider = "crf450(2013)||||\n1\nAnn\n\n";
  file_write_all(home + "demos/torn.vldemo", "VL06 1 0 2");
  file_write_all(home + "demos/elsewhere.vldemo", "VL06 1 0 2 1792\nsomewhere\n" + rider);
  const struct {
    const char* path;
    const char* message;
  } cases[] = {
      {"/nonexistent/x.vldemo", "Can't play demo /nonexistent/x.vldemo"},
      {"@demos/torn.vldemo", "Can't play demo demos/torn.vldemo"},
      {"@demos/elsewhere.vldemo", "Can't play demo demos/elsewhere.vldemo"},
  };
  for (const auto& c : cases) {
    app_state.demo_path = c.path;
    int lineup[RACE_SLOTS] = {};
    int mark = console_ring.next;
    EXPECT_EQ(race_restart(lineup, 1, 0, 0, 10, 0), 1) << c.path;
    app_state.demo_path = nullptr;
    std::vector<std::string> lines;
    for (int i = mark; i != console_ring.next; i = (i + 1) % CONSOLE_LINES)
      if (strncmp(console_ring.lines[i], "Can't", 5) == 0) lines.push_back(console_ring.lines[i]);
    EXPECT_EQ(lines, std::vector<std::string>{c.message});
    EXPECT_STREQ(track.folder_name, "flatloop") << "the chosen track instead";
    EXPECT_EQ(demo.read, nullptr);
  }
}

}  // namespace
