/*
 * Pins down what stream_scanf returns, stores and leaves unread. The main table opens a new stream
 * for each row, runs a lambda that folds the result and the variables into one text, and then
 * reads what is left. The later tests cover what one text per row cannot show: the width of each
 * store, the accuracy of floats, text conversions without a width, quoted names, and the
 * look-ahead byte shared with stream_getc and stream_gets over plain and packed files.
 */
#include "files/scanf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "file_fixture.h"

// Formats are built at run time in a few cases, as the loaders do.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace {

// A row fixes three things at once: the return value, the variables and the position in the
// stream. Where a lambda presets a number to 7 and expected shows "0 7", the failed conversion has
// left the variable alone.
struct ScanCase {
  const char* input;
  // Runs the conversion and describes what it stored: "<result> <values>".
  std::function<std::string(Stream*)> scan;
  const char* expected;
  const char* rest;  // what the stream delivers afterwards
};

// The overloads put the result first and the values after it, parted by blanks, so a result of 1
// with values 12 and 0 reads "1 12 0".
std::string text(int result) { return std::to_string(result); }

std::string text(int result, long long a) { return text(result) + " " + std::to_string(a); }

std::string text(int result, long long a, long long b) { return text(result, a) + " " + std::to_string(b); }

// The brackets make a lone blank or an empty text visible. s must end in a zero byte, which the
// lambdas ensure for %c by zeroing their buffers first.
std::string text(int result, const char* s) { return text(result) + " [" + s + "]"; }

std::string text_float(int result, double v) {
  char buffer[64];
  // Seventeen digits tell any two doubles apart, and the sign bit is spelled out, so minus zero
  // reads "-0 neg".
  snprintf(buffer, sizeof buffer, "%d %.17g%s", result, v, std::signbit(v) ? " neg" : "");
  return buffer;
}

