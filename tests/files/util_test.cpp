/*
 * Tests the shared helpers: console printing with its log and its ring of lines, heap_sort, the
 * random generator, string interning and alloc_or_die. The console, the log and main_loop are
 * state that outlives a test, so the tests set the environment first, then reset what they use,
 * and put changed values back where later tests could notice. The fatal cases run through
 * EXPECT_EXIT in a child process, so the exit does not end the test program; what the child did is
 * judged by its exit code, its error text and the log file it leaves.
 */
#include "files/util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "core/main_loop.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "support/testing.h"

// The fatal path must see a failed allocation, not a sanitizer report.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

// The log text after its two opening lines, with every time prefix removed.
std::string log_body(const std::string& path) {
  std::string text = file_read_all(path);
  size_t at = 0;
  // Each turn moves to just past the next newline, so two turns reach the third line.
  for (int line = 0; line < 2 && at != std::string::npos; line++) at = text.find('\n', at) + 1;
  // Times differ from run to run, so a prefix such as "[0:00:12.34] " has to go before the text
  // can be compared.
  return std::regex_replace(text.substr(at), std::regex("\\[[0-9]+:[0-9]{2}:[0-9]{2}\\.[0-9]{2}\\] "), "");
}

TEST(ConsolePrintTest, LogsOneLineAndKeepsTheFirst127Characters) {
  TempFolder folder;
  EnvGuard log_file("ZENT_LOGFILE", folder.file("log.txt").c_str());
  zent_log_reset_for_test();
  console_clear();
  std::string long_text(200, 'x');
  // Escapes other than colours (a window title, clearing the screen, a
  // cursor report) are blanked in the log and on the console alike.
  struct Case {
    const char* text;
    // Null stands for the whole long text and a newline. A missing newline is added, and text with
    // a colour gets a reset at its end: before an added newline, but after one the text brought
    // itself. "%s %d %n" comes out unchanged, as the text is not used as a format.
    const char* logged;
    const char* shown;  // null: the text as it stands
  } cases[] = {
      {"plain", "plain\n", nullptr},
      {"ends\n", "ends\n", nullptr},
      {"red \033[31mbike", "red \033[31mbike\033[0m\n", nullptr},
      {"\033[32mgreen\n", "\033[32mgreen\n\033[0m", nullptr},
      {"%s %d %n", "%s %d %n\n", nullptr},
      {"\033]0;PWNED\007\033[2J\033[1;31mhi\033[6n\033[", " ]0;PWNED\007 [2J\033[1;31mhi [6n [\033[0m\n",
       " ]0;PWNED\007 [2J\033[1;31mhi [6n ["},
      {long_text.c_str(), nullptr, nullptr},
  };
  std::string expected;
  for (const Case& c : cases) {
    console_print(c.text);
    expected += c.logged ? c.logged : long_text + "\n";
  }
  // The log is closed before log_body reads the file, so that no line is still on its way.
  zent_log_close();
  zent_log_reset_for_test();
  EXPECT_EQ(log_body(folder.file("log.txt")), expected);

  // The ring keeps a text's own newline but gets neither the added newline nor the colour reset
  // that the log has.
  for (int i = 0; i < 6; i++) EXPECT_STREQ(console_ring.lines[i], cases[i].shown ? cases[i].shown : cases[i].text);
  // The log has all 200 characters; a ring line stops at 127.
  EXPECT_EQ(std::string(console_ring.lines[6]), long_text.substr(0, 127));
  EXPECT_EQ(console_ring.next, 7);
}

