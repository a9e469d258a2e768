/*
 * Checks the recolouring of a single channel value, and the whole mip chain painted for a plate
 * without text, pixel by pixel on each level.
 */
#include "assets/number_plate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "assets/mipchain.h"

namespace {

TEST(NumberPlateTest, RecolouringBetweenForegroundAndBackground) {
  // The value runs from the foreground at 0 to the background at 255, so background 0 with
  // foreground 255 inverts it.
  struct Case {
    uint8_t v, background, foreground, want;
  } cases[] = {
      {128, 0, 255, 126},  // the single-precision factor puts 255 - 128.0 just below 127
      {128, 255, 0, 128},  {255, 0, 255, 0}, {0, 0, 255, 255},
      {77, 255, 0, 77},    // white background and black ink change nothing
      {200, 255, 0, 200},
  };
  for (const Case& c : cases)
    EXPECT_EQ(number_plate_recolour(c.v, c.background, c.foreground), c.want) << int(c.v) << " " << int(c.background);
}

TEST(NumberPlateTest, AnEmptyPlateIsTransparentBackgroundWithAClearRing) {
  const uint8_t background[3] = {0, 0, 255}, foreground[3] = {255, 255, 0};
  uint8_t* chain = number_plate_paint("", 16, 16, background, foreground);
  ASSERT_NE(chain, nullptr);
  int levels = mipchain_levels(16, 16);
  for (int k = 0; k < levels; k++) {
    int w, h;
    const uint8_t* level = chain + mipchain_level_offset(16, 16, 4, k, &w, &h);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const uint8_t* p = level + (size_t(y) * size_t(w) + size_t(x)) * 4;
        // The ring is one pixel wide on each level and does not shrink with it: 4 x 4 keeps a 2 x
        // 2 middle, while 2 x 2 and 1 x 1 are all ring.
        bool ring = x == 0 || y == 0 || x == w - 1 || y == h - 1;
        std::vector<uint8_t> want = ring ? std::vector<uint8_t>{255, 255, 255, 0} : std::vector<uint8_t>{0, 0, 255, 0};
        EXPECT_EQ(std::vector<uint8_t>(p, p + 4), want) << "level " << k << " at " << x << "," << y;
      }
  }
  free(chain);
}

}  // namespace
