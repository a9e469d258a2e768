/*
 * Checks how font_load turns an image into per-character texture rectangles and advances. One test
 * uses a small hand-made picture where each expected number can be worked out, one a path that
 * does not exist, and one the fonts found through the data folder of the build. Failures are read
 * back from the console ring, and each test that gets pixels frees them itself.
 */
#include "assets/font_images.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "files/index.h"
#include "files/paths.h"
#include "files/util.h"
#include "font_fixture.h"

using namespace font_fixture;

namespace {

TEST(FontLoadTest, CellsFollowTheDividers) {
  // Dividers at x = 0, 10 and 25 of a 40-pixel row: two cells, then the
  // next character starts the next row (here the top again).
  TempFolder folder;
  // The width is 10 + 15 + 15 extra = 40, so rectangle edges are fractions of 40, while advances
  // are cell width over the height of 20.
  std::string png = font_png({10, 15}, 20, 9, 255, 15);
  std::string path = folder.file("font.png");
  file_write_all(path, png);
  Font f;
  font_load(&f, path.c_str(), "-A B");
  EXPECT_FLOAT_EQ(f.glyphs['-'][0], 0);
  EXPECT_FLOAT_EQ(f.glyphs['-'][2], 10.0f / 40);
  EXPECT_FLOAT_EQ(f.advances['-'], 10.0f / 20);
  EXPECT_FLOAT_EQ(f.glyphs['A'][0], 10.0f / 40);
  EXPECT_FLOAT_EQ(f.glyphs['A'][2], 25.0f / 40);
  EXPECT_FLOAT_EQ(f.glyphs['A'][3], 1);
  EXPECT_FLOAT_EQ(f.advances['A'], 15.0f / 20);
  // The row is used up: the space takes the first cell again and B the
  // second; the space still advances as "-" does.
  EXPECT_FLOAT_EQ(f.glyphs[' '][0], 0);
  EXPECT_FLOAT_EQ(f.advances[' '], f.advances['-']);
  EXPECT_FLOAT_EQ(f.glyphs['B'][0], 10.0f / 40);
  // A character outside the given string, such as z, keeps an advance of 2/3.
  EXPECT_FLOAT_EQ(f.advances['z'], 2.0f / 3);
  // Dividers are cleared to transparent white, glyph pixels kept.
  ASSERT_NE(f.pixels, nullptr);
  for (int x : {0, 10, 25}) {
    const uint8_t* p = f.pixels + size_t(x) * 4;
    // The explicit length of 4 keeps the final zero byte, which is the alpha, in the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 4), std::string("\xff\xff\xff\x00", 4)) << x;
  }
  // Red of the pixel at x = 3, y = 5, inside the first cell, still has the shade 9.
  EXPECT_EQ(f.pixels[(40 * 5 + 3) * 4], 9);
  free(f.pixels);
}

TEST(FontLoadTest, AMissingImageLeavesTheFontEmpty) {
  // Taken before the load, since this is the slot the next console line goes into.
  int before = console_ring.next;
  Font f;
  font_load(&f, "/nonexistent/font.png", "0123456789");
  EXPECT_EQ(f.pixels, nullptr);
  EXPECT_EQ(f.texture, 0u);
  EXPECT_FLOAT_EQ(f.advances['0'], 2.0f / 3);
  EXPECT_STREQ(console_ring.lines[before], "Can't open font '/nonexistent/font.png'");
}

TEST(FontLoadTest, TheBuiltFontsHaveCellsOfOneHeight) {
  TempFolder home;
  EnvGuard xdg("XDG_DATA_HOME", home.path.c_str());
  EnvGuard data("VL_HOME", VELMORA_BUILD_DIR);
  // The environment must be set before these resets, so that the "@" names are looked up afresh in
  // the build's folder.
  search_folders_reset_for_test();
  file_index_reset_for_test();
  char printable[95];
  for (int c = '!'; c <= '~'; c++) printable[c - '!'] = char(c);
  // '!' to '~' are 94 characters at 0 to 93, leaving the last place for the terminator.
  printable[94] = 0;
  const struct {
    const char* name;
    const char* characters;
  } fonts[] = {{"@font.png", printable}, {"@numbers.png", "0123456789"}, {"@numbers-condensed.png", "0123456789"}};
  for (const auto& font : fonts) {
    Font f;
    font_load(&f, font.name, font.characters);
    ASSERT_NE(f.pixels, nullptr) << font.name;
    float height = f.glyphs[uint8_t(font.characters[0])][3] - f.glyphs[uint8_t(font.characters[0])][1];
    for (const char* c = font.characters; *c; c++) {
      const float* g = f.glyphs[uint8_t(*c)];
      EXPECT_FLOAT_EQ(g[3] - g[1], height) << font.name << " '" << *c << "'";
      EXPECT_GT(f.advances[uint8_t(*c)], 0.1f) << font.name << " '" << *c << "'";
      EXPECT_LT(f.advances[uint8_t(*c)], 1.5f) << font.name << " '" << *c << "'";
    }
    EXPECT_FLOAT_EQ(f.advances[uint8_t(' ')], f.advances[uint8_t('-')]);
    free(f.pixels);
  }
  // Drops the folders found here, so later tests do not inherit them.
  search_folders_reset_for_test();
  file_index_reset_for_test();
}

}  // namespace
