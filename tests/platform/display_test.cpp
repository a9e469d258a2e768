/*
 * Tests how the display mode list is built and how a mode is chosen for a wanted size, without
 * touching a real screen. The builder draws on a source made of two callbacks and a context
 * pointer, here a fake screen holding plain data, and its list and log lines are both compared.
 * The choice is tested apart, on fixed lists. In both, a width of zero ends a list.
 */
#include "platform/display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "platform/log.h"
#include "support/testing.h"

namespace {

// Serves as the context of both callbacks, and must outlive the build that uses it.
struct FakeScreen {
  std::vector<ZentDisplayModeInfo> modes;
  bool desktop_known;
  ZentDisplayModeInfo desktop;
};

// Returning 0 for an index past the last mode is what tells the builder to stop.
int fake_mode_get(void* context, int index, ZentDisplayModeInfo* mode) {
  FakeScreen* screen = static_cast<FakeScreen*>(context);
  if (index < 0 || index >= static_cast<int>(screen->modes.size())) return 0;
  *mode = screen->modes[index];
  return 1;
}

int fake_desktop_get(void* context, ZentDisplayModeInfo* mode) {
  FakeScreen* screen = static_cast<FakeScreen*>(context);
  if (!screen->desktop_known) return 0;
  *mode = screen->desktop;
  return 1;
}

// Removes the time stamps, which differ from run to run: "[0:00:01.25] Found" becomes "Found".
std::string strip_prefixes(const std::string& text) {
  return std::regex_replace(text, std::regex(R"(\[\d+:\d\d:\d\d\.\d\d\] )"), "");
}

std::vector<std::vector<int>> as_list(const ZentDisplayMode* modes) {
  std::vector<std::vector<int>> out;
  for (; modes->width; modes++) out.push_back({modes->width, modes->height, modes->bits_per_pixel});
  return out;
}

struct DisplayModes : ::testing::Test {
  TempFolder folder;
  std::string log_path = folder.file("log.txt");
  EnvGuard logfile{"ZENT_LOGFILE", log_path.c_str()};
  void SetUp() override { zent_log_reset_for_test(); }
  void TearDown() override { zent_log_reset_for_test(); }
  // Drops everything through the banner line, whose 10 characters include the line break. Without
  // a banner the whole text is kept, so a comparison fails visibly.
  std::string log_text() {
    zent_log_close();
    std::string text = strip_prefixes(file_read_all(log_path));
    size_t start = text.find("ZENT 0.31\n");
    return start == std::string::npos ? text : text.substr(start + 10);
  }
};

// Size and depth make a mode distinct, the refresh rate does not: 1280x720x24 at 60 is dropped
// because the desktop already supplied it at 50, while 1280x720x15 stays. Repeats are dropped
// without a log line, but a refused depth is logged as ignored.
TEST_F(DisplayModes, ListHasTheDesktopFirstAndEachAcceptedModeOnce) {
  FakeScreen screen = {{{1024, 768, 32, 60},
                        {1024, 768, 32, 75},  // another refresh rate: listed once
                        {800, 600, 16, 60},
                        {640, 480, 8, 60},
                        {640, 480, 4, 60},   // depth not accepted
                        {1280, 720, 24, 60},
                        {1280, 720, 15, 60}},
                       true,
                       {1280, 720, 24, 50}};
  ZentDisplaySource source = {fake_mode_get, fake_desktop_get, &screen};
  ZentDisplayMode* modes = zent_display_modes_build(&source);
  ASSERT_NE(modes, nullptr);
  std::vector<std::vector<int>> expected = {
      {1280, 720, 24}, {1024, 768, 32}, {800, 600, 16}, {640, 480, 8}, {1280, 720, 15}};
  EXPECT_EQ(as_list(modes), expected);
  EXPECT_EQ(modes[expected.size()].height, 0);
  EXPECT_EQ(modes[expected.size()].bits_per_pixel, 0);
  // The list is one heap block that the caller frees.
  free(modes);
  EXPECT_EQ(log_text(),
            "Registry mode is 1280x720x24@50hz\n"
            "Found mode 1024x768x32@60hz\n"
            "Found mode 800x600x16@60hz\n"
            "Found mode 640x480x8@60hz\n"
            "Found mode 640x480x4@60hz (ignored)\n"
            "Found mode 1280x720x15@60hz\n");
}

// The desktop has to pass the same depth check as other modes. If it is refused or can't be read,
// the list simply starts with the first accepted mode; only the refused one leaves a log line.
TEST_F(DisplayModes, DesktopOfAnOddDepthOrUnreadableIsLeftOut) {
  struct Case {
    const char* name;
    bool desktop_known;
    ZentDisplayModeInfo desktop;
    const char* log;
  };
  const Case cases[] = {
      {"odd depth", true, {1920, 1080, 30, 60},
       "Registry mode is 1920x1080x30@60hz (ignored)\nFound mode 800x600x32@60hz\n"},
      {"unreadable", false, {}, "Found mode 800x600x32@60hz\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts the log afresh, so each case sees only its own lines.
    zent_log_reset_for_test();
    FakeScreen screen = {{{800, 600, 32, 60}}, c.desktop_known, c.desktop};
    ZentDisplaySource source = {fake_mode_get, fake_desktop_get, &screen};
    ZentDisplayMode* modes = zent_display_modes_build(&source);
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(as_list(modes), (std::vector<std::vector<int>>{{800, 600, 32}}));
    free(modes);
    EXPECT_EQ(log_text(), c.log);
  }
}

// Having no modes is not a failure: the result is a list with only its end marker, still to be
// freed.
TEST_F(DisplayModes, ScreenWithoutModesGivesAnEmptyList) {
  FakeScreen screen = {{}, false, {}};
  ZentDisplaySource source = {fake_mode_get, fake_desktop_get, &screen};
  ZentDisplayMode* modes = zent_display_modes_build(&source);
  ASSERT_NE(modes, nullptr);
  EXPECT_EQ(modes[0].width, 0);
  free(modes);
}

// The excess is the extra width plus the extra height, counted only for modes large enough both
// ways. For 1200x700, 1024x768 is too narrow, so 1280x720 wins with 80 + 20 = 100.
TEST(DisplayModeChoice, SmallestExcessAtLeastAsLargeElseTheDesktop) {
  const ZentDisplayMode modes[] = {{800, 600, 32}, {1024, 768, 32}, {1280, 720, 32}, {0, 0, 0}};
  // For a wish of 900x700 both modes exceed by 300: 200 + 100 and 100 + 200.
  const ZentDisplayMode tie[] = {{1100, 800, 16}, {1000, 900, 16}, {0, 0, 0}};
  struct Case {
    const char* name;
    const ZentDisplayMode* modes;
    int width, height;
    int chosen_width, chosen_height;
  };
  const Case cases[] = {
      {"between modes", modes, 1000, 700, 1024, 768},  // excess 92 against 300
      {"exact", modes, 800, 600, 800, 600},
      {"wide wish", modes, 1200, 700, 1280, 720},
      {"larger than any", modes, 1600, 1200, 1920, 1080},
      {"zero width is the desktop", modes, 0, 600, 1920, 1080},
      {"zero size is the desktop", modes, 0, 0, 1920, 1080},
      {"no list", nullptr, 800, 600, 1920, 1080},
      {"equal excess: the earlier", tie, 900, 700, 1100, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from values no mode has, so an output left unset would fail.
    int width = -1, height = -1;
    // The desktop size is in neither list, so getting it back proves the fallback was taken.
    zent_display_mode_choose(c.modes, c.width, c.height, 1920, 1080, &width, &height);
    EXPECT_EQ(width, c.chosen_width);
    EXPECT_EQ(height, c.chosen_height);
  }
}

}  // namespace