// The cases every loader depends on: which conversions skip white space, what
// a mismatch returns, and how far each one consumes.
TEST(StreamScanfTest, ConversionsStoreAndConsumeExactlyAsLoadersExpect) {
  const ScanCase cases[] = {
      {"12 x", [](Stream* s) {
         // The x does not fit the second %d: the call returns the one conversion made, b keeps its
         // 0 and the x stays in the stream.
         int a = 0, b = 0; int r = stream_scanf(s, "%d %d", &a, &b); return text(r, a, b); },
       "1 12 0", "x"},
      {"1;2", [](Stream* s) {
         // A literal that does not match gives -1 even though a has been stored, where a number
         // that does not match gives the count so far. The offending byte is not consumed in
         // either case.
         int a = 0, b = 0; int r = stream_scanf(s, "%d,%d", &a, &b); return text(r, a, b); },
       "-1 1 0", ";2"},
      {"", [](Stream* s) { int a = 0; int r = stream_scanf(s, "%d", &a); return text(r); }, "-1", ""},
      {"  \n\t", [](Stream* s) { int a = 0; int r = stream_scanf(s, "%d", &a); return text(r); }, "-1", ""},
      {"abc", [](Stream* s) { int a = 0; int r = stream_scanf(s, "%d", &a); return text(r); }, "0", "abc"},
      {"-.", [](Stream* s) {
         // Floats are read leniently. A sign and a point without digits make minus zero, "1e" is 1
         // with the e consumed, and "5e+x" is 5 with only the x left. A lone exponent such as "e5"
         // is consumed too, but fails with 0 and stores nothing.
         float f = 1; int r = stream_scanf(s, "%f", &f); return text_float(r, f); },
       "1 -0 neg", ""},
      {"1e", [](Stream* s) { float f = 0; int r = stream_scanf(s, "%f", &f); return text_float(r, f); }, "1 1", ""},
      {"5e+x", [](Stream* s) { float f = 0; int r = stream_scanf(s, "%f", &f); return text_float(r, f); }, "1 5", "x"},
      {"e5 1", [](Stream* s) { float f = 7; int r = stream_scanf(s, "%f", &f); return text_float(r, f); }, "0 7", " 1"},
      {"2.5E-3", [](Stream* s) {
         // Compares inside the lambda and prints 1 for equal, as the 17 digits of a rounded float
         // would be awkward to write down.
         float f = 0; int r = stream_scanf(s, "%f", &f); return text_float(r, double(f == 0.0025f)); },
       "1 1", ""},
      {"0x1A", [](Stream* s) { int a = 0; int r = stream_scanf(s, "%i", &a); return text(r, a); }, "1 26", ""},
      {"017", [](Stream* s) { int a = 0; int r = stream_scanf(s, "%i", &a); return text(r, a); }, "1 15", ""},
      {"0", [](Stream* s) { int a = 7; int r = stream_scanf(s, "%i", &a); return text(r, a); }, "1 0", ""},
      {"-0x10", [](Stream* s) { int a = 0; int r = stream_scanf(s, "%i", &a); return text(r, a); }, "1 -16", ""},
      {"x1", [](Stream* s) { int a = 7; int r = stream_scanf(s, "%i", &a); return text(r, a); }, "0 7", "x1"},
      {"1A", [](Stream* s) { int a = 0; int r = stream_scanf(s, "%x", &a); return text(r, a); }, "1 26", ""},
      {"0x1F", [](Stream* s) { int a = 7; int r = stream_scanf(s, "%x", &a); return text(r, a); }, "1 0", "x1F"},
      {"ff 17", [](Stream* s) {
         // %x takes no 0x prefix, unlike %i: the row above reads the 0 and leaves "x1F". Here ff
         // is 255 and octal 17 is 8 + 7 = 15. In the rows that follow, 4294967297 is 2^32 + 1 and
         // wraps to 1, and a width counts the sign: %3d takes "-12" from "-1234", while %1d uses
         // up the minus of "-5" and fails with the 5 unread.
         int a = 0, b = 0; int r = stream_scanf(s, "%X %o", &a, &b); return text(r, a, b); },
       "2 255 15", ""},
      {"4294967297", [](Stream* s) { int a = 0; int r = stream_scanf(s, "%d", &a); return text(r, a); }, "1 1", ""},
      {"-1234", [](Stream* s) { int a = 0; int r = stream_scanf(s, "%3d", &a); return text(r, a); }, "1 -12", "34"},
      {"-5", [](Stream* s) { int a = 7; int r = stream_scanf(s, "%1d", &a); return text(r, a); }, "0 7", "5"},
      {"abcdefg", [](Stream* s) {
         // The width does not count the terminator, so a buffer of 8 allows at most %7s.
         char b[8] = {}; int r = stream_scanf(s, "%5s", b); return text(r, b); },
       "1 [abcde]", "fg"},
      {"  word next", [](Stream* s) {
         char b[8] = {}; int r = stream_scanf(s, "%7s", b); return text(r, b); },
       "1 [word]", " next"},
      {" a", [](Stream* s) { char c[2] = {}; int r = stream_scanf(s, "%c", c); return text(r, c); }, "1 [ ]", "a"},
      {"ab", [](Stream* s) { char c[4] = {}; int r = stream_scanf(s, "%3c", c); return text(r, c); }, "-1 [ab]", ""},
      {"7 ab", [](Stream* s) { int a = 0; char c[4] = {}; int r = stream_scanf(s, "%d %3c", &a, c);
                               // A %3c that runs out of input keeps the bytes it got but is not
                               // counted. As the first conversion it gave -1 in the row above;
                               // after a counted %d the call gives 1.
                               return text(r, a) + " [" + c + "]"; }, "1 7 [ab]", ""},
      {"]a]b", [](Stream* s) {
         // A ] straight after the opening bracket belongs to the set, so the set is ] and a, and
         // the second ] closes it.
         char b[8] = {}; int r = stream_scanf(s, "%7[]a]", b); return text(r, b); },
       "1 []a]]", "b"},
      {"xyzb", [](Stream* s) {
         // Here a-c is a range and ^ inverts it, so x, y and z are taken and b ends the text.
         char b[8] = {}; int r = stream_scanf(s, "%7[^a-c]", b); return text(r, b); },
       "1 [xyz]", "b"},
      {"a-b", [](Stream* s) {
         // A dash just before the closing bracket stands for itself.
         char b[8] = {}; int r = stream_scanf(s, "%7[a-]", b); return text(r, b); },
       "1 [a-]", "b"},
      {"5 ab", [](Stream* s) { const char* open_set = "%d %7[ab"; int a = 0; char b[8] = {};
                               // The set has no closing bracket, so the call ends there with the
                               // one conversion already counted. The blank before it has been
                               // skipped by then.
                               int r = stream_scanf(s, open_set, &a, b); return text(r, a); },
       "1 5", "ab"},
      {"zz", [](Stream* s) {
         // A set that matches nothing fails, yet still empties the buffer: "keep" becomes "". The
         // row after it shows that a suppressed set that matches nothing ends the call as well,
         // before %*s can take the text.
         char b[8] = "keep"; int r = stream_scanf(s, "%7[ab]", b); return text(r, b); },
       "0 []", "zz"},
      {"zz", [](Stream* s) { int r = stream_scanf(s, "%*[ab]%*s"); return text(r); }, "0", "zz"},
      {"ab1", [](Stream* s) { int a = 0; int r = stream_scanf(s, "%*[ab]%d", &a); return text(r, a); }, "1 1", ""},
      {"42 ", [](Stream* s) {
         // %n stores the bytes consumed so far, two for "42", and does not add to the result.
         int a = 0, n = 0; int r = stream_scanf(s, "%d%n", &a, &n); return text(r, a, n); },
       "1 42 2", " "},
      {"  9 x", [](Stream* s) {
         // Skipped blanks count for %hn: two in front, the 9 and one behind it make 4.
         int a = 0; short n = 0; int r = stream_scanf(s, " %d %hn", &a, &n); return text(r, a, n); },
       "1 9 4", "x"},
      {"50%", [](Stream* s) { int a = 0; int r = stream_scanf(s, "%d%%", &a); return text(r, a); }, "1 50", ""},
      {"50x", [](Stream* s) { int a = 0; int r = stream_scanf(s, "%d%%", &a); return text(r, a); }, "-1 50", "x"},
      {"1 2 3", [](Stream* s) { int a = 0, b = 0; int r = stream_scanf(s, "%d %*d %d", &a, &b); return text(r, a, b); },
       "2 1 3", ""},
      {"3 4", [](Stream* s) {
         // The call stops at %e with the 4 unread, so f stays unset and is kept out of the text.
         int a = 0; float f; int r = stream_scanf(s, "%d %e", &a, &f); return text(r, a); },
       "1 3", "4"},
      {"  # a comment\n12", [](Stream* s) { char c[2]; int a = 0; int r = stream_scanf(s, " %1[#]%*[^\n]", c);
                                           // Skips a comment line: %1[#] counts only when there is
                                           // a #, and the suppressed set drops the rest up to the
                                           // newline, which the next %d skips as white space.
                                           int r2 = stream_scanf(s, "%d", &a); return text(r) + " " + text(r2, a); },
       "1 1 12", ""},
  };
  for (const ScanCase& c : cases) {
    TempFolder temp;
    Stream* s = stream_over(temp, c.input);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(c.scan(s), c.expected) << "input [" << c.input << "]";
    // Comes after the scan because it reads the stream to its end.
    EXPECT_EQ(stream_rest(s), c.rest) << "input [" << c.input << "]";
    stream_close(s);
  }
}

