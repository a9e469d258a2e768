#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_loop.h"
#include "terrain/pixel_spans.h"
#include "terrain/terrain.h"
#include "ui/settings.h"

namespace {

struct Outcome {
  int result;
  int debug_level;
  int xres;
  int yres;
  int colour_depth;
  int depth_bits;
  int no_sound;
  std::string demo;
  std::string error;
};

Outcome command_line_try(std::vector<std::string> words) {
  words.insert(words.begin(), "velmora");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  main_loop.debug_level = 0;
  xres = 640;
  yres = 480;
  CommandLine line = {16, 16, 0, nullptr};
  testing::internal::CaptureStderr();
  int result = command_line_read(static_cast<int>(words.size()), argv.data(), &line);
  std::string error = testing::internal::GetCapturedStderr();
  Outcome outcome = {result, main_loop.debug_level, xres, yres, line.colour_depth, line.depth_bits,
                     line.no_sound, line.demo_path ? line.demo_path : "", error};
  main_loop.debug_level = 0;
  xres = 640;
  yres = 480;
  return outcome;
}

TEST(CommandLineTest, OptionsValuesAndPositionalWords) {
  struct Case {
    std::vector<std::string> words;
    Outcome expected;
  } cases[] = {
      {{}, {-1, 0, 640, 480, 16, 16, 0, "", ""}},
      {{"--debug"}, {-1, 1, 640, 480, 16, 16, 0, "", ""}},
      {{"--super-debug", "--debug"}, {-1, 1, 640, 480, 16, 16, 0, "", ""}},
      {{"--width", "800", "--height=600"}, {-1, 0, 800, 600, 16, 16, 0, "", ""}},
      {{"--width", "wide"}, {-1, 0, 640, 480, 16, 16, 0, "", ""}},
      {{"--width"}, {-1, 0, 640, 480, 16, 16, 0, "", ""}},
      {{"--depth=32", "--zdepth", "24", "--nosound"}, {-1, 0, 640, 480, 32, 24, 1, "", ""}},
      {{"--depth", "deep"}, {-1, 0, 640, 480, 0, 16, 0, "", ""}},
      {{"--zdepth"}, {-1, 0, 640, 480, 16, 16, 0, "", ""}},
      {{"race.vldemo"}, {-1, 0, 640, 480, 16, 16, 0, "race.vldemo", ""}},
      {{"a.vldemo", "b.vldemo"}, {1, 0, 640, 480, 16, 16, 0, "a.vldemo", "Too many files!\n"}},
      {{"-x"}, {1, 0, 640, 480, 16, 16, 0, "", "bad option '-x'\n"}},
      {{"--widthx=3"}, {1, 0, 640, 480, 16, 16, 0, "", "bad option '--widthx=3'\n"}},
      {{"--Debug"}, {1, 0, 640, 480, 16, 16, 0, "", "bad option '--Debug'\n"}},
      {{"--", "-x"}, {-1, 0, 640, 480, 16, 16, 0, "-x", ""}},
      {{"--", "--debug"}, {-1, 0, 640, 480, 16, 16, 0, "--debug", ""}},
      {{"--debug", "--"}, {-1, 1, 640, 480, 16, 16, 0, "", ""}},
      {{"--%s%n"}, {1, 0, 640, 480, 16, 16, 0, "", "bad option '--%s%n'\n"}},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& w : c.words) label += w + " ";
    Outcome got = command_line_try(c.words);
    const Outcome& want = c.expected;
    EXPECT_EQ(got.result, want.result) << label;
    EXPECT_EQ(got.debug_level, want.debug_level) << label;
    EXPECT_EQ(got.xres, want.xres) << label;
    EXPECT_EQ(got.yres, want.yres) << label;
    EXPECT_EQ(got.colour_depth, want.colour_depth) << label;
    EXPECT_EQ(got.depth_bits, want.depth_bits) << label;
    EXPECT_EQ(got.no_sound, want.no_sound) << label;
    EXPECT_EQ(got.demo, want.demo) << label;
    EXPECT_EQ(got.error, want.error) << label;
  }
}

// The drawing switches reach the ground: "--nommx" clears the fast pixel
// spans the processor check set, "--novertexarrays" the ground fan arrays.
TEST(CommandLineTest, DrawingSwitchesReachTheGround) {
  int saved_mmx = mmx_enabled;
  GroundDetail saved = ground_detail;
  mmx_enabled = 1;
  ground_detail.no_vertex_arrays = 0;
  Outcome plain = command_line_try({"--debug"});
  EXPECT_EQ(mmx_enabled, 1);
  EXPECT_EQ(ground_detail.no_vertex_arrays, 0);
  Outcome both = command_line_try({"--nommx", "--novertexarrays"});
  EXPECT_EQ(both.result, -1);
  EXPECT_EQ(mmx_enabled, 0);
  EXPECT_EQ(ground_detail.no_vertex_arrays, 1);
  EXPECT_EQ(plain.result, -1);
  mmx_enabled = saved_mmx;
  ground_detail = saved;
}

}  // namespace
