#include "net/texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/client.h"
#include "net/hooks.h"

namespace {

std::string text_of(const char* p) { return p ? p : "(unset)"; }

TEST(NetTexts, InfoTextFullAndShortAtTheBoundary) {
  NetPlayerInfo info = {"yz250(2012)", "body", "bike", "", "head", "42", "Tess"};
  const std::string full = "yz250(2012)|body|bike||head\n42\nTess";
  char buffer[128];
  // Full when its length is below the size.
  EXPECT_EQ(net_info_text_format(buffer, static_cast<int>(full.size()) + 1, &info), static_cast<int>(full.size()));
  EXPECT_EQ(std::string(buffer), full);
  // At the size itself the short form: bike, number, name.
  EXPECT_EQ(net_info_text_format(buffer, static_cast<int>(full.size()), &info), 19);
  EXPECT_EQ(std::string(buffer), "yz250(2012)\n42\nTess");
  // The short form is cut to fit when even it is too long.
  EXPECT_EQ(net_info_text_format(buffer, 8, &info), 7);
  EXPECT_EQ(std::string(buffer), "yz250(2");
}

struct ParseCase {
  const char* text;
  const char* bike;
  const char* body;
  const char* bike_look;
  const char* wheels;
  const char* head;
  const char* number;
  const char* name;
};

TEST(NetTexts, ParseRiderInfo) {
  const ParseCase cases[] = {
      {"kx125|b|k|w|h\n7\nAda", "kx125", "b", "k", "w", "h", "7", "Ada"},
      // Looks missing from the end stay unset.
      {"kx125|b\n7\nAda", "kx125", "b", "(unset)", "(unset)", "(unset)", "7", "Ada"},
      {"kx125\n7\nAda", "kx125", "(unset)", "(unset)", "(unset)", "(unset)", "7", "Ada"},
      // Empty looks are unset too; extra fields are not read.
      {"kx125||k|||x|y\n7\nAda", "kx125", "(unset)", "k", "(unset)", "(unset)", "7", "Ada"},
      // The number keeps its first three characters.
      {"kx125\n12345\nAda", "kx125", "(unset)", "(unset)", "(unset)", "(unset)", "123", "Ada"},
      // The name ends at a further line feed.
      {"kx125\n9\nAda\nmore", "kx125", "(unset)", "(unset)", "(unset)", "(unset)", "9", "Ada"},
      // No number line, no name line.
      {"kx125|b", "kx125", "b", "(unset)", "(unset)", "(unset)", "", "(unset)"},
      {"kx125\n9", "kx125", "(unset)", "(unset)", "(unset)", "(unset)", "9", "(unset)"},
      {"", "(unset)", "(unset)", "(unset)", "(unset)", "(unset)", "", "(unset)"},
      // Control bytes become blanks; colour escapes stay.
      {"k\x01x\n\x7f" "1\n\033[31mRed\033[0m\x08", "k x", "(unset)", "(unset)", "(unset)", "(unset)", " 1",
       "\033[31mRed\033[0m "},
  };
  for (const ParseCase& c : cases) {
    net_parse_rider_info(9, c.text);
    const NetRiderInfo& info = net_client.riders[9];
    EXPECT_EQ(text_of(info.bike), c.bike) << c.text;
    EXPECT_EQ(text_of(info.looks[NET_LOOK_BODY]), c.body) << c.text;
    EXPECT_EQ(text_of(info.looks[NET_LOOK_BIKE]), c.bike_look) << c.text;
    EXPECT_EQ(text_of(info.looks[NET_LOOK_WHEELS]), c.wheels) << c.text;
    EXPECT_EQ(text_of(info.looks[NET_LOOK_HEAD]), c.head) << c.text;
    EXPECT_STREQ(info.number, c.number) << c.text;
    EXPECT_EQ(text_of(info.name), c.name) << c.text;
  }
  // Texts are interned: equal texts share one address.
  net_parse_rider_info(8, "k\x02x\n1\nAda");
  EXPECT_EQ(net_client.riders[8].bike, net_client.riders[9].bike);
  // A slot out of range changes nothing.
  net_parse_rider_info(160, "x\n1\ny");
  net_parse_rider_info(-1, "x\n1\ny");
  memset(net_client.riders, 0, sizeof net_client.riders);
}

TEST(NetTexts, CleaningKeepsColourEscapesOnly) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain text", "plain text"},
      {"line\nforged [0:00:00.00] log", "line forged [0:00:00.00] log"},
      {"\033[1;32mgreen\033[m", "\033[1;32mgreen\033[m"},
      {"\033]0;title\007", " ]0;title "},
      {"\033[2J\033[6n\033[31mred\033[0m\033[H", " [2J [6n\033[31mred\033[0m [H"},
      {"\033[?25l\033[1;2;3x", " [?25l [1;2;3x"},
      {"\033[12", " [12"},
      {"\033[1;2;3", " [1;2;3"},
      {"tab\there\r\x7f", "tab here  "},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
  };
  for (const auto& c : cases) {
    char text[64];
    snprintf(text, sizeof text, "%s", c.in);
    net_text_clean(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
}

TEST(NetTexts, CopyStopsAtTheEndAndAtAZero) {
  char out[8];
  const uint8_t data[] = {'a', 'b', 0, 'c'};
  EXPECT_EQ(net_text_copy(out, sizeof out, data, 4), 2);
  EXPECT_STREQ(out, "ab");
  EXPECT_EQ(net_text_copy(out, sizeof out, data, 1), 1);
  EXPECT_STREQ(out, "a");
  const uint8_t long_data[] = "0123456789";
  EXPECT_EQ(net_text_copy(out, sizeof out, long_data, 10), 7);
  EXPECT_STREQ(out, "0123456");
  EXPECT_EQ(net_text_copy(out, sizeof out, data, 0), 0);
  EXPECT_STREQ(out, "");
}

}  // namespace