// Stores are exactly as wide as the modifier says, never wider.
TEST(StreamScanfTest, StoreWidthsFollowTheModifiers) {
  TempFolder temp;
  Stream* s = stream_over(temp, "70000 5 3 0.1 0.1 0.1");
  ASSERT_NE(s, nullptr);
  // A store wider than a short would spill from value into after and spoil its pattern.
  struct {
    short value;
    short after;
  } halves = {0, 0x5a5a};
  // All bits start set, so an upper half left alone shows as ffffffff; starting from 0, a full
  // 64-bit store of 5 would look the same.
  long wide = -1;
  long long longer = -1;
  float f = 0;
  double d = 0;
  long double e = 0;
  EXPECT_EQ(stream_scanf(s, "%hd %ld %lld %f %lf %Lf", &halves.value, &wide, &longer, &f, &d, &e), 6);
  // 70000 does not fit 16 bits and keeps its low half, 4464.
  EXPECT_EQ(halves.value, short(70000 - 65536));
  EXPECT_EQ(halves.after, 0x5a5a);
  // Only the low 32 bits are written by %ld and %lld.
  EXPECT_EQ(static_cast<unsigned long>(wide), 0xffffffff00000005ul);
  EXPECT_EQ(static_cast<unsigned long long>(longer), 0xffffffff00000003ull);
  EXPECT_EQ(f, 0.1f);
  EXPECT_EQ(d, 0.1);
  EXPECT_EQ(e, 0.1L);
  stream_close(s);
}

