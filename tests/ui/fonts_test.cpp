#include "ui/fonts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "font_fixture.h"
#include "files/util.h"

using namespace font_fixture;

namespace {

TEST(FontLoadTest, CellsFollowTheDividers) {
  // Dividers at x = 0, 10 and 25 of a 40-pixel row: two cells, then the
  // next character starts the next row (here the top again).
  TempFolder folder;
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
  EXPECT_FLOAT_EQ(f.advances['z'], 2.0f / 3);
  // Dividers are cleared to transparent white, glyph pixels kept.
  ASSERT_NE(f.pixels, nullptr);
  for (int x : {0, 10, 25}) {
    const uint8_t* p = f.pixels + size_t(x) * 4;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 4), std::string("\xff\xff\xff\x00", 4)) << x;
  }
  EXPECT_EQ(f.pixels[(40 * 5 + 3) * 4], 9);
  free(f.pixels);
}

TEST(FontLoadTest, AMissingImageLeavesTheFontEmpty) {
  int before = console_ring.next;
  Font f;
  font_load(&f, "/nonexistent/font.png", "0123456789");
  EXPECT_EQ(f.pixels, nullptr);
  EXPECT_EQ(f.texture, 0u);
  EXPECT_FLOAT_EQ(f.advances['0'], 2.0f / 3);
  EXPECT_STREQ(console_ring.lines[before], "Can't open font '/nonexistent/font.png'");
}

}  // namespace
