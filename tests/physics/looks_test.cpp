/*
 * Feeds info strings to number_plate_colours and checks the background and foreground bytes it
 * writes, including the white plate and black digits used when a colour is missing or malformed.
 */
#include "physics/looks.h"

#include <gtest/gtest.h>

namespace {

TEST(LooksTest, PlateColoursFromTheBikeSkinsInfoText) {
  struct Case {
    const char* info;
    unsigned char background[3], foreground[3];
  } cases[] = {
      {nullptr, {255, 255, 255}, {0, 0, 0}},
      {"[numberbackground:1,0,0]", {255, 0, 0}, {0, 0, 0}},  // a red plate with black digits
      {"[numberforeground:2,-1,0.5] [numberbackground:0,0,0.25]", {0, 0, 63}, {255, 0, 127}},
      {"[numberbackground:1,0]", {255, 255, 255}, {0, 0, 0}},  // all three or nothing
      {"[numberbackground: 0.5,0.5, 0.5]", {127, 127, 127}, {0, 0, 0}},
      {"[numberbackground:0.5 ,0.5,0.5]", {255, 255, 255}, {0, 0, 0}},  // the format's commas follow at once
      {"[numberforeground:nan,1,1]", {255, 255, 255}, {0, 255, 255}},
  };
  // Components are clamped to 0..1, scaled by 255 and truncated: 0.25 gives 63.75, stored as 63,
  // while 2 gives 255 and both -1 and nan give 0.
  for (const Case& c : cases) {
    unsigned char background[3], foreground[3];
    number_plate_colours(c.info, background, foreground);
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(background[k], c.background[k]) << (c.info ? c.info : "none") << " " << k;
      EXPECT_EQ(foreground[k], c.foreground[k]) << (c.info ? c.info : "none") << " " << k;
    }
  }
}

}  // namespace