// The extended-precision reader gives the nearest value for ordinary
// numbers, and huge exponents saturate instead of running away.
TEST(StreamScanfTest, FloatsComeOutAsTheNearestValues) {
  struct {
    const char* input;
    double expected;
    int ulps;  // large exponents go through rounded powers of ten
  } doubles[] = {
      {"0.1", 0.1, 0},
      {"3.14159265358979", 3.14159265358979, 0},
      {"123456789012345", 123456789012345.0, 0},
      {"-2.5e-3", -0.0025, 0},
      {"0.000123456789", 0.000123456789, 0},
      {"6.02214076e23", 6.02214076e23, 0},
      {"+7.", 7.0, 0},
      {"1.5e300", 1.5e300, 1},
      {"1e-300", 1e-300, 1},
      {"1e99999", HUGE_VAL, 0},
      {"1e-99999", 0.0, 0},
      {"0e99999", 0.0, 0},
      {"-0.0e5000", -0.0, 0},
      {"1e4294967297", 10.0, 0},  // the exponent is a 32-bit value and wraps
  };
  for (const auto& c : doubles) {
    TempFolder temp;
    Stream* s = stream_over(temp, c.input);
    // No row expects -1, so a value that was not stored shows up.
    double v = -1;
    EXPECT_EQ(stream_scanf(s, "%lf", &v), 1) << c.input;
    if (c.ulps == 0) {
      EXPECT_EQ(v, c.expected) << c.input;
    } else {
      // The bound is the gap between expected and its neighbour towards zero, one step of a
      // double. A nonzero ulps only selects this branch; its size does not widen the bound.
      EXPECT_LE(std::fabs(v - c.expected), std::fabs(std::nextafter(c.expected, 0.0) - c.expected)) << c.input;
    }
    stream_close(s);
  }
  TempFolder temp;
  // 16777217 is 2^24 + 1, halfway between two floats, and rounds to the even one, 16777216. The
  // other two lie outside the range of a double, so they come out right only if the whole
  // calculation is done in long double.
  Stream* s = stream_over(temp, "16777217 1.18e4932 1e-4900");
  float f = 0;
  long double big = 0, tiny = 0;
  EXPECT_EQ(stream_scanf(s, "%f %Lf %Lf", &f, &big, &tiny), 3);
  EXPECT_EQ(f, 16777216.0f);
  // The error is taken relative to the value. 1e-16 is finer than a double can resolve near 1, so
  // the L suffixes matter.
  EXPECT_LT(std::fabs(big / 1.18e4932L - 1), 1e-16L);
  EXPECT_LT(std::fabs(tiny / 1e-4900L - 1), 1e-16L);
  stream_close(s);
}

