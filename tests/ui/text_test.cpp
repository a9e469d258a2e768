// Text drawing and measuring, through the recorded glyph batches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_recorder.h"
#include "ui/fonts.h"

namespace {

// Draws text through the real drawing and measuring functions and checks what comes out as
// recorded glyphs, with their corners, colours, batch sizes and state set-ups. Each test draws
// with the fixture's font, then reads the recorder, which collects across calls until it is
// cleared. Tests that draw several texts therefore clear it in between, or index on into the
// glyphs of the later call. Widths are compared as plain return values.
struct TextTest : ::testing::Test {
  FixtureFont font;
  GuiRecording rec;
};

struct EscapeCase {
  const char* name;
  std::string text;
  unsigned flags;
  std::string drawn;                      // the glyphs drawn, in order
  // Holds one red, green, blue triple per drawn glyph. It must not be longer than the drawn
  // string, because the loop below indexes the recorded glyphs by it.
  std::vector<std::vector<float>> rgbs;   // the colour of each
};

const std::vector<float> CALLER = {0.2f, 0.4f, 0.6f};
const std::vector<float> CALLER_BOLD = {0.45f, 0.65f, 0.85f};
const std::vector<float> BLACK = {0, 0, 0};

// Copies the red, green and blue of a palette entry. Bold picks the entry 8 further on, so red is
// palette(1) and bold red palette(9).
std::vector<float> palette(int i) { return {TEXT_PALETTE[i][0], TEXT_PALETTE[i][1], TEXT_PALETTE[i][2]}; }

TEST_F(TextTest, EscapesColourTheGlyphsThatFollow) {
  // Builds 64 bold parameters followed by 31. If the 65th were read, the X would come out as
  // palette(9) and not in the caller's bold colour.
  std::string many = "\033[";
  for (int i = 0; i < 64; i++) many += "1;";
  many += "31mX";  // the 65th parameter is never read
  // With 0x10 a text starts in the caller's colour; without it the low bits pick the entry, as
  // 0x0b gives palette(11). 0x20 makes background codes count in place of foreground ones, and
  // 0x40 skips escapes without applying them. A reset goes back to the caller's colour even where
  // the flags had named a palette entry.
  const EscapeCase cases[] = {
      {"bold then red, reset", "\033[1;31mre\033[0m o", 0x10, "reo", {palette(9), palette(9), CALLER}},
      {"foreground code", "\033[32mA", 0x10, "A", {palette(2)}},
      {"red then bold", "\033[31;1mA", 0x10, "A", {palette(9)}},
      {"bold off", "\033[1;34;22mA", 0x10, "A", {palette(4)}},
      {"bold caller colour", "\033[1mA\033[22mB", 0x10, "AB", {CALLER_BOLD, CALLER}},
      {"no parameter is 0", "\033[mA", 0x03, "A", {CALLER}},
      {"empty first parameter is no parameter", "\033[;31mA", 0x03, "A", {CALLER}},
      {"palette from the flags", "A", 0x0b, "A", {palette(11)}},
      {"unknown codes ignored", "\033[5;39;49mA", 0x10, "A", {CALLER}},
      {"other final byte not applied", "\033[31HA", 0x10, "A", {CALLER}},
      {"escapes skipped uninterpreted", "\033[31mA", 0x50, "A", {CALLER}},
      {"ESC without [ skips to a final byte", "\033(BA", 0x10, "A", {CALLER}},
      {"over 64 parameters", many, 0x10, "X", {CALLER_BOLD}},
      {"many digits saturate", "\033[99999999999999999999999mA", 0x10, "A", {CALLER}},
      {"ends inside a sequence", "AB\033[31", 0x10, "AB", {CALLER, CALLER}},
      {"ends after ESC [", "A\033[", 0x10, "A", {CALLER}},
      {"shadow ignores foreground codes", "\033[31mA", 0x30, "A", {CALLER}},
      {"shadow takes background codes", "\033[42mA", 0x30, "A", {palette(2)}},
      {"background codes need 0x20", "\033[42mA", 0x10, "A", {CALLER}},
      {"a reset keeps the shadow's 0x20", "\033[42mA\033[0m\033[31mB\033[43mC", 0x30, "ABC",
       {palette(2), CALLER, palette(3)}},
  };
  for (const EscapeCase& c : cases) {
    rec.clear();
    text_draw(0.2f, 0.4f, 0.6f, 0.7f, c.text.c_str(), c.flags);
    // Has to stop the test on a mismatch, since the colour checks index the glyphs by position.
    ASSERT_EQ(rec.text(), c.drawn) << c.name;
    for (size_t i = 0; i < c.rgbs.size(); i++) {
      for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(rec.glyphs[i].colour[k], c.rgbs[i][k]) << c.name << " glyph " << i;
      // Alpha is the caller's in every row: neither the escapes nor the palette replace it.
      EXPECT_FLOAT_EQ(rec.glyphs[i].colour[3], 0.7f) << c.name;
    }
  }
}

// Bold adds 0.25 to each channel: 0.9 would reach 1.15 and is cut to 1, 0.5 becomes 0.75, and 1
// stays 1.
TEST_F(TextTest, BoldCallerColourIsCappedAtOne) {
  text_draw(0.9f, 0.5f, 1, 1, "\033[1mA", 0x10);
  ASSERT_EQ(rec.glyphs.size(), 1u);
  EXPECT_FLOAT_EQ(rec.glyphs[0].colour[0], 1);
  EXPECT_FLOAT_EQ(rec.glyphs[0].colour[1], 0.75f);
  EXPECT_FLOAT_EQ(rec.glyphs[0].colour[2], 1);
}

struct PlaceCase {
  const char* text;
  // Blanks, tabs and line ends draw nothing, so they have no entry here and show only in where the
  // next glyph lands.
  std::vector<std::vector<float>> at;  // x, y of each drawn glyph's lower left corner
};

// In "A\tB" the A leaves the pen at 0.5 and the tab takes it to 4. A carriage return goes back to
// x 0 on the same line, while a newline also lowers y by 1, so the empty line in "AB\nC\n\nD" puts
// D at -3.
TEST_F(TextTest, GlyphsArePlacedByAdvancesTabsAndLineEnds) {
  // Every glyph and the space advance 1/2; tab stops every 4.
  const PlaceCase cases[] = {
      {"AB", {{0, 0}, {0.5f, 0}}},
      {" A", {{0.5f, 0}}},
      {"WA", {{0, 0}, {1, 0}}},
      {"A\tB", {{0, 0}, {4, 0}}},
      {"\tB", {{4, 0}}},
      {"        \tB", {{8, 0}}},  // a pen exactly on a stop moves a whole tab further
      {"AB\rC", {{0, 0}, {0.5f, 0}, {0, 0}}},
      {"AB\nC\n\nD", {{0, 0}, {0.5f, 0}, {0, -1}, {0, -3}}},
      {"\033[31mA", {{0, 0}}},
  };
  for (const PlaceCase& c : cases) {
    rec.clear();
    text_draw(1, 1, 1, 1, c.text, 0x10);
    ASSERT_EQ(rec.glyphs.size(), c.at.size()) << c.text;
    for (size_t i = 0; i < c.at.size(); i++) {
      EXPECT_FLOAT_EQ(rec.glyphs[i].x0, c.at[i][0]) << c.text << " glyph " << i;
      EXPECT_FLOAT_EQ(rec.glyphs[i].y0, c.at[i][1]) << c.text << " glyph " << i;
      EXPECT_FLOAT_EQ(rec.glyphs[i].y1, c.at[i][1] + 1) << c.text;
    }
  }
  EXPECT_TRUE(rec.indices_ok);
}

TEST_F(TextTest, BlankTextsAndAMissingFontDrawNothing) {
  for (const char* t : {"", "   ", " \t\r\n"}) {
    text_draw(1, 1, 1, 1, t, 0x10);
    // A blank text must not even set up the text state, so the count stays 0 through the loop
    // without a clear.
    EXPECT_EQ(rec.text_states, 0) << '"' << t << '"';
  }
  text_draw(1, 1, 1, 1, nullptr, 0x10);
  // Texture 0 stands for a font that is not loaded. This comes last because nothing can be drawn
  // from here on.
  font_main.texture = 0;
  text_draw(1, 1, 1, 1, "A", 0x10);
  EXPECT_TRUE(rec.batches.empty());
  EXPECT_EQ(rec.text_states, 0);
}

// 300 glyphs split into 256 and 44 under a single state set-up. The pen carries on across the
// split: glyph 299 stands at 299 * 0.5 = 149.5.
TEST_F(TextTest, LongTextsGoOutInBatchesOf256) {
  text_draw(1, 1, 1, 1, std::string(300, 'x').c_str(), 0x10);
  EXPECT_EQ(rec.batches, (std::vector<int>{256, 44}));
  EXPECT_EQ(rec.text_states, 1);
  EXPECT_FLOAT_EQ(rec.glyphs[299].x0, 149.5f);
  EXPECT_TRUE(rec.indices_ok);
}

// The width is where the pen ends on the last line, so "ABC\r" gives 0 and a closing tab counts in
// full. "W A" is 1 + 0.5 + 0.5 = 2.
TEST_F(TextTest, WidthIsThatOfTheLastLineWithoutEscapes) {
  const struct {
    const char* text;
    float width;
  } cases[] = {
      {"", 0},           {"AB", 1},          {"W A", 2},       {"AB\nCDE", 1.5f},  {"ABC\r", 0},
      {"\033[1;31mAB", 1}, {"A\033[0mB", 1}, {"A\t", 4},       {"A\tB", 4.5f},     {"AB\033[31", 1},
      {"\001", 2.0f / 3},  // a byte without a glyph keeps the default advance
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(text_width(c.text), c.width) << c.text;
  EXPECT_FLOAT_EQ(text_width(nullptr), 0);
  // The count limits the bytes measured: A, B and W make 0.5 + 0.5 + 1. A count beyond the end
  // stops at the terminator.
  EXPECT_FLOAT_EQ(text_width_n("ABWA", 3), 2);
  EXPECT_FLOAT_EQ(text_width_n("AB", 10), 1);
}

TEST_F(TextTest, VariantsPlaceTheirTextAndShadowAndRestoreTheMatrix) {
  text_draw_right_shadowed(1, 0, 0, 0.8f, 10, "AB");
  ASSERT_EQ(rec.text(), "ABAB");  // shadow first
  // "AB" is 1 wide and ends at 10, so it starts at 9. The shadow lies 1/16 to the right and 1/16
  // down, at half the text's alpha.
  EXPECT_FLOAT_EQ(rec.glyphs[0].x0, 9 + 1.0f / 16);
  EXPECT_FLOAT_EQ(rec.glyphs[0].y0, -1.0f / 16);
  EXPECT_FLOAT_EQ(rec.glyphs[0].colour[0], 0);
  EXPECT_FLOAT_EQ(rec.glyphs[0].colour[3], 0.4f);
  EXPECT_FLOAT_EQ(rec.glyphs[2].x0, 9);
  EXPECT_FLOAT_EQ(rec.glyphs[3].x1, 10);
  EXPECT_FLOAT_EQ(rec.glyphs[2].colour[0], 1);
  EXPECT_TRUE(rec.balanced());

  rec.clear();
  text_draw_centred(1, 1, 1, 1, 2, 6, "AB");  // 1 wide in 2..6
  ASSERT_EQ(rec.text(), "AB");
  // The 4 units between 2 and 6 leave 3 spare, half of them on the left: 2 + 1.5 = 3.5.
  EXPECT_FLOAT_EQ(rec.glyphs[0].x0, 3.5f);
  rec.clear();
  text_draw_centred_shadowed(1, 1, 1, 1, 2, 6, "AB");
  EXPECT_EQ(rec.text(), "ABAB");
  // Glyphs 0 and 1 are the shadow, so the text itself begins at glyph 2.
  EXPECT_FLOAT_EQ(rec.glyphs[2].x0, 3.5f);

  rec.clear();
  text_draw_shadowed_grey("A");
  ASSERT_EQ(rec.glyphs.size(), 2u);
  EXPECT_FLOAT_EQ(rec.glyphs[0].colour[3], 0.5f);
  EXPECT_FLOAT_EQ(rec.glyphs[1].colour[0], 0.75f);
  EXPECT_FLOAT_EQ(rec.glyphs[1].colour[3], 1);

  rec.clear();
  text_draw_white("A");
  // There is no clear between the two calls, so glyph 0 is the white A and glyph 1 the B.
  text_draw_colour(0.1f, 0.2f, 0.3f, 0.4f, "\033[31mB");
  ASSERT_EQ(rec.glyphs.size(), 2u);
  EXPECT_FLOAT_EQ(rec.glyphs[0].colour[1], 1);
  EXPECT_FLOAT_EQ(rec.glyphs[1].colour[0], 0.75f);  // escapes still colour the plain variants
  EXPECT_TRUE(rec.balanced());
}

// An unloaded font can still be measured, because each advance checked here has a usable default.
TEST(FontEmptyTest, EveryAdvanceIsTwoThirdsBeforeAnyLoad) {
  Font f = font_empty();
  EXPECT_EQ(f.texture, 0u);
  EXPECT_FLOAT_EQ(f.advances[0], 2.0f / 3);
  EXPECT_FLOAT_EQ(f.advances[' '], 2.0f / 3);
  EXPECT_FLOAT_EQ(f.glyphs['A'][2], 0);
}

}  // namespace