TEST(ConsolePrintTest, RingWrapsAndShownStopsAtTheSetting) {
  EnvGuard log_file("ZENT_LOGFILE", nullptr);
  zent_log_reset_for_test();
  console_clear();
  message_lines = 5;
  main_loop.app_time = 10.0;
  int shown[6];
  for (int i = 0; i < 6; i++) shown[i] = console_print("line");
  // The count of shown lines grows with each print until it meets message_lines, so the sixth
  // print still gives 5.
  EXPECT_EQ(std::vector<int>(shown, shown + 6), (std::vector<int>{1, 2, 3, 4, 5, 5}));
  // The lines are hidden two seconds after the last print: 10.0 + 2.
  EXPECT_EQ(console_ring.hide_time, 12.0);

  console_clear();
  char text[16];
  std::vector<int> nexts;
  // The ring has 1000 lines. Message 999 fills the last one and sends next back to 0; message 1000
  // then overwrites message 0 and leaves next at 1.
  for (int i = 0; i < 1001; i++) {
    snprintf(text, sizeof text, "message %d", i);
    console_print(text);
    if (i >= 997) nexts.push_back(console_ring.next);
  }
  EXPECT_EQ(nexts, (std::vector<int>{998, 999, 0, 1}));
  EXPECT_STREQ(console_ring.lines[0], "message 1000");
  EXPECT_STREQ(console_ring.lines[999], "message 999");
  // main_loop is shared with other tests, so the clock goes back to 0.
  main_loop.app_time = 0.0;
}

// The difference fits an int for the small values sorted here; values far apart would overflow.
int compare_ints(const void* a, const void* b) { return *static_cast<const int*>(a) - *static_cast<const int*>(b); }

struct Named {
  char name[7];  // an odd size, so swaps are not word-sized
};

int compare_named(const void* a, const void* b) {
  return strcmp(static_cast<const Named*>(a)->name, static_cast<const Named*>(b)->name);
}

TEST(HeapSortTest, SortsAscending) {
  struct Case {
    std::vector<int> input;
  } cases[] = {
      {{5, 3, 9, 1}}, {{}}, {{42}}, {{2, 1}}, {{7, 7, 7}}, {{1, 2, 3, 4, 5, 6}}, {{6, 5, 4, 3, 2, 1}},
      {{3, -1, 3, 0, -7, 12, 3, 8, 8, -1, 0}},
  };
  for (const Case& c : cases) {
    std::vector<int> sorted = c.input;
    heap_sort(sorted.data(), static_cast<int>(sorted.size()), sizeof(int), compare_ints);
    std::vector<int> expected = c.input;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
  }

  // A fixed seed gives the same list in every run, and 1000 values below 200 are bound to hold
  // many duplicates.
  std::mt19937 random(7);
  std::vector<int> many(1000);
  for (int& v : many) v = static_cast<int>(random() % 200);
  std::vector<int> expected = many;
  std::sort(expected.begin(), expected.end());
  heap_sort(many.data(), 1000, sizeof(int), compare_ints);
  EXPECT_EQ(many, expected);

  Named names[] = {{"rut"}, {"berm"}, {"whoop"}, {"gate"}, {"apex"}};
  heap_sort(names, 5, sizeof(Named), compare_named);
  const char* order[] = {"apex", "berm", "gate", "rut", "whoop"};
  for (int i = 0; i < 5; i++) EXPECT_STREQ(names[i].name, order[i]);
}

TEST(HeapSortTest, CountZeroLeavesTheArrayAlone) {
  int values[] = {3, 1, 2};
  // The array holds three unsorted values, so any move made despite the count of 0 would show.
  heap_sort(values, 0, sizeof(int), compare_ints);
  EXPECT_EQ(values[0], 3);
  EXPECT_EQ(values[1], 1);
  EXPECT_EQ(values[2], 2);
}

TEST(RandomTest, MatchesTheReferenceGenerator) {
  // 5489 is the default seed of std::mt19937.
  rand_seed(5489);
  EXPECT_EQ(rand_next(), 3499211612u);
  EXPECT_EQ(rand_next(), 581869302u);
  EXPECT_EQ(rand_next(), 3890346734u);

  for (uint32_t seed : {0u, 1u, 5489u, 123456789u, 0xffffffffu}) {
    rand_seed(seed);
    std::mt19937 reference(seed);
    // The generator's state is 624 words, so 2000 outputs go through several refills of it. ASSERT
    // stops at the first difference, since later outputs would mostly differ too.
    for (int i = 0; i < 2000; i++) {
      ASSERT_EQ(rand_next(), reference()) << "seed " << seed << " output " << i;
    }
  }
  rand_seed(5489);
  uint32_t last = 0;
  for (int i = 0; i < 10000; i++) last = rand_next();
  // The C++ standard names this value as the 10000th output of a default std::mt19937.
  EXPECT_EQ(last, 4123659995u);
}

