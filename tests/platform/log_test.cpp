/*
 * Exercises the log, the last error, the option lookups, the sleep, the vector and the mutex of
 * the platform layer. The log tests share one pattern: set a path through the environment or a
 * directive, send messages, then read the file back and compare it with the time prefixes removed.
 * The log is global state that opens its file at the first message, so the path has to be set
 * before that message and the log reset before another path can take effect.
 */
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/mutex.h"
#include "platform/vector.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/testing.h"

// The directive is the format text itself, as the file layer sends it.
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace {

// Each test starts the log from scratch, as a new process would.
struct LogTest : ::testing::Test {
  TempFolder folder;
  // Both variables start without a value; tests that want one put a second guard on top for their
  // own scope.
  EnvGuard logfile{"ZENT_LOGFILE", nullptr};
  EnvGuard flags{"ZENT_LOGFILE_FLAGS", nullptr};
  void SetUp() override { zent_log_reset_for_test(); }
  void TearDown() override { zent_log_reset_for_test(); }
};

std::string strip_prefixes(const std::string& text) {
  // The hours may have one digit or more, and the other fields have exactly two. The pattern is
  // replaced wherever it occurs, so messages in these tests must not contain such text themselves.
  return std::regex_replace(text, std::regex(R"(\[\d+:\d\d:\d\d\.\d\d\] )"), "");
}

TEST_F(LogTest, DirectiveWithAppendPathOpensTheFileAndIsNotWritten) {
  std::string path = folder.file("out.txt");
  file_write_all(path, "older\n");
  // ">>" keeps the old content, so "older" must still stand before the two header lines.
  std::string directive = "ZENT_LOGFILE=>>" + path;
  zent_log(directive.c_str());  // the directive is read from the raw format text
  zent_log("hello %d\n", 7);
  zent_log_close();
  std::string text = file_read_all(path);
  EXPECT_EQ(strip_prefixes(text), "older\nLogfile \"" + path + "\" opened\nZENT 0.31\nhello 7\n");
  EXPECT_EQ(text.find("ZENT_LOGFILE="), std::string::npos);
}

TEST_F(LogTest, EnvironmentPathWinsOverTheDirective) {
  std::string env_path = folder.file("env.txt");
  std::string other = folder.file("other.txt");
  EnvGuard set("ZENT_LOGFILE", env_path.c_str());
  zent_log(("ZENT_LOGFILE=" + other).c_str());
  zent_log("line\n");
  zent_log_close();
  EXPECT_EQ(strip_prefixes(file_read_all(env_path)), "Logfile \"" + env_path + "\" opened\nZENT 0.31\nline\n");
  // The losing path reads as empty, so the directive neither wrote to it nor split the output
  // between the two files.
  EXPECT_TRUE(file_read_all(other).empty());
}

TEST_F(LogTest, FlagsReplaceTheModeAndSingleChevronTruncates) {
  std::string path = folder.file("keep.txt");
  file_write_all(path, "old\n");
  {
    EnvGuard set("ZENT_LOGFILE", path.c_str());
    // The path carries no chevron and would truncate by default; the flag "a" turns that into
    // appending, which is why "old" survives the first block.
    EnvGuard mode("ZENT_LOGFILE_FLAGS", "a");
    zent_log("new\n");
    zent_log_close();
  }
  EXPECT_EQ(strip_prefixes(file_read_all(path)).substr(0, 4), "old\n");
  // The first block has used and closed the log. Without this reset the second path would not be
  // taken up.
  zent_log_reset_for_test();
  {
    // The flags guard ended with its block, so the ">" alone decides here and the old content
    // goes.
    EnvGuard set("ZENT_LOGFILE", (">" + path).c_str());
    zent_log("fresh\n");
    zent_log_close();
  }
  EXPECT_EQ(strip_prefixes(file_read_all(path)), "Logfile \"" + path + "\" opened\nZENT 0.31\nfresh\n");
}

TEST_F(LogTest, NoPathWritesNothingAndReturns) {
  // Nothing can be read back without a path, so reaching the end without a crash or a hang is what
  // this test shows, for a plain message and for a control message alike.
  zent_log("nowhere %s\n", "at all");
  zent_log("\023NOFLUSH");
  zent_log("still nowhere\n");
  SUCCEED();
}

TEST_F(LogTest, ControlMessagesAreNotWrittenAndNoflushBuffers) {
  std::string path = folder.file("ctl.txt");
  EnvGuard set("ZENT_LOGFILE", path.c_str());
  zent_log("\023NOFLUSH");
  zent_log("buffered\n");
  // The file is read while the log is still open: the text must be held back in the buffer at this
  // point.
  EXPECT_EQ(file_read_all(path).find("buffered"), std::string::npos);
  zent_log("\023FLUSH");
  // A control message that is not recognised is swallowed too and not written as text. The search
  // for "FLUSH" further down covers all three, since "NOFLUSH" contains it.
  zent_log("\023FLUSHX");
  zent_log("flushed\n");
  std::string text = strip_prefixes(file_read_all(path));
  EXPECT_NE(text.find("buffered\nflushed\n"), std::string::npos);
  EXPECT_EQ(text.find("FLUSH"), std::string::npos);
  zent_log_close();
  // After a close the log stays closed although the path is still set; a message does not open the
  // file again.
  zent_log("after close\n");
  EXPECT_EQ(file_read_all(path).find("after close"), std::string::npos);
}

TEST_F(LogTest, PrefixHasHoursMinutesSecondsHundredths) {
  std::string path = folder.file("prefix.txt");
  EnvGuard set("ZENT_LOGFILE", path.c_str());
  // The clock is read on both sides of the message, because the exact time of the log call cannot
  // be known. The logged time must lie between the two readings.
  int before_s, before_us, after_s, after_us;
  zent_time_now(&before_s, &before_us);
  zent_log("x\n");
  zent_time_now(&after_s, &after_us);
  zent_log_close();
  std::string text = file_read_all(path);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(\[(\d+):(\d\d):(\d\d)\.(\d\d)\] x\n)")));
  EXPECT_LT(std::stoi(m[2]), 60);
  EXPECT_LT(std::stoi(m[3]), 60);
  // The prefix is the platform clock at the time of the message.
  long long logged = ((std::stoll(m[1]) * 60 + std::stoll(m[2])) * 60 + std::stoll(m[3])) * 100 + std::stoll(m[4]);
  // Everything is compared in hundredths of a second. A prefix of 1:02:05.50 is 62 minutes and 5
  // seconds, or 372550 hundredths; the microseconds are divided by 10000 and rounded down, just as
  // the prefix does it.
  EXPECT_GE(logged, before_s * 100LL + before_us / 10000);
  EXPECT_LE(logged, after_s * 100LL + after_us / 10000);
}

TEST(LogPrefixTest, HoursMinutesSecondsAndHundredthsOfTheClock) {
  struct Case {
    int seconds, microseconds;
    const char* prefix;
  };
  // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Fractions are cut, not rounded: 999000
  // microseconds give .99 and 9000 give .00, so a prefix never shows a second that has not begun.
  const Case cases[] = {
      {0, 0, "[0:00:00.00] "},
      {3725, 500000, "[1:02:05.50] "},
      {59, 999000, "[0:00:59.99] "},
      {3599, 9000, "[0:59:59.00] "},
      {360000, 10000, "[100:00:00.01] "},  // the hours have no limit
  };
  for (const Case& c : cases) {
    char prefix[64];
    zent_log_prefix(prefix, sizeof prefix, c.seconds, c.microseconds);
    EXPECT_STREQ(prefix, c.prefix) << c.seconds << "." << c.microseconds;
  }
}

TEST(ErrorTest, KeepsThePointerAsTheLastError) {
  // Static because the pointer stays behind as the last error after the test returns. The
  // comparison below is of addresses, not of text.
  static const char text[] = "window gone";
  zent_error(text);
  EXPECT_EQ(zent_last_error(), text);
}

struct OptionCase {
  const char* options;
  const char* name;
  bool integer;  // zent_option_int, else zent_option_bool; the default is 7
  int result;
  bool warns;
};

TEST(OptionsTest, LookupsFollowTheBracketedEntries) {
  // The default 7 differs from both 0 and 1, so a fallback cannot be mistaken for on or off. Names
  // and values are case sensitive: "Yes" is an unusable value and warns, while "Threaded" is a
  // different name and counts as absent, without a warning. Blanks around a number are accepted.
  const OptionCase cases[] = {
      {"[threaded:on]", "threaded", false, 1, false},
      {"[threaded:yes][dsnd:no]", "dsnd", false, 0, false},
      {"[threaded:off]", "threaded", false, 0, false},
      {"[threaded:Yes]", "threaded", false, 7, true},
      {"[threaded:maybe]", "threaded", false, 7, true},
      {"[sound-rate:44100 ]", "sound-rate", true, 44100, false},
      {"[sound-rate: -12]", "sound-rate", true, -12, false},
      {"[sound-rate:]", "sound-rate", true, 7, true},
      {"[sound-rate:x]", "sound-rate", true, 7, true},
      {"[other:1]", "sound-rate", true, 7, false},
      {"[Threaded:on]", "threaded", false, 7, false},
      {"", "threaded", false, 7, false},
  };
  TempFolder folder;
  int index = 0;
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.options);
    // The order matters: the log is reset before its new path is set, and the options are reset
    // once ZENT_OPTIONS holds this case's text, so that nothing read for the previous case is
    // used. A file per case keeps an earlier warning from being counted again.
    zent_log_reset_for_test();
    std::string path = folder.file(("opt" + std::to_string(index++)).c_str());
    EnvGuard log("ZENT_LOGFILE", path.c_str());
    EnvGuard options("ZENT_OPTIONS", c.options);
    zent_options_reset_for_test();
    EXPECT_EQ(c.integer ? zent_option_int(c.name, 7) : zent_option_bool(c.name, 7), c.result);
    zent_log_close();
    bool warned = file_read_all(path).find(std::string("unrecognized setting for ") + c.name + "\n") != std::string::npos;
    EXPECT_EQ(warned, c.warns);
  }
  // There is no fixture to clean up here. The guards of the last case have ended, so later tests
  // start without its path and options.
  zent_log_reset_for_test();
  zent_options_reset_for_test();
}

