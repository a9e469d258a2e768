/*
 * Checks the start and the end of the game's run on the fake loop, with recorders in place of the
 * hooks. For the start, a recorded race restart shows which race, if any, the start-up asks for,
 * and window sizes are fitted to given display spans. For the end, each hook adds its name to a
 * shared list, along with which physics objects still exist, so the list proves the order of
 * release. The lists are global and are cleared in each SetUp.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "core/app_state.h"
#include "core/race_state.h"
#include "loop_fixture.h"
#include "physics/world.h"
#include "platform/log.h"
#include "race/race_restart.h"
#include "support/physics_harness.h"
#include "support/temp_home.h"
#include "support/testing.h"
#include "ui/menu_state.h"
#include "ui/settings.h"

namespace {

// One call of the restart hook, with the lineup boiled down to two flags.
struct Restart {
  int robot_in_slot_0, others_empty, play_demo, record_demo, duration, laps, skill;
};
std::vector<Restart> restarts;

struct StartupTest : LoopFixture {
  void SetUp() override {
    LoopFixture::SetUp();
    restarts.clear();
    loop_hooks.race_restart = [](const int* lineup, int play, int record, int duration, int laps, int skill) {
      // Starts at 1 and is cleared by the first occupied slot after slot 0, so it stays 1 only if
      // all the others are empty.
      int empty = 1;
      for (int i = 1; i < RACE_SLOTS; i++) empty &= lineup[i] == LINEUP_EMPTY;
      restarts.push_back({lineup[0] == LINEUP_ROBOT, empty, play, record, duration, laps, skill});
      return 1;
    };
  }
};

TEST_F(StartupTest, TheFirstRaceWithATrackIsOneRobotForAThousandLaps) {
  skill_choice.selected = 1;
  app_state.requested_track = "quarnridge";
  // The lineup has to be laid out before the race is started from it; both calls read the
  // requested track set above.
  lineup_start();
  first_race_start();
  ASSERT_EQ(restarts.size(), 1u);
  const Restart& r = restarts[0];
  EXPECT_EQ(r.robot_in_slot_0, 1);
  EXPECT_EQ(r.others_empty, 1);
  EXPECT_EQ(r.play_demo, 0);
  EXPECT_EQ(r.record_demo, 0);
  EXPECT_EQ(r.duration, 0);
  EXPECT_EQ(r.laps, 1000);
  EXPECT_EQ(r.skill, 1);
  // The request is used up by the start, which is why it is set again before the demo case.
  EXPECT_EQ(app_state.requested_track, nullptr);
  // Every slot is empty and replayed; no classification.
  EXPECT_EQ(race_state.kinds[7], RIDER_REPLAYED);
  EXPECT_EQ(race_state.class_count, 0);

  // A demo to play: no robot, playback on.
  app_state.demo_path = "demos/a.vldemo";
  app_state.requested_track = "quarnridge";
  lineup_start();
  first_race_start();
  ASSERT_EQ(restarts.size(), 2u);
  EXPECT_EQ(restarts[1].robot_in_slot_0, 0);
  EXPECT_EQ(restarts[1].play_demo, 1);

  // No track asked for: no race, the title screen.
  app_state.demo_path = nullptr;
  lineup_start();
  first_race_start();
  // The count is still 2, so the third start asked for no race.
  EXPECT_EQ(restarts.size(), 2u);
}

// Without "--connect" the main menu opens; with it (the server names the
// track) no race is built and no menu opens.
TEST_F(StartupTest, TheLoopStartsWithTheMenuUnlessConnecting) {
  app_state.requested_track = "quarnridge";
  xres = 900;
  loop_start();
  EXPECT_EQ(menu_state.id, MENU_MAIN);
  EXPECT_EQ(restarts.size(), 1u);
  // The view takes its width from the setting, here 900.
  EXPECT_EQ(app_state.view_width, 900);
  EXPECT_EQ(main_loop.view, VIEW_BIKE);

  net_options.server_address = "host";
  app_state.requested_track = nullptr;  // cleared by the start-up once the address is known
  loop_start();
  EXPECT_EQ(menu_state.id, MENU_NONE);
  // Still the one restart from the first start: connecting added none.
  EXPECT_EQ(restarts.size(), 1u);
}

// A settings file's window size that no screen can show falls back, each
// direction on its own, and one log line names the settings.
TEST_F(StartupTest, AWindowSizeTheScreensCannotShowFallsBack) {
  TempFolder temp;
  std::string log_path = temp.path + "log.txt";
  EnvGuard logfile{"ZENT_LOGFILE", log_path.c_str()};
  // Too large a size falls back to the display's span and a negative one to the default. For
  // 2147483647x600 on 3840x1080 only the width changes, to 3840; for 800x-5 only the height, to
  // 480. The lowest int is written as a subtraction because 2147483648 doesn't fit an int.
  struct Case {
    int xres, yres, span_width, span_height, width, height;
    const char* line;  // null: no line
  } cases[] = {
      {800, 600, 1024, 768, 800, 600, nullptr},
      {1024, 768, 1024, 768, 1024, 768, nullptr},
      {0, 0, 1024, 768, 0, 0, nullptr},  // the desktop's size, which the window takes
      {100000, 100000, 1024, 768, 1024, 768,
       "] Window size 100000x100000 (settings xres, yres) can't be shown on this display: using 1024x768\n"},
      {2147483647, 600, 3840, 1080, 3840, 600,
       "] Window size 2147483647x600 (settings xres, yres) can't be shown on this display: using 3840x600\n"},
      {800, -5, 1024, 768, 800, 480,
       "] Window size 800x-5 (settings xres, yres) can't be shown on this display: using 800x480\n"},
      {-2147483647 - 1, 2147483647, 640, 480, 640, 480,  // no display read: the default
       "] Window size -2147483648x2147483647 (settings xres, yres) can't be shown on this display: using 640x480\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.xres << "x" << c.yres);
    // Log and file start afresh for each case, otherwise a line from an earlier one would be found
    // again.
    zent_log_reset_for_test();
    std::remove(log_path.c_str());
    xres = c.xres;
    yres = c.yres;
    // The result is 1 when a size had to be changed, the same cases in which a line is logged.
    EXPECT_EQ(window_size_fit(c.span_width, c.span_height), c.line ? 1 : 0);
    EXPECT_EQ(xres, c.width);
    EXPECT_EQ(yres, c.height);
    zent_log_close();
    std::string log = file_read_all(log_path);
    if (c.line) {
      EXPECT_NE(log.find(c.line), std::string::npos) << log;
      // The first and the last match being the same place means that the text occurs once.
      EXPECT_EQ(log.find("Window size"), log.rfind("Window size")) << "one line";
    } else {
      EXPECT_EQ(log.find("Window size"), std::string::npos) << log;
    }
  }
  zent_log_reset_for_test();
}

std::vector<std::string> order;

struct ShutDownTest : LoopFixture {
  TempFolder temp;
  std::string log_path = temp.path + "log.txt";

  void SetUp() override {
    LoopFixture::SetUp();
    order.clear();
    // An open socket is what brings the disconnect step in; the last test clears this hook and
    // expects net_reset to come first.
    loop_hooks.net_socket_open = [] { return 1; };
    loop_hooks.net_disconnect = [] { order.push_back("disconnect"); };
    loop_hooks.net_reset = [] { order.push_back("net_reset"); };
    loop_hooks.series_record_result = [] { order.push_back("series_record_result"); };
    loop_hooks.robot_lines_release = [] {
      // Notes whether the contact group still exists at the moment of the call.
      order.push_back(physics_world.contacts ? "lines, group there" : "lines, group gone");
    };
    loop_hooks.race_free_all = [] {
      order.push_back(physics_world.contacts ? "race freed, group there" : "race freed, group gone");
      // The riders are really freed here, since the hook replaces the game's own release; the
      // world must still exist at this point, which the next line records.
      race_riders_free();
      if (physics_world.world) order.back() += ", world there";
    };
    loop_hooks.race_lists_free = [] { order.push_back(physics_world.world ? "lists, world there" : "lists"); };
    loop_hooks.camera_keys_free = [] { order.push_back("camera_keys_free"); };
    loop_hooks.sound_tables_free = [] { order.push_back("sound_tables_free"); };
    loop_hooks.udp_cleanup = [] {
      order.push_back("udp_cleanup");
      zent_log("after the close\n");  // a new log would start here
    };
  }
  void TearDown() override {
    zent_log_reset_for_test();
    LoopFixture::TearDown();
  }
};

TEST_F(ShutDownTest, EighteenStepsInOrder) {
  // Declared outside the block because the settings must be read while the temporary home exists
  // but are checked after it has gone.
  std::string config;
  {
    PhysicsHarness harness;  // first: it places its own data folders once
    TempHome home(true, log_path.c_str());
    zent_log_reset_for_test();
    harness.add_rider(0, "crf450(2013)", 60, 64);
    harness.add_rider(5, "crf450(2013)", 68, 64);
    race_state.class_count = 2;
    // An unusual width, so that finding it in the settings file shows it was written by this
    // shutdown.
    xres = 1234;
    EXPECT_EQ(app_shut_down(), 0);
    EXPECT_EQ(race_state.riders[0], nullptr);
    EXPECT_EQ(race_state.riders[5], nullptr);
    EXPECT_EQ(race_state.class_count, 0);
    EXPECT_EQ(physics_world.world, nullptr);
    config = home.read("config");
  }
  // The contact group goes between the robot lines and the riders, and the world after the riders
  // but before the lists, whose entry carries no mention of it.
  std::vector<std::string> expected = {"disconnect",      "net_reset",          "series_record_result",
                                       "lines, group there", "race freed, group gone, world there", "lists",
                                       "camera_keys_free", "sound_tables_free",  "udp_cleanup"};
  EXPECT_EQ(order, expected);
  std::string log = file_read_all(log_path);
  size_t deallocating = log.find("] Deallocating bikes\n");
  size_t finished = log.find("] Finished deallocating bikes\n");
  EXPECT_NE(deallocating, std::string::npos) << log;
  EXPECT_LT(deallocating, finished) << log;
  // The log closed before the socket layer went.
  EXPECT_EQ(log.find("after the close"), std::string::npos) << log;
  EXPECT_NE(config.find("xres=1234\n"), std::string::npos);
  // The one-second wait runs on the fake platform, so the test itself doesn't sleep.
  EXPECT_EQ(fake.slept_us, 1000000);
}

// From a first frame that never came: nothing of the world, the riders or
// the bindings exists; the settings are still written.
TEST_F(ShutDownTest, FromTheFirstFrameReleasesOnlyWhatExists) {
  TempHome home(true, log_path.c_str());
  zent_log_reset_for_test();
  loop_hooks.net_socket_open = nullptr;
  yres = 777;
  EXPECT_EQ(app_shut_down(), 0);
  EXPECT_NE(home.read("config").find("yres=777\n"), std::string::npos);
  // With no socket hook there is nothing to disconnect, so the list begins one step later.
  EXPECT_EQ(order.front(), "net_reset");
}

}  // namespace
