// Flare visibility and placement with the frame's pixel given by the test:
// the side planes, the colour test, the depth tests of both kinds and the
// fade at the view's edges.
#include "render/flares.h"

#include <gtest/gtest.h>

namespace {

unsigned char pixel_rgb[3] = {255, 255, 255};
float pixel_depth = 1;
int reads = 0;
int read_x = -1, read_y = -1;

void test_colour(int x, int y, unsigned char rgb[3]) {
  reads++;
  read_x = x, read_y = y;
  for (int k = 0; k < 3; k++) rgb[k] = pixel_rgb[k];
}
float test_depth(int, int) {
  reads++;
  return pixel_depth;
}

struct Flares : ::testing::Test {
  FramePixels saved = flare_pixels;
  void SetUp() override {
    flare_pixels = {test_colour, test_depth};
    pixel_rgb[0] = pixel_rgb[1] = pixel_rgb[2] = 255;
    pixel_depth = 1;
    reads = 0;
  }
  void TearDown() override { flare_pixels = saved; }
};

const float HW = 1, HH = 0.75f, NEAR = 0.25f, FAR = 5000;

// The depth buffer value of an eye depth d.
float depth_of(float d) { return (FAR * (d - NEAR)) / (d * (FAR - NEAR)); }

TEST_F(Flares, OnlyInFrontAndInsideTheSidePlanes) {
  struct Case {
    Vec3 e;
    int seen;
  } cases[] = {
      {{0, 0, -10}, 1},     {{0, 0, 10}, 0},    {{0, 0, 0}, 0},  // behind, at the camera
      {{11, 0, -10}, 0},    {{0, 8, -10}, 0},   {{-9, -7, -10}, 1},
  };
  for (const Case& c : cases) {
    reads = 0;
    FlareView v = flare_view(c.e, 1, HW, HH, 800, 600, NEAR, FAR);
    EXPECT_EQ(v.intensity > 0, c.seen == 1) << c.e.x << " " << c.e.y << " " << c.e.z;
    if (!c.seen) {
      EXPECT_EQ(reads, 0);
    }
  }
  // The pixel under the source, from the bottom left.
  flare_view({0.5f, -0.375f, -1}, 1, HW, HH, 800, 600, NEAR, FAR);
  EXPECT_EQ(read_x, 600);
  EXPECT_EQ(read_y, 150);
}

TEST_F(Flares, ColourTestRejectsAnyChannelAt223) {
  for (int channel = 0; channel < 3; channel++) {
    pixel_rgb[0] = pixel_rgb[1] = pixel_rgb[2] = 224;
    EXPECT_GT(flare_view({0, 0, -1}, 1, HW, HH, 800, 600, NEAR, FAR).intensity, 0);
    pixel_rgb[channel] = 223;
    reads = 0;
    EXPECT_EQ(flare_view({0, 0, -1}, 1, HW, HH, 800, 600, NEAR, FAR).intensity, 0) << channel;
    EXPECT_EQ(reads, 1);  // no depth read after a failed colour
  }
}

TEST_F(Flares, DirectionsNeedFortyPercentPointsNothingNearer) {
  float range = FAR - NEAR;
  pixel_depth = depth_of(NEAR + 0.41f * range);
  EXPECT_GT(flare_view({0, 0, -1}, 1, HW, HH, 800, 600, NEAR, FAR).intensity, 0);
  pixel_depth = depth_of(NEAR + 0.39f * range);
  EXPECT_EQ(flare_view({0, 0, -1}, 1, HW, HH, 800, 600, NEAR, FAR).intensity, 0);
  // A point 100 ft ahead: hidden behind something drawn at 60 ft, seen over
  // something at 140 ft.
  pixel_depth = depth_of(60);
  EXPECT_EQ(flare_view({0, 0, -100}, 0, HW, HH, 800, 600, NEAR, FAR).intensity, 0);
  pixel_depth = depth_of(140);
  EXPECT_GT(flare_view({0, 0, -100}, 0, HW, HH, 800, 600, NEAR, FAR).intensity, 0);
  // Planes that meet (far = near) still answer.
  pixel_depth = 0.5f;
  EXPECT_GT(flare_view({0, 0, -100}, 0, HW, HH, 800, 600, 1, 1).intensity, 0);
}

TEST_F(Flares, FadesInTheEdgeBorder) {
  float w = HH / 32;
  struct Case {
    float sx, sy, intensity;
  } cases[] = {
      {0, 0, 1}, {HW - w / 2, 0, 0.5f}, {0, -HH + w / 4, 0.25f}, {-HW + w / 2, HH - w / 4, 0.25f}, {HW - w, 0, 1},
  };
  for (const Case& c : cases) {
    FlareView v = flare_view({c.sx * 10, c.sy * 10, -10}, 1, HW, HH, 800, 600, NEAR, FAR);
    EXPECT_NEAR(v.intensity, c.intensity, 1e-3f) << c.sx << " " << c.sy;
    EXPECT_NEAR(v.sx, c.sx, 1e-6f);
    EXPECT_NEAR(v.sy, c.sy, 1e-6f);
  }
}

TEST(FlareElements, CentresAlongAndAcrossTheLine) {
  float cx, cy;
  flare_element_centre(0, 1, 0.3f, 0.2f, &cx, &cy);
  EXPECT_FLOAT_EQ(cx, 0.3f);
  EXPECT_FLOAT_EQ(cy, 0.2f);
  flare_element_centre(0, -1, 0.3f, 0.2f, &cx, &cy);  // mirrored through the centre
  EXPECT_FLOAT_EQ(cx, -0.3f);
  EXPECT_FLOAT_EQ(cy, -0.2f);
  flare_element_centre(2, 0.5f, 0.3f, 0.2f, &cx, &cy);  // a (sy, -sx) + b (sx, sy)
  EXPECT_FLOAT_EQ(cx, 2 * 0.2f + 0.5f * 0.3f);
  EXPECT_FLOAT_EQ(cy, -2 * 0.3f + 0.5f * 0.2f);
}

}  // namespace
