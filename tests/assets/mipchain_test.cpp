/*
 * Checks how a mip chain is laid out, one block holding the picture and then its ever smaller
 * levels, and how the filters fill it. The tests write pixels into the first level, run a build or
 * a reduction over the same block and compare the bytes behind that level with results worked out
 * by hand. The block must already have room for the smaller levels when a filter runs, or it would
 * write past the end.
 */
#include "assets/mipchain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Level {
  int w, h;
};

std::vector<Level> levels_of(int w, int h) {
  std::vector<Level> out;
  for (int k = 0; k < mipchain_levels(w, h); k++) {
    Level l;
    mipchain_level_offset(w, h, 4, k, &l.w, &l.h);
    out.push_back(l);
  }
  return out;
}

TEST(MipChainTest, LevelsHalveDownToOnePixelAndTheBlockHoldsThemAll) {
  std::vector<Level> l = levels_of(8, 2);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[1].w, 4);
  // A side halves rounding down but stops at 1, so 8 x 2 goes on as 4 x 1, 2 x 1 and 1 x 1.
  EXPECT_EQ(l[1].h, 1);
  EXPECT_EQ(l[2].w, 2);
  EXPECT_EQ(l[3].w, 1);
  EXPECT_EQ(mipchain_bytes(8, 2, 4), size_t(16 + 4 + 2 + 1) * 4);
  EXPECT_EQ(mipchain_bytes(1, 1, 3), 3u);
  EXPECT_EQ(mipchain_bytes(300, 200, 3), size_t(300 * 200 + 150 * 100 + 75 * 50 + 37 * 25 + 18 * 12 + 9 * 6 + 4 * 3 + 2 * 1 + 1) * 3);
}

TEST(MipChainTest, SizesOutsideTheLimitsAreRefused) {
  // The side limit includes 16384. The whole size is limited too: 16384 x 16384 x 4 has sides that
  // pass and is refused, while 8192 x 8192 x 4 passes.
  struct Case {
    int w, h, ch;
    bool ok;
  } cases[] = {{1, 1, 3, true},     {16384, 1, 4, true}, {0, 5, 3, false},      {5, -1, 3, false},
               {16385, 1, 3, false}, {4, 4, 5, false},  {16384, 16384, 4, false}, {8192, 8192, 4, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(image_size_ok(c.w, c.h, c.ch), c.ok) << c.w << "x" << c.h << "x" << c.ch;
    EXPECT_EQ(mipchain_bytes(c.w, c.h, c.ch) != 0, c.ok);
  }
  EXPECT_EQ(mipchain_alloc(0, 3, 3), nullptr);
}

// One 2 x 2 RGBA block reduced to one pixel, with and without max alpha.
struct Reduce {
  uint8_t px[4][4];
  int flags;
  uint8_t want[4];
};

TEST(MipChainTest, AlphaWeightedBoxFilter) {
  // With all weights 0 a weighted mean would divide by zero, hence the plain one. Alpha is the
  // mean rounded down, 255 / 4 = 63, or the largest with MIP_MAX_ALPHA. In the 1:3 case colour is
  // 100 x 192 / 256 = 75 and alpha 256 / 4 = 64.
  Reduce cases[] = {
      // all transparent: plain mean colour, alpha 0
      {{{10, 20, 30, 0}, {30, 40, 50, 0}, {50, 60, 70, 0}, {70, 80, 91, 0}}, 0, {40, 50, 60, 0}},
      // all opaque: plain mean colour
      {{{10, 20, 30, 255}, {30, 40, 50, 255}, {50, 60, 70, 255}, {70, 80, 91, 255}}, 0, {40, 50, 60, 255}},
      // one opaque texel: its colour only, alpha 63 or 255
      {{{200, 0, 0, 0}, {0, 200, 0, 0}, {0, 0, 200, 0}, {9, 99, 199, 255}}, 0, {9, 99, 199, 63}},
      {{{200, 0, 0, 0}, {0, 200, 0, 0}, {0, 0, 200, 0}, {9, 99, 199, 255}}, MIP_MAX_ALPHA, {9, 99, 199, 255}},
      // weights 1:3
      {{{0, 0, 0, 64}, {100, 100, 100, 192}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 0, {75, 75, 75, 64}},
  };
  for (const Reduce& c : cases) {
    uint8_t chain[5 * 4];
    memcpy(chain, c.px, 16);
    mip_downsample(chain, 2, 2, 4, c.flags);
    EXPECT_EQ(0, memcmp(chain + 16, c.want, 4)) << int(chain[16]) << "," << int(chain[17]) << "," << int(chain[18])
                                                << "," << int(chain[19]);
  }
}

TEST(MipChainTest, OddSidesDropTheirLastRowAndColumn) {
  // 3 x 1 RGB: the 1 x 1 level is the mean of the first two pixels.
  uint8_t rgb[4 * 3] = {10, 20, 30, 20, 40, 61, 255, 255, 255};
  mipchain_build_rgb(rgb, 3, 1);
  EXPECT_EQ(rgb[9], 15);
  EXPECT_EQ(rgb[10], 30);
  EXPECT_EQ(rgb[11], 45);
  // 1 x 3 RGBA column: the line rule with alpha weights.
  uint8_t col[4 * 4] = {0, 0, 0, 255, 100, 100, 100, 85, 7, 7, 7, 7};
  mipchain_build_rgba(col, 1, 3);
  // The weights 255 and 85 give 100 x 85 / 340 = 25, and alpha is 340 / 2 = 170.
  EXPECT_EQ(col[12], 25);
  EXPECT_EQ(col[15], 170);
  // 3 x 3 RGB: one output pixel from the top-left 2 x 2 block.
  uint8_t sq[(9 + 1) * 3] = {};
  for (int i = 0; i < 9; i++) sq[i * 3] = uint8_t(i * 10);
  mipchain_build_rgb(sq, 3, 3);
  EXPECT_EQ(sq[27], (0 + 10 + 30 + 40) / 4);
}

TEST(MipChainTest, WideningKeepsEveryLevelAndMakesItOpaque) {
  size_t n = mipchain_bytes(4, 2, 3);
  uint8_t* rgb = static_cast<uint8_t*>(malloc(n));
  for (size_t i = 0; i < n; i++) rgb[i] = uint8_t(i);
  mipchain_build_rgb(rgb, 4, 2);
  uint8_t* rgba = mipchain_widen_rgba(rgb, 4, 2);
  ASSERT_NE(rgba, nullptr);
  // n / 3 is 8 + 2 + 1 pixels, so the smaller levels are compared as well as the picture.
  for (size_t p = 0; p < n / 3; p++) {
    EXPECT_EQ(rgba[p * 4], rgb[p * 3]);
    EXPECT_EQ(rgba[p * 4 + 2], rgb[p * 3 + 2]);
    EXPECT_EQ(rgba[p * 4 + 3], 255);
  }
  free(rgb);
  free(rgba);
}

}  // namespace