TEST(SleepTest, WaitsAtLeastTheSpan) {
  const int spans[] = {0, 500, 1500, 20000};
  // The clock counts whole milliseconds, so the span is rounded down as well: 500 microseconds
  // demand nothing and 1500 demand one. The unsigned difference stays right even if the counter
  // wraps in between.
  for (int us : spans) {
    unsigned before = zent_time_ms();
    zent_sleep(0, us);
    unsigned after = zent_time_ms();
    EXPECT_GE(after - before, static_cast<unsigned>(us / 1000)) << us;
  }
}

TEST(VectorTest, DoublesWhenFullAndZeroFillsNullElements) {
  ZentVector v;
  ASSERT_TRUE(zent_vector_init(&v, sizeof(int)));
  EXPECT_EQ(v.capacity, 16);
  // The first 16 elements fill the initial capacity; the 17th, with value 16, forces the doubling.
  // Finding it intact afterwards shows that it was stored after the storage grew.
  for (int i = 0; i < 17; i++) ASSERT_TRUE(zent_vector_append(&v, &i));
  EXPECT_EQ(v.capacity, 32);
  EXPECT_EQ(v.count, 17);
  ASSERT_TRUE(zent_vector_append(&v, nullptr));
  // Fetched after the last append, since growing may move the storage and leave an older pointer
  // dangling.
  const int* items = static_cast<const int*>(v.items);
  EXPECT_EQ(items[16], 16);
  EXPECT_EQ(items[17], 0);
  zent_vector_free(&v);
}

