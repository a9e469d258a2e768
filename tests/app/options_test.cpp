/*
 * Feeds made-up command lines to command_line_read and checks the global records it fills, its
 * result and its exact text on stderr. command_line_try does the shared work: it resets the
 * records, builds an argv from the words and captures the error output. Accepted lines give -1 and
 * are followed by a check of the records; refused ones give 1 and one message. Because the records
 * are global and keep pointers into the words, the order of reset, read and check matters, and the
 * fixture resets the records again after each test.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assets/model_draw.h"
#include "assets/textures.h"
#include "core/app_state.h"
#include "core/detail.h"
#include "core/main_loop.h"
#include "physics/world.h"
#include "support/app_fixture.h"
#include "terrain/pixel_spans.h"
#include "terrain/terrain.h"
#include "ui/settings.h"

namespace {

// What one reading gave: -1 means carry on with the start, 1 means end with an error.
struct Outcome {
  int result;
  std::string error;
};

// Keeps the words alive: the options keep pointers into them.
std::vector<std::string> kept_words;

// The reset comes first, so a case sees none of the settings of the case before it. The words then
// replace kept_words, which ends the life of the previous call's strings; a pointer option must
// therefore be checked before the next call.
Outcome command_line_try(std::vector<std::string> words) {
  app_records_reset();
  words.insert(words.begin(), "velmora");
  kept_words = words;
  std::vector<char*> argv;
  // The pointers go straight into the kept strings, so kept_words must not change between here and
  // the check. The closing null is not counted in the argument count passed below.
  for (std::string& w : kept_words) argv.push_back(w.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStderr();
  int result = command_line_read(static_cast<int>(kept_words.size()), argv.data());
  // Braced initialisers are evaluated left to right, and fetching the text also ends the capture,
  // so every call leaves stderr as it found it.
  return {result, testing::internal::GetCapturedStderr()};
}

// Building a std::string from a null pointer is undefined, so an unset option is turned into a
// text that can be compared and printed.
std::string text(const char* s) { return s ? s : "(none)"; }

// Without this reset the last case's settings, and its pointers into kept_words, would carry over
// into later tests of the same process.
struct CommandLineTest : testing::Test {
  void TearDown() override { app_records_reset(); }
};

// Every option, in its value forms (the next word, "=", the last word with
// no value), with what it sets.
TEST_F(CommandLineTest, EveryOptionReachesItsReader) {
  using Check = std::function<void()>;
  // The check is a function rather than a list of values because the globals must be read after
  // the command line has been, not while the table is being built.
  struct Case {
    std::vector<std::string> words;
    Check check;
  } cases[] = {
      {{"--fugly"}, [] { EXPECT_EQ(detail_params.flat_shading, 1); }},
      {{"--nosound"}, [] { EXPECT_EQ(run_options.no_sound, 1); }},
      {{"--novertexarrays"},
       [] {
         // One option has to reach two separate records, the ground's and the models', so both are
         // checked.
         EXPECT_EQ(ground_detail.no_vertex_arrays, 1);
         EXPECT_EQ(model_draw_settings.vertex_arrays_off, 1);
       }},
      {{"--learn"}, [] { EXPECT_EQ(app_state.line_learning, 1); }},
      {{"--learn", "--nolearn"}, [] { EXPECT_EQ(app_state.line_learning, 0); }},
      {{"--debug"}, [] { EXPECT_EQ(detail_params.debug_level, 1); }},
      {{"--super-debug"}, [] { EXPECT_EQ(detail_params.debug_level, 2); }},
      {{"--super-debug", "--debug"}, [] { EXPECT_EQ(detail_params.debug_level, 1); }},
      {{"--practice"}, [] { EXPECT_EQ(detail_params.robot_practice, 1); }},
      {{"--warp"}, [] { EXPECT_EQ(frame_timing.warp, 1); }},
      {{"--texture-detail=7"},
       [] {
         // Seven is above the top level and is brought down to 4, and the ground's level follows
         // the textures'. Out-of-range numbers are clamped, not refused.
         EXPECT_EQ(texture_settings.detail, 4);
         EXPECT_EQ(ground_detail.first_window_level, 4);
       }},
      {{"--texture-detail", "7"},
       [] {
         // The value as a word of its own must give the same as the form with the equals sign.
         EXPECT_EQ(texture_settings.detail, 4);
         EXPECT_EQ(ground_detail.first_window_level, 4);
       }},
      {{"--texture-detail", "-1"},
       [] {
         // A value may begin with a dash: -1 is taken as the number, not as another option, and is
         // raised to 0. The two rows after this one use twenty-digit numbers, too large for a
         // 64-bit integer, which must still land on 4 and 0 and not wrap round.
         EXPECT_EQ(texture_settings.detail, 0);
         EXPECT_EQ(ground_detail.first_window_level, 0);
       }},
      {{"--texture-detail", "99999999999999999999"}, [] { EXPECT_EQ(texture_settings.detail, 4); }},
      {{"--texture-detail", "-99999999999999999999"}, [] { EXPECT_EQ(texture_settings.detail, 0); }},
      {{"--ground-texture-detail", "3"},
       [] {
         // The narrower option moves the ground's level alone; the textures keep their 0. With
         // --texture-detail both would have become 3.
         EXPECT_EQ(ground_detail.first_window_level, 3);
         EXPECT_EQ(texture_settings.detail, 0);
       }},
      {{"--roostfrequency", "2000"}, [] { EXPECT_EQ(physics_world.roost_frequency, 1000); }},
      {{"--roostfrequency=250x"}, [] { EXPECT_EQ(physics_world.roost_frequency, 250); }},
      {{"--erode", "150"}, [] { EXPECT_FLOAT_EQ(physics_world.erosion, 100); }},
      {{"--erode", "12.5"}, [] { EXPECT_FLOAT_EQ(physics_world.erosion, 12.5f); }},
      {{"--detail", "0.004"}, [] { EXPECT_FLOAT_EQ(ground_detail.detail, 0.004f); }},
      {{"--detail=1e-30"}, [] { EXPECT_FLOAT_EQ(ground_detail.detail, 1e-30f); }},
      {{"--max-detail-distance", "90"}, [] { EXPECT_FLOAT_EQ(detail_params.max_detail_distance, 90); }},
      {{"--lod-scale", "0"}, [] { EXPECT_FLOAT_EQ(model_draw_settings.lod_scale, 0.000001f); }},
      {{"--lod-scale", "1e9"}, [] { EXPECT_FLOAT_EQ(model_draw_settings.lod_scale, 1000000); }},
      {{"--lod-bias", "-4"}, [] { EXPECT_FLOAT_EQ(model_draw_settings.lod_bias, -4); }},
      {{"--lock-fps", "30"}, [] { EXPECT_FLOAT_EQ(frame_timing.lock_fps, 30); }},
      {{"--lock-fps", "1"}, [] { EXPECT_FLOAT_EQ(frame_timing.lock_fps, 1); }},
      {{"--lock-fps", "1000"}, [] { EXPECT_FLOAT_EQ(frame_timing.lock_fps, 1000); }},
      {{"--lock-fps", "29.97"}, [] { EXPECT_FLOAT_EQ(frame_timing.lock_fps, 29.97f); }},
      {{"--lock-fps", "30", "--lock-fps", "0"}, [] { EXPECT_FLOAT_EQ(frame_timing.lock_fps, 0); }},
      {{"--lock-fps", "-5"}, [] { EXPECT_LE(frame_timing.lock_fps, 0); }},
      {{"--fake-lag", "250"}, [] { EXPECT_FLOAT_EQ(net_options.fake_lag, 0.25f); }},
      {{"--fake-lag", "5000"}, [] { EXPECT_FLOAT_EQ(net_options.fake_lag, 1); }},
      {{"--fake-loss", "150"}, [] { EXPECT_EQ(net_options.fake_loss, 100); }},
      {{"--record-audio", "out.raw"}, [] { EXPECT_EQ(text(run_options.record_audio_path), "out.raw"); }},
      {{"--record-audio"}, [] { EXPECT_EQ(run_options.record_audio_path, nullptr); }},
      {{"--record-video"}, [] { EXPECT_EQ(run_options.record_video, 1); }},
      {{"--rotate-lineup", "3"}, [] { EXPECT_EQ(run_options.lineup_rotation, 3); }},
      {{"--rotate-lineup", "x"}, [] { EXPECT_EQ(run_options.lineup_rotation, 0); }},
      {{"--rotate-lineup"}, [] { EXPECT_EQ(run_options.lineup_rotation, 0); }},
      {{"--editor"}, [] { EXPECT_EQ(app_state.editor_enabled, 1); }},
      {{"--hidden-pause"}, [] { EXPECT_EQ(main_loop.show_pause_line, 0); }},
      {{"--hidden-hud"}, [] { EXPECT_EQ(main_loop.show_hud, 0); }},
      {{"--width", "800", "--height=600"},
       [] {
         // Both value forms work in one command line. In the two rows that follow, a width that is
         // no number gives 640 and a height with no value gives 480, with no error in either case.
         EXPECT_EQ(xres, 800);
         EXPECT_EQ(yres, 600);
       }},
      {{"--width", "wide"}, [] { EXPECT_EQ(xres, 640); }},
      {{"--height"}, [] { EXPECT_EQ(yres, 480); }},
      {{"--depth", "32", "--zdepth=24"},
       [] {
         // Unlike the options that answer with a Bad arg message, these take a fallback: the rows
         // below expect 0 for a depth that is no number and 16 for a zdepth without a value.
         EXPECT_EQ(run_options.colour_depth, 32);
         EXPECT_EQ(run_options.depth_bits, 24);
       }},
      {{"--depth", "deep"}, [] { EXPECT_EQ(run_options.colour_depth, 0); }},
      {{"--zdepth"}, [] { EXPECT_EQ(run_options.depth_bits, 16); }},
      {{"--draw-fps", "1", "--draw-time=2", "--draw-ping", "0", "--draw-render-stats", "5"},
       [] {
         // The numbers are stored as given, including the 0 that turns ping off and the 5; in the
         // next row the bare option counts as 1.
         EXPECT_EQ(draw_fps, 1);
         EXPECT_EQ(draw_time, 2);
         EXPECT_EQ(draw_ping, 0);
         EXPECT_EQ(run_options.show_render_stats, 5);
       }},
      {{"--draw-ping"}, [] { EXPECT_EQ(draw_ping, 1); }},
      {{"--accurate-skip"}, [] { EXPECT_EQ(run_options.accurate_skip, 1); }},
      {{"--track", "a", "--track", "b"}, [] { EXPECT_EQ(text(app_state.requested_track), "b"); }},
      {{"--track", "a", "--track"}, [] { EXPECT_EQ(app_state.requested_track, nullptr); }},
      {{"--connect", "velmora:host:1234"}, [] { EXPECT_EQ(text(net_options.server_address), "host:1234"); }},
      {{"--connect=host"}, [] { EXPECT_EQ(text(net_options.server_address), "host"); }},
      {{"--connect"}, [] { EXPECT_EQ(net_options.server_address, nullptr); }},
      {{"--password", "secret"}, [] { EXPECT_EQ(text(net_options.password), "secret"); }},
      {{"--password"}, [] { EXPECT_EQ(net_options.password, nullptr); }},
      {{"--chase-center", "1,2,3"},
       [] {
         // Checking the first and the third number shows that the whole list was read and landed
         // in order.
         EXPECT_FLOAT_EQ(run_options.chase_center[0], 1);
         EXPECT_FLOAT_EQ(run_options.chase_center[2], 3);
       }},
      {{"--glfinish"}, [] { EXPECT_EQ(main_loop.gl_finish, 1); }},
      {{"--print-orientation"}, [] { EXPECT_EQ(run_options.print_orientation, 1); }},
      {{"race.vldemo"}, [] { EXPECT_EQ(text(app_state.demo_path), "race.vldemo"); }},
      {{"--", "-x"}, [] { EXPECT_EQ(text(app_state.demo_path), "-x"); }},
      {{"--", "--debug"},
       [] {
         // After a bare double dash the next word is a file name even if it is spelled like an
         // option, so the debug level must stay 0.
         EXPECT_EQ(text(app_state.demo_path), "--debug");
         EXPECT_EQ(detail_params.debug_level, 0);
       }},
      {{"--debug", "--"}, [] { EXPECT_EQ(detail_params.debug_level, 1); }},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& w : c.words) label += w + " ";
    SCOPED_TRACE(label);
    Outcome run = command_line_try(c.words);
    // A clamped or defaulted value is not an error: the result is still -1 and nothing may be
    // printed.
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.error, "");
    c.check();
  }
}

// Values that can't be used are refused here, while the table above shows which are clamped. NaN
// and infinity are refused, and --lock-fps takes 1 to 1000 or no lock, so 0.5 and 1000.5 fail
// though 1, 1000 and 0 pass. The row with percent signs makes sure that the word is printed as it
// stands and not used as a format.
TEST_F(CommandLineTest, ErrorsEndWithTheirTextAndOne) {
  struct Case {
    std::vector<std::string> words;
    const char* error;
  } cases[] = {
      {{"--texture-detail", "x"}, "Bad arg for --texture-detail\n"},
      {{"--texture-detail"}, "Bad arg for --texture-detail\n"},
      {{"--ground-texture-detail=x"}, "Bad arg for --ground-texture-detail\n"},
      {{"--roostfrequency", ""}, "Bad arg for --roostfrequency\n"},
      {{"--erode", "nan"}, "Bad arg for --erode\n"},
      {{"--detail", "inf"}, "Bad arg for --detail\n"},
      {{"--detail", "0"}, "Bad arg for --detail\n"},
      {{"--detail", "-0"}, "Bad arg for --detail\n"},
      {{"--detail", "-3"}, "Bad arg for --detail\n"},
      {{"--detail", "nan"}, "Bad arg for --detail\n"},
      {{"--detail", "1e-50"}, "Bad arg for --detail\n"},  // no float: it reads as 0
      {{"--detail"}, "Bad arg for --detail\n"},
      {{"--max-detail-distance", "-infinity"}, "Bad arg for --max-detail-distance\n"},
      {{"--lod-scale", "NAN"}, "Bad arg for --lod-scale\n"},
      {{"--lod-bias", "x"}, "Bad arg for --lod-bias\n"},
      {{"--lock-fps", "1e99"}, "Bad arg for --lock-fps\n"},
      {{"--lock-fps", "1000000000"}, "Bad arg for --lock-fps\n"},
      {{"--lock-fps", "1000.5"}, "Bad arg for --lock-fps\n"},
      {{"--lock-fps", "0.5"}, "Bad arg for --lock-fps\n"},
      {{"--lock-fps=nan"}, "Bad arg for --lock-fps\n"},
      {{"--fake-lag", "nan"}, "Bad arg for --fake-lag\n"},
      {{"--fake-loss", "lots"}, "Bad arg for --fake-loss\n"},
      {{"--chase-center", "1,2"}, "Bad arg for --chase-center\n"},
      {{"--chase-center", "1,nan,2"}, "Bad arg for --chase-center\n"},
      {{"--chase-center"}, "Bad arg for --chase-center\n"},
      {{"-x"}, "bad option '-x'\n"},
      {{"-x", "--"}, "bad option '-x'\n"},
      {{"--widthx=3"}, "bad option '--widthx=3'\n"},
      {{"--Debug"}, "bad option '--Debug'\n"},
      {{"--%s%n"}, "bad option '--%s%n'\n"},
      {{"a.vldemo", "b.vldemo"}, "Too many files!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    Outcome run = command_line_try(c.words);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.error, c.error);
  }
}

// The message goes to stderr although the result stays -1, and --debug behind it still takes
// effect.
TEST_F(CommandLineTest, BikesSaysSoAndGoesOn) {
  Outcome run = command_line_try({"--bikes", "9", "--debug"});
  EXPECT_EQ(run.result, -1);
  EXPECT_EQ(run.error, "--bikes doesn't do anything anymore\n");
  EXPECT_EQ(detail_params.debug_level, 1);
  // With its value missing the option gives the same message, not a Bad arg one.
  run = command_line_try({"--bikes"});
  EXPECT_EQ(run.error, "--bikes doesn't do anything anymore\n");
}

// The flag is set to 1 first, so the 0 can only come from the option. The argv is built by hand
// because command_line_try would reset the records between the two steps.
TEST_F(CommandLineTest, NoMmxClearsTheFlag) {
  mmx_enabled = 1;
  std::vector<std::string> words = {"velmora", "--nommx"};
  std::vector<char*> argv = {words[0].data(), words[1].data(), nullptr};
  EXPECT_EQ(command_line_read(2, argv.data()), -1);
  EXPECT_EQ(mmx_enabled, 0);
}

}  // namespace