// Text conversions never write past the buffer: without a width they store
// nothing and end the call.
TEST(StreamScanfTest, TextWithoutAWidthIsRefused) {
  TempFolder temp;
  Stream* s = stream_over(temp, "7 longword");
  int a = 0;
  char buffer[4] = "old";
  EXPECT_EQ(stream_scanf(s, "%d %s", &a, buffer), 1);
  EXPECT_STREQ(buffer, "old");
  // The refused %s took nothing from the word, and neither does this set: the %3s below still
  // starts at its first letter.
  EXPECT_EQ(stream_scanf(s, "%[a-z]", buffer), 0);
  EXPECT_STREQ(buffer, "old");
  EXPECT_EQ(stream_scanf(s, "%3s", buffer), 1);
  EXPECT_STREQ(buffer, "lon");
  stream_close(s);
}

TEST(StreamScanfTest, QuotedNamesHoldBlanksAndBareWordsAreTheFallback) {
  TempFolder temp;
  Stream* s = stream_over(temp, "  \"big jump\" bigjump \"\" rest");
  char name[1024];
  char format[32];
  // Builds the format with the width in it: %%%d becomes %1023, which leaves one byte of name for
  // the terminator.
  snprintf(format, sizeof format, " \"%%%d[^\"]\"", 1023);
  EXPECT_EQ(stream_scanf(s, format, name), 1);
  EXPECT_STREQ(name, "big jump");
  // The opening quote in the format meets a b, a literal mismatch, so the result is -1. The b
  // stays unread and the next call gets the whole word.
  EXPECT_EQ(stream_scanf(s, format, name), -1);
  EXPECT_EQ(stream_scanf(s, "%1023s", name), 1);
  EXPECT_STREQ(name, "bigjump");
  // An empty quoted name is not a name: the bare word after the opening
  // quote is the closing one.
  EXPECT_EQ(stream_scan_name(s, name, sizeof name), 1);
  EXPECT_STREQ(name, "\"");
  char small[4];
  // The size includes the terminator, so 4 bytes hold three letters of "rest".
  EXPECT_EQ(stream_scan_name(s, small, sizeof small), 1);
  EXPECT_STREQ(small, "res");
  stream_close(s);
}

// The byte that ended a conversion is still there for the other readers, and
// the reader works the same over packed sources.
TEST(StreamScanfTest, LookAheadIsSharedWithTheOtherReaders) {
  DataFolders folders;
  std::string body = "12 34\nnext line\n";
  folders.write(folders.data, "plain.txt", body);
  folders.write(folders.data, "packed.txt.gz", gzipped(body));
  folders.write(folders.data, "hidden.txt.scram", scrambled(body));
  folders.write(folders.data, "both.txt.gz.scram", scrambled(gzipped(body)));
  // The names leave out .gz and .scram; stream_open finds the packed variants itself, so the same
  // checks run over four kinds of source.
  for (const char* name : {"@plain.txt", "@packed.txt", "@hidden.txt", "@both.txt"}) {
    Stream* s = stream_open(name, "rb");
    ASSERT_NE(s, nullptr) << name;
    int a = 0, b = 0;
    EXPECT_EQ(stream_scanf(s, "%d %d", &a, &b), 2) << name;
    EXPECT_EQ(a * 100 + b, 1234);
    EXPECT_EQ(stream_getc(s), '\n') << name;
    char line[32];
    EXPECT_STREQ(stream_gets(s, line, sizeof line), "next line\n") << name;
    EXPECT_EQ(stream_scanf(s, "%d", &a), -1) << name;
    stream_close(s);
  }
}

}  // namespace