TEST(MutexTest, LocksAndUnlocks) {
  ZentMutex* m = zent_mutex_create();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(zent_mutex_lock(m), 1);
  zent_mutex_unlock(m);
  zent_mutex_close(m);
}

}  // namespace

namespace {

TEST_F(LogTest, TextMessagesAreNeverFormatted) {
  // The file name contains % sequences as well, because the path is repeated in the header line
  // and must not be taken as a format there either.
  std::string path = folder.file("100%s done %n.txt");
  // The directive still works through the text function; it is the formatting and the control
  // messages that are switched off.
  zent_log_text(("ZENT_LOGFILE=" + path).c_str());
  zent_log_text("50% %s %n\n");
  zent_log_text("\023NOFLUSH");  // data, not a control message
  zent_log_close();
  std::string text = strip_prefixes(file_read_all(path));
  EXPECT_EQ(text, "Logfile \"" + path + "\" opened\nZENT 0.31\n50% %s %n\n\023NOFLUSH");
}

}  // namespace

namespace {

TEST_F(LogTest, OnlyColourEscapesReachTheFile) {
  std::string path = folder.file("escapes.txt");
  EnvGuard set("ZENT_LOGFILE", path.c_str());
  // A sequence stays intact if it is an escape, "[", digits or semicolons, and "m". Otherwise the
  // escape byte alone becomes a blank and the rest remains as readable text: "\033[2J" turns into
  // " [2J". The lone escape at the end has nothing after it but the line end and becomes a blank
  // too.
  zent_log("%s\n", "\033]0;PWNED\007 \033[2J \033[31mred\033[0m \033[6n \033[12;3H \033[m \033");
  zent_log_text("raw \033[?25l\033[1;32mok\n");
  zent_log_close();
  EXPECT_EQ(strip_prefixes(file_read_all(path)), "Logfile \"" + path +
                                                     "\" opened\nZENT 0.31\n"
                                                     " ]0;PWNED\007  [2J \033[31mred\033[0m  [6n  [12;3H \033[m  \n"
                                                     "raw  [?25l\033[1;32mok\n");
}

// A flood of messages stops at the bound with one line saying so; a file
// that is appended to counts what it already held.
TEST_F(LogTest, TheFileStopsGrowingAtItsLimit) {
  for (bool append : {false, true}) {
    std::string path = folder.file(append ? "append.txt" : "fresh.txt");
    // The 1001 old bytes count against the limit when appending and vanish when truncating, so
    // both ways of opening must end near the same size.
    file_write_all(path, std::string(1000, 'o') + "\n");
    EnvGuard set("ZENT_LOGFILE", ((append ? ">>" : "") + path).c_str());
    zent_log_reset_for_test();
    // Set after the reset and before the first message, so the whole file is written under the
    // small limit.
    zent_log_limit_set_for_test(8192);
    std::string message(100, 'x');
    for (int i = 0; i < 1000; i++) zent_log("%s %d\n", message.c_str(), i);
    std::string before_close = file_read_all(path);
    zent_log_close();
    std::string text = file_read_all(path);
    // Closing adds nothing: the notice was already on disk when the limit was reached, and is not
    // left for an orderly end.
    EXPECT_EQ(text, before_close);
    EXPECT_LE(text.size(), 8192u + 100u) << append;
    EXPECT_GE(text.size(), 8192u - 200u) << append;
    // The position found is that of the bracket closing the notice's prefix. Searching again from
    // three characters further on starts inside the first notice and so finds only a second one.
    size_t full = text.find("] Log file full: later messages are left out\n");
    ASSERT_NE(full, std::string::npos) << append;
    EXPECT_EQ(text.find("Log file full", full + 3), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    // Every message before the notice is whole, and they come in order.
    std::string body = strip_prefixes(text.substr(0, text.rfind('[', full)));
    // The running count is also the number expected in the next message, so a gap or a repeat
    // fails at once.
    std::regex line("x{100} (\\d+)\n");
    int count = 0;
    for (std::sregex_iterator it(body.begin(), body.end(), line), end; it != end; ++it, count++)
      EXPECT_EQ(std::stoi((*it)[1]), count);
    // With a one-digit hour a message takes about 117 bytes: 13 of prefix, 100 of text, the number
    // and the line end. Appending leaves 7191 bytes, room for at most 61 of them, so 50 is a low
    // mark for both cases.
    EXPECT_GT(count, 50);
    std::string last = message + " " + std::to_string(count - 1) + "\n";
    // The last counted message must end the body, which rules out a cut-off piece between it and
    // the notice.
    EXPECT_EQ(body.substr(body.size() - last.size()), last);
    EXPECT_EQ(text[0], append ? 'o' : '[');
  }
}

}  // namespace