TEST(StringInternTest, SameTextSameAddress) {
  std::string name = "@startgate.shp";
  const char* first = string_intern(name.c_str());
  // Changes the caller's buffer in place. That first still reads "@startgate.shp" afterwards shows
  // that the interned text is a copy, and the capital S shows that case counts.
  name[1] = 'S';
  const char* other_case = string_intern(name.c_str());
  name[1] = 's';
  const char* again = string_intern(name.c_str());
  EXPECT_STREQ(first, "@startgate.shp");
  EXPECT_NE(first, name.c_str());
  EXPECT_EQ(again, first);
  EXPECT_NE(other_case, first);
  EXPECT_STREQ(other_case, "@Startgate.shp");
  // Past the first block of 16, earlier texts keep their addresses.
  char text[16];
  for (int i = 0; i < 40; i++) {
    snprintf(text, sizeof text, "name%d", i);
    string_intern(text);
  }
  EXPECT_EQ(string_intern("@startgate.shp"), first);
  EXPECT_STREQ(string_intern("name39"), "name39");
  EXPECT_EQ(string_intern("name3"), string_intern("name3"));
}

TEST(AllocOrDieTest, FreshMemoryOrTheFatalBox) {
  void* block = alloc_or_die(100);
  ASSERT_NE(block, nullptr);
  // Writes to the whole block, so one that is too small can be caught by a memory checker.
  memset(block, 1, 100);
  free(block);

  EnvGuard no_display("DISPLAY", nullptr);
  EnvGuard no_wayland("WAYLAND_DISPLAY", nullptr);
  // Asks for half of the address range, which cannot be granted. With no display to put a box on,
  // the message has to reach the standard error stream, where EXPECT_EXIT looks for it.
  EXPECT_EXIT(alloc_or_die(~size_t(0) >> 1), testing::ExitedWithCode(1), "Error: Out of virtual memory");
}

TEST(AllocOrDieTest, TheFatalPathClosesTheAudio) {
  TempFolder folder;
  std::string path = folder.file("log.txt");
  EnvGuard log_file("ZENT_LOGFILE", path.c_str());
  EnvGuard options("ZENT_OPTIONS", "[dsnd:no]");
  // SDL's dummy driver opens without sound hardware.
  EnvGuard driver("SDL_AUDIODRIVER", "dummy");
  EnvGuard no_display("DISPLAY", nullptr);
  EnvGuard no_wayland("WAYLAND_DISPLAY", nullptr);
  zent_log_reset_for_test();
  zent_options_reset_for_test();
  // If the audio does not open, the block returns without exiting and the check fails, so a pass
  // means the fatal path ran with the audio open.
  EXPECT_EXIT(
      {
        main_loop.audio = zent_audio_open(nullptr);
        if (main_loop.audio) alloc_or_die(~size_t(0) >> 1);
      },
      testing::ExitedWithCode(1), "Error: Out of virtual memory");
  // The child wrote this log before it ended. "Audio thread end" shows that the thread was brought
  // to its end rather than cut off by the exit.
  std::string body = log_body(path);
  EXPECT_NE(body.find("Audio opened!\n"), std::string::npos) << body;
  EXPECT_NE(body.find("Closing audio\n"), std::string::npos) << body;
  EXPECT_NE(body.find("Audio thread end\n"), std::string::npos) << body;
  zent_log_reset_for_test();
  zent_options_reset_for_test();
}

}  // namespace
