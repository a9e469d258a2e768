// The projection's extents by window shape, the truncated viewport, the
// faults a cameras file or the automatic field of view can bring, and the
// sky box kept inside the far plane.
#include "render/projection.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/world_draw.h"

namespace {

TEST(Projection, ExtentsByWindowShape) {
  struct Case {
    float width, height, fov, half_width, half_height;
  } cases[] = {
      {1024, 768, 90, 1, 0.75f},                   // exactly 4:3: the horizontal extent
      {1280, 720, 90, 0.75f * 16 / 9, 0.75f},      // wider: the 4:3 view's vertical extent
      {600, 800, 90, 1, 800.0f / 600},             // narrower: the horizontal extent
      {800, 600, 60, std::tan(0.5235988f), std::tan(0.5235988f) * 0.75f},
  };
  for (const Case& c : cases) {
    Projection p = projection_compute(c.width, c.height, c.fov, 0.25f, 5000);
    EXPECT_NEAR(p.half_width, c.half_width, 1e-5f) << c.width << "x" << c.height;
    EXPECT_NEAR(p.half_height, c.half_height, 1e-5f) << c.width << "x" << c.height;
  }
  Projection p = projection_compute(1023.9f, 767.5f, 90, 0.25f, 5000);
  EXPECT_EQ(p.viewport_width, 1023);
  EXPECT_EQ(p.viewport_height, 767);
}

TEST(Projection, FaultsStayAValidFrustum) {
  struct Case {
    const char* what;
    float width, height, fov, near_plane, far_plane;
  } cases[] = {
      {"no field of view", 800, 600, 0, 0.25f, 5000},
      {"a field of view past 180", 800, 600, 200, 0.25f, 5000},
      {"a negative one", 800, 600, -60, 0.25f, 5000},
      {"not a number", 800, 600, NAN, 0.25f, 5000},
      {"no width", 0, 600, 90, 0.25f, 5000},
      {"no height", 800, 0, 90, 0.25f, 5000},
      {"far on near", 800, 600, 90, 0.25f, 0.25f},
      {"far before near", 800, 600, 90, 0.5f, 0.1f},
  };
  for (const Case& c : cases) {
    Projection p = projection_compute(c.width, c.height, c.fov, c.near_plane, c.far_plane);
    EXPECT_TRUE(std::isfinite(p.half_width) && p.half_width > 0) << c.what;
    EXPECT_TRUE(std::isfinite(p.half_height) && p.half_height > 0) << c.what;
    EXPECT_GE(p.viewport_width, 1) << c.what;
    EXPECT_GE(p.viewport_height, 1) << c.what;
    EXPECT_GT(p.far_plane, p.near_plane) << c.what;
  }
  // The limits: 1 and 179 degrees.
  EXPECT_NEAR(projection_compute(800, 600, 0, 0.25f, 5000).half_width, std::tan(0.5f * 3.14159265f / 180), 1e-6f);
  EXPECT_NEAR(projection_compute(800, 600, 500, 0.25f, 5000).half_width, std::tan(179 * 3.14159265f / 360), 1e-2f);
}

TEST(SkyBox, CornersInsideTheFarPlane) {
  EXPECT_FLOAT_EQ(sky_scale(5000), 2886);
  EXPECT_FLOAT_EQ(sky_scale(6000), 2886);
  for (float far_plane : {1000.0f, 300.0f, 0.3f}) {
    float corner = sky_scale(far_plane) * std::sqrt(3.0f);
    EXPECT_LT(corner, far_plane) << far_plane;
  }
}

}  // namespace
