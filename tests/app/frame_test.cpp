/*
 * Runs frame_pass() one frame at a time on a fake clock and checks what it draws, sounds, steps
 * and restarts; the view rules are tested through view_fix_up() directly. The fixture's fake logs
 * calls by name and can make a frame's begin or end fail, while the tests swap single loop_hooks
 * slots to feed in network state or catch arguments. The loop, race, track and slider settings are
 * globals set before a pass, so they carry over from one pass to the next. Logged calls add up in
 * the same way until fake.calls is cleared.
 */
#include "app/frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/options.h"
#include "core/app_state.h"
#include "core/race_state.h"
#include "files/util.h"
#include "loop_fixture.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "ui/menu_state.h"
#include "ui/settings.h"

namespace {

// Zeroed rider records: the loop hands them on, and the local rider's
// controls write into them, but nothing simulates them.
Rider* stand_in(int slot) {
  // Allocated on the first call and kept for the whole process, so what one test's controls write
  // into a record is still there in the next.
  static Rider* pool = static_cast<Rider*>(calloc(RACE_SLOTS, sizeof(Rider)));
  return &pool[slot];
}

// At namespace scope because the hook that fills it is a lambda without captures. A slot has an
// entry once its engine was synthesised.
std::map<int, float> volumes;

struct FramePassTest : LoopFixture {
  void SetUp() override {
    // The base set-up comes first, so that the values and the hook below replace whatever it put
    // in place.
    LoopFixture::SetUp();
    physics_world.terrain = nullptr;  // no ground for the idle work
    main_loop.view = VIEW_CHASE;      // the on-bike view would read the stand-in riders
    volumes.clear();
    loop_hooks.engine_sound_synth = [](Rider*, int slot, float volume) { volumes[slot] = volume; };
  }
  void TearDown() override {
    // The pointers lead into the shared pool, so the slots are emptied before the base fixture
    // takes the rest down. The kinds stay as they were.
    for (int i = 0; i < RACE_SLOTS; i++) race_state.riders[i] = nullptr;
    LoopFixture::TearDown();
  }
  void rider_in(int slot, int kind) {
    race_state.riders[slot] = stand_in(slot);
    race_state.kinds[slot] = kind;
  }
  // The clock moves before the pass, so the frame sees these seconds as elapsed. Returns
  // frame_pass()'s result: 1 to go on, 0 to end the loop.
  int pass(double seconds = 0.01) {
    fake.advance(seconds);
    return frame_pass();
  }
};

TEST_F(FramePassTest, CallsItsNeighboursInOrder) {
  rider_in(0, RIDER_LOCAL);
  main_loop.view = VIEW_CHASE;
  main_loop.audio = reinterpret_cast<ZentAudio*>(&fake);
  run_options.record_video = 1;
  menu_state.id = MENU_MAIN;
  net_options.server_address = "host";
  loop_hooks.net_socket_open = [] { return 1; };  // on-line, watching only: the warm-up line
  loop_hooks.net_server_tick_estimate = [] { return 100; };
  // Takes the place of the volume recorder from SetUp, so that the engine sound shows up in the
  // same ordered log as the other calls.
  loop_hooks.engine_sound_synth = [](Rider*, int, float) { fake_loop->calls.push_back("engine_sound_synth"); };
  ASSERT_EQ(pass(), 1);
  std::vector<std::string> expected = {"zent_frame_begin",
                                       "projection_setup",
                                       "chase_view",
                                       "hud_race_overlay",
                                       "hud_overlay",
                                       "video_frame_write",
                                       "gui_begin_lines",
                                       "gui_move",
                                       "text_draw_centred_shadowed Warmup mode - collisions disabled",
                                       "gui_end",
                                       "menu_draw",
                                       "screenshots_save",
                                       "zent_frame_end",
                                       "engine_sound_synth",
                                       "zent_audio_update",
                                       "menu_hover",
                                       "net_step",
                                       "race_step"};
  std::vector<std::string> got;
  for (const std::string& call : fake.calls) {
    // Repeats in a row are folded into one, and the walk stops at the first race_step; a second
    // sub-step would otherwise add another net_step and race_step pair.
    if (got.empty() || got.back() != call) got.push_back(call);  // net_step, race_step per sub-step
    if (call == "race_step") break;
  }
  EXPECT_EQ(got, expected);
}

TEST_F(FramePassTest, AFailedFrameEndEndsTheLoop) {
  fake.frames_end = 0;
  EXPECT_EQ(pass(), 0);
  // A frame that cannot begin draws nothing, but the race goes on.
  fake.frames_end = 1;
  fake.frames_begin = 0;
  fake.calls.clear();
  EXPECT_EQ(pass(), 1);
  EXPECT_EQ(fake.count("projection_setup"), 0);
  EXPECT_EQ(fake.count("zent_frame_end"), 0);
  EXPECT_GT(fake.count("race_step"), 0);
}

TEST_F(FramePassTest, ViewFixUps) {
  struct Case {
    const char* what;
    int loaded;
    int watched_kind;  // -1: an empty slot
    int view;
    int expected;
  } cases[] = {
      {"the title gives way once a track loads", 1, RIDER_ROBOT, VIEW_TITLE, VIEW_BIKE},
      {"the local rider in the trackside view", 1, RIDER_LOCAL, VIEW_TRACKSIDE, VIEW_BIKE},
      {"the local rider in the chase view", 1, RIDER_LOCAL, VIEW_CHASE, VIEW_CHASE},
      {"the local rider in the editor", 1, RIDER_LOCAL, VIEW_EDITOR, VIEW_EDITOR},
      {"a robot in the trackside view", 1, RIDER_ROBOT, VIEW_TRACKSIDE, VIEW_TRACKSIDE},
      {"an empty watched slot", 1, -1, VIEW_BIKE, VIEW_TRACKSIDE},
      {"no track", 0, RIDER_ROBOT, VIEW_BIKE, VIEW_TITLE},
  };
  for (const Case& c : cases) {
    track.folder_name = c.loaded ? "testtrack" : nullptr;
    race_state.riders[0] = c.watched_kind < 0 ? nullptr : stand_in(0);
    // An empty slot gets a kind that is neither local nor robot, so the trackside result has to
    // come from the missing rider.
    race_state.kinds[0] = c.watched_kind < 0 ? RIDER_REPLAYED : c.watched_kind;
    main_loop.view = c.view;
    view_fix_up();
    EXPECT_EQ(main_loop.view, c.expected) << c.what;
  }
}

TEST_F(FramePassTest, EngineVolumesFollowTheViewAndTheMenus) {
  rider_in(0, RIDER_LOCAL);
  rider_in(3, RIDER_ROBOT);
  rider_in(4, RIDER_ROBOT);
  main_loop.audio = reinterpret_cast<ZentAudio*>(&fake);
  // The watched rider plays at 5 / 10 = 0.5, and the others are scaled again by 8 / 10, giving
  // 0.4. With a menu over a watched robot a further 0.25 applies and the roles swap: slot 3 gets
  // 0.125 and the local rider 0.1.
  volume_slider.value = 5;
  comp_volume_slider.value = 8;
  // Static, so that the hook can read it without a capture.
  static int ghost;
  ghost = 4;
  loop_hooks.rider_ghosted = [](int slot) { return slot == ghost ? 1 : 0; };
  struct Case {
    const char* what;
    int watched, view, paused, menu;
    float local, other;  // slots 0 and 3
  } cases[] = {
      {"no menu", 0, VIEW_CHASE, 0, MENU_NONE, 0.5f, 0.4f},
      {"paused", 0, VIEW_CHASE, 1, MENU_NONE, 0, 0},
      {"in the editor", 0, VIEW_EDITOR, 0, MENU_NONE, 0, 0},
      {"a menu over the local rider", 0, VIEW_CHASE, 0, MENU_MAIN, 0, 0},
      {"a menu over a robot", 3, VIEW_TRACKSIDE, 0, MENU_MAIN, 0.25f * 0.5f * 0.8f, 0.25f * 0.5f},
  };
  for (const Case& c : cases) {
    volumes.clear();
    app_state.watched_slot = c.watched;
    main_loop.view = c.view;
    main_loop.paused = c.paused;
    menu_state.id = c.menu;
    pass();
    EXPECT_FLOAT_EQ(volumes[0], c.local) << c.what;
    EXPECT_FLOAT_EQ(volumes[3], c.other) << c.what;
    EXPECT_FLOAT_EQ(volumes[4], 0) << c.what;  // a ghost is silent
    // The lookups above add a missing slot as 0, so a size of 3 shows that no slot besides 0, 3
    // and 4 was synthesised.
    EXPECT_EQ(volumes.size(), 3u) << c.what;
  }
  // No audio: no engine sounds at all.
  main_loop.audio = nullptr;
  volumes.clear();
  pass();
  EXPECT_TRUE(volumes.empty());
}

TEST_F(FramePassTest, HiddenHudKeepsPausedAndWarmupLines) {
  rider_in(0, RIDER_LOCAL);
  main_loop.show_hud = 0;
  main_loop.paused = 1;
  loop_hooks.net_socket_open = [] { return 1; };  // on-line, watching only
  pass();
  EXPECT_EQ(fake.count("hud_race_overlay"), 0);
  EXPECT_EQ(fake.count("hud_overlay"), 0);
  EXPECT_EQ(fake.count("text_draw_centred_shadowed Paused"), 1);
  EXPECT_EQ(fake.count("text_draw_centred_shadowed Warmup mode - collisions disabled"), 1);
  // The pause line has a switch of its own, apart from show_hud.
  main_loop.show_pause_line = 0;
  fake.calls.clear();
  pass();
  EXPECT_EQ(fake.count("text_draw_centred_shadowed Paused"), 0);
}

TEST_F(FramePassTest, TheTracksideNameTagNeedsTheHud) {
  rider_in(0, RIDER_REPLAYED);
  main_loop.view = VIEW_TRACKSIDE;
  main_loop.tv_follow = 1;
  loop_hooks.net_rider_name = [](int) -> const char* { return "Ann"; };
  pass();
  EXPECT_EQ(fake.count("text_draw_centred_shadowed Ann"), 1);
  main_loop.show_hud = 0;
  fake.calls.clear();
  pass();
  EXPECT_EQ(fake.count("text_draw_centred_shadowed Ann"), 0);
}

TEST_F(FramePassTest, NoVideoFrameWhilePausedOrOnTheTitle) {
  rider_in(0, RIDER_ROBOT);
  run_options.record_video = 1;
  pass();
  EXPECT_EQ(fake.count("video_frame_write"), 1);
  main_loop.paused = 1;
  pass();
  // The log is not cleared here, so a count still at 1 means the paused pass wrote no frame.
  EXPECT_EQ(fake.count("video_frame_write"), 1);
  main_loop.paused = 0;
  track.folder_name = nullptr;
  pass();
  EXPECT_EQ(fake.count("video_frame_write"), 1);
  // One splash over all three passes: the two with a track loaded drew none.
  EXPECT_EQ(fake.count("splash_draw"), 1);
}

TEST_F(FramePassTest, HudLinesStayTwoSecondsThenGoOneEveryFive) {
  rider_in(0, RIDER_ROBOT);
  message_lines = 5;
  for (int i = 0; i < 3; i++) console_print("a message");
  EXPECT_EQ(console_ring.shown, 3);
  // Entry i is the count after (i + 1) / 10 seconds, so entry 18 is 1.9 s and entry 21 is 2.2 s.
  // The checks after each limit leave a few tenths of slack.
  std::vector<int> shown_at;  // the count after each tenth of a second
  for (int i = 0; i < 130; i++) {
    pass(0.1);
    shown_at.push_back(console_ring.shown);
  }
  EXPECT_EQ(shown_at[18], 3);   // 1.9 s
  EXPECT_EQ(shown_at[21], 2);   // past 2 s
  EXPECT_EQ(shown_at[69], 2);   // 7.0 s
  EXPECT_EQ(shown_at[72], 1);   // past 7 s
  EXPECT_EQ(shown_at[122], 0);  // past 12 s
  // Never on the title screen.
  console_print("on the title");
  track.folder_name = nullptr;
  // Ten seconds, far past the two after which a line goes while a track is loaded.
  for (int i = 0; i < 100; i++) pass(0.1);
  EXPECT_EQ(console_ring.shown, 1);
  console_clear();
}

// The arguments of one race_restart call. The fields keep the hook's parameter order, because the
// recorder fills them by position; the line-up is copied out of the pointer it gets.
struct Restart {
  std::vector<int> lineup;
  int play_demo, record_demo, duration, laps, skill;
};
std::vector<Restart> restarts;

TEST_F(FramePassTest, WarpRestartsAFinishedRaceWithTheLineupRotated) {
  rider_in(0, RIDER_ROBOT);
  restarts.clear();
  loop_hooks.race_restart = [](const int* lineup, int play, int record, int duration, int laps, int skill) {
    restarts.push_back({std::vector<int>(lineup, lineup + RACE_SLOTS), play, record, duration, laps, skill});
    return 1;
  };
  frame_timing.warp = 1;
  // Each entry tells its old place: after the rotation by one, entry 159 stands first and entry 0
  // second.
  for (int i = 0; i < RACE_SLOTS; i++) app_state.lineup[i] = 1000 + i;
  minutes_slider.value = 2.5;
  // The fraction is cut off, not rounded: 3.7 gives 3 laps.
  laps_slider.value = 3.7;
  record_choice.selected = 1;
  skill_choice.selected = 2;
  // The track outlives the test, so its layout is put back at the end.
  LapLayout saved = track.lap_layout;
  track.lap_layout.first_count = 4;
  track.lap_layout.normal_count = 3;
  race_state.laps_to_complete = 3;
  race_state.class_count = 1;
  // The first lap takes 4 gates and each later one 3, so 7 gates complete lap 2, one short of the
  // 3 asked for. The 10 gates set below complete lap 3.
  race_state.class_table[0] = {0, 4 + 3, 0};  // lap 2
  pass();
  EXPECT_TRUE(restarts.empty());
  race_state.class_table[0].gates_passed = 4 + 2 * 3;  // lap 3
  pass();
  ASSERT_EQ(restarts.size(), 1u);
  const Restart& r = restarts[0];
  EXPECT_EQ(r.lineup[0], 1000 + 159);
  EXPECT_EQ(r.lineup[1], 1000);
  EXPECT_EQ(r.play_demo, 0);
  EXPECT_EQ(r.record_demo, 1);
  // 2.5 minutes at 128 ticks a second: 2.5 * 7680 = 19200 ticks.
  EXPECT_EQ(r.duration, static_cast<int>(2.5 * 7680));
  EXPECT_EQ(r.laps, 3);
  EXPECT_EQ(r.skill, 2);

  // Without timing gates, or with an empty classification, no lap counts.
  restarts.clear();
  // The leader still has 10 gates, so one lap would count as finished if the layout or the
  // classification allowed it.
  race_state.laps_to_complete = 1;
  track.lap_layout.first_count = 0;
  pass();
  track.lap_layout.first_count = 4;
  race_state.class_count = 0;
  pass();
  EXPECT_TRUE(restarts.empty());
  // A normal lap of no gates counts no lap past the first.
  race_state.class_count = 1;
  track.lap_layout.normal_count = 0;
  // Ten gates cover the first lap's 4, but with no gates in a normal lap the count stays at 1,
  // below the 2 needed.
  race_state.laps_to_complete = 2;
  pass();
  EXPECT_TRUE(restarts.empty());
  // Out of reach, so that a later pass with warp on does not take the race for finished.
  race_state.laps_to_complete = 1000000;
  race_state.class_count = 0;
  track.lap_layout = saved;
}

}  // namespace
