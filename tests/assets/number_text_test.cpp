#include "assets/number_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "font_fixture.h"

using namespace font_fixture;

namespace {

struct NumberTextTest : ::testing::Test {
  TempFolder folder;
  void SetUp() override {
    // Normal digits 20 pixels wide and 16 high, condensed ones 15 wide.
    digits_load(&font_numbers, folder, "n.png", font_png(std::vector<int>(10, 20), 16, 0, 255));
    digits_load(&font_numbers_condensed, folder, "c.png", font_png(std::vector<int>(10, 15), 16, 0, 128));
  }
  void TearDown() override {
    free(font_numbers.pixels);
    free(font_numbers_condensed.pixels);
    font_numbers = Font{};
    font_numbers_condensed = Font{};
  }
  // A transparent white picture with the text painted; the first and last
  // painted columns of its middle row.
  std::vector<uint8_t> paint(int w, int h, const char* text, int* first = nullptr, int* last = nullptr) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 1] = px[i + 2] = 255, px[i + 3] = 0;
    number_text_rasterise(px.data(), w, h, 1, 1, 1, 1, text);
    int f = -1, l = -1;
    for (int x = 0; x < w; x++)
      if (px[(size_t(h / 2) * size_t(w) + size_t(x)) * 4 + 3]) {
        if (f < 0) f = x;
        l = x;
      }
    if (first) *first = f;
    if (last) *last = l;
    return px;
  }
};

TEST_F(NumberTextTest, CentredAndCondensedWhenTooWide) {
  int first, last;
  std::vector<uint8_t> px = paint(64, 32, "999", &first, &last);
  EXPECT_EQ(first, 2);  // 32 - 60 / 2
  EXPECT_EQ(last, 61);
  const uint8_t* p = &px[(size_t(16) * 64 + 10) * 4];
  EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{0, 0, 0, 255}));  // opaque black glyph
  // 9 x 48 / 8 = 54 < 60: the condensed digits, 45 wide, from 24 - 22.
  px = paint(48, 32, "999", &first, &last);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 46);
  // Glyph alpha 128 over transparent white: alpha (128/255)^2 x 255 = 64.
  p = &px[(size_t(16) * 48 + 10) * 4];
  EXPECT_EQ(p[3], 64);
  EXPECT_NEAR(p[0], 127, 1);  // half way from white to black
}

TEST_F(NumberTextTest, ATintBelowOneColoursAndFadesTheGlyph) {
  // Opaque grey 200 digits, tinted (0.5, 0.25, 1) at half alpha over
  // transparent white: each channel half white, half tinted grey, and alpha
  // the square of 0.5.
  free(font_numbers.pixels);
  digits_load(&font_numbers, folder, "g.png", font_png(std::vector<int>(10, 20), 16, 200, 255));
  std::vector<uint8_t> px(64 * 32 * 4);
  for (size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 1] = px[i + 2] = 255, px[i + 3] = 0;
  number_text_rasterise(px.data(), 64, 32, 0.5f, 0.25f, 1, 0.5f, "7");
  const uint8_t* p = &px[(size_t(16) * 64 + 30) * 4];
  EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{177, 152, 227, 63}));
  const uint8_t* outside = &px[(size_t(16) * 64 + 5) * 4];
  EXPECT_EQ(std::vector<uint8_t>(outside, outside + 4), (std::vector<uint8_t>{255, 255, 255, 0}));
}

TEST_F(NumberTextTest, EscapesAndOtherCharactersTakeNoRoom) {
  int first, last;
  paint(64, 32, "\033[1;31m9x9", &first, &last);
  EXPECT_EQ(first, 12);  // two digits: 32 - 20
  EXPECT_EQ(last, 51);
  std::vector<uint8_t> blank = paint(64, 32, "", &first);
  EXPECT_EQ(first, -1);
  // Without the fonts nothing is painted.
  free(font_numbers.pixels);
  font_numbers = Font{};
  paint(64, 32, "7", &first);
  EXPECT_EQ(first, -1);
}

TEST_F(NumberTextTest, NumbersWiderThanThePictureAreCutOnBothSides) {
  int first, last;
  std::vector<uint8_t> px = paint(20, 32, "123456", &first, &last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 19);
}

}  // namespace
