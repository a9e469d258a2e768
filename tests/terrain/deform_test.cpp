/*
 * Checks that deforming the ground moves heights with a smooth falloff, keeps the height range and
 * change counters up to date, and relights the samples affected. Other tests relight chosen
 * rectangles under known lights and compare the bytes, or mark rectangles of ground textures as
 * out of date and look at the stamps and flags left behind. Deformation relights with the global
 * track_lighting, and marking reads the global ground_detail, so tests that change either put it
 * back afterwards.
 */
#include "terrain/deform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ground_fixture.h"

namespace {

float hills(int c, int r) { return 3.0f * std::sin(c * 0.3f) + 2.0f * std::cos(r * 0.21f); }

// Restores the light in its destructor, so it is put back even when an ASSERT leaves the test
// early.
struct LightGuard {
  Lighting saved = track_lighting;
  ~LightGuard() { track_lighting = saved; }
};

TEST(TerrainDeform, ZeroAmountChangesNothingAtAll) {
  TerrainPtr t = ground_make(3, 1.0f, hills);
  std::vector<float> before(t->heights, t->heights + t->size * t->size);
  std::vector<uint8_t> shading(t->shading, t->shading + t->size * t->size * 3);
  terrain_deform(t.get(), 8, 8, 3, 0);
  EXPECT_EQ(std::vector<float>(t->heights, t->heights + t->size * t->size), before);
  EXPECT_EQ(std::vector<uint8_t>(t->shading, t->shading + t->size * t->size * 3), shading);
  // A zero amount returns before any bookkeeping, unlike locked ground, which still counts a
  // change.
  EXPECT_EQ(t->modified, 0u);
  EXPECT_EQ(t->lod_changes, 0);
}

TEST(TerrainDeform, SmoothFalloffInsideTheRadius) {
  TerrainPtr t = ground_make(3, 1.0f, hills);
  // The centre lies between samples so that distances differ in every direction. The box 7.3..13.3
  // by 9.6..15.6 holds samples 8..13 and 10..15, the limits checked below.
  const float x = 10.3f, z = 12.6f, radius = 3, amount = -0.75f;
  std::vector<float> before(t->heights, t->heights + t->size * t->size);
  terrain_deform(t.get(), x, z, radius, amount);
  int changed = 0;
  for (int r = 0; r < t->size; r++) {
    for (int c = 0; c < t->size; c++) {
      float delta = t->heights[r * t->size + c] - before[r * t->size + c];
      double d = std::hypot(x - c, z - r);
      if (d >= radius) {
        EXPECT_EQ(delta, 0) << c << "," << r;
        continue;
      }
      double k = d / radius;
      // The falloff is 1 at the centre and 0 at the radius, with no slope at either end. Sample
      // (10, 13) is 0.5 away, so k = 1/6 and it gets 0.926 of the amount, about -0.694.
      EXPECT_NEAR(delta, amount * (1 - 3 * k * k + 2 * k * k * k), 1e-5) << c << "," << r;
      EXPECT_TRUE(c >= 8 && c <= 13 && r >= 10 && r <= 15) << c << "," << r;
      if (delta != 0) changed++;
    }
  }
  EXPECT_GT(changed, 20);
  // The nearest sample, (10, 13), gets almost the whole amount.
  EXPECT_LT(t->heights[13 * t->size + 10] - before[13 * t->size + 10], amount * 0.9f);
  EXPECT_EQ(t->modified, 3u);
  EXPECT_EQ(t->lod_changes, 1);
  EXPECT_LE(t->min_height, t->heights[13 * t->size + 10]);
}

TEST(TerrainDeform, OverTheEdgeOnlyTheInsideChanges) {
  TerrainPtr t = ground_make(2, 1.0f, [](int, int) { return 0.0f; });
  int s = t->size;
  // The ground has 9 samples a side, so the second spot is at x = 7.9, beside the last column. The
  // later ones are off the ground, far beyond int range when converted, or not a number.
  const float spots[][2] = {{0.2f, 0.4f}, {(float)s - 1.1f, 3}, {-2, -2}, {1e9f, 4}, {NAN, 2}};
  for (auto& p : spots) terrain_deform(t.get(), p[0], p[1], 3, 1);
  // The first two spots raise the corner and the far edge; nothing else happens.
  EXPECT_GT(t->heights[0], 0);
  EXPECT_GT(t->heights[3 * s + s - 1], 0);
  EXPECT_EQ(t->heights[(s - 1) * s], 0);
  // Huge radii visit only the grid.
  terrain_deform(t.get(), 4, 4, 1e30f, 0.5f);
  // The square of 1e30 exceeds the range of a float, so the falloff must not turn it into an
  // infinite or NAN height.
  for (int k = 0; k < s * s; k++) EXPECT_TRUE(std::isfinite(t->heights[k]));
}

TEST(TerrainDeform, LockedGroundKeepsItsHeightsButIsStillReshadedAndCounted) {
  LightGuard guard;
  track_lighting.sun_vector[0] = 0;
  track_lighting.sun_vector[1] = 1;
  track_lighting.sun_vector[2] = 0;
  TerrainPtr t = ground_make(3, 1.0f, hills);
  t->deform_locked = 1;
  std::vector<float> before(t->heights, t->heights + t->size * t->size);
  terrain_deform(t.get(), 8, 8, 3, 2);
  EXPECT_EQ(std::vector<float>(t->heights, t->heights + t->size * t->size), before);
  EXPECT_EQ(t->modified, 0u);
  EXPECT_EQ(t->lod_changes, 1);
  // Shading starts at 0 and the sun stands overhead, so a nonzero byte proves the sample was
  // relit.
  EXPECT_NE(t->shading[(8 * t->size + 8) * 3], 0);
  EXPECT_EQ(t->shading[(1 * t->size + 1) * 3], 0);  // outside the rectangle
}

TEST(TerrainDeform, RaisingAboveTheRangeWidensIt) {
  TerrainPtr t = ground_make(3, 1.0f, [](int, int) { return 1.0f; });
  terrain_deform(t.get(), 8, 8, 2, 5);
  EXPECT_FLOAT_EQ(t->max_height, 6.0f);  // the sample at the centre gets all of it
  EXPECT_FLOAT_EQ(t->min_height, 1.0f);
  // This dent is about 7 samples from the first, and both radii are 2, so it starts from untouched
  // ground: 1 - 4 = -3.
  terrain_deform(t.get(), 3, 3, 2, -4);
  EXPECT_FLOAT_EQ(t->min_height, -3.0f);
}

TEST(TerrainReshade, FlatGroundUnderAVerticalWhiteSunIsHalfBright) {
  TerrainPtr t = ground_make(3, 2.0f, [](int, int) { return 4.0f; });
  Lighting light = {{0, 1, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0.25f, 5000, 0};
  terrain_reshade_with(t.get(), &light, -5, -5, 100, 100);
  // Light is scaled by half: 1 * 0.5 * 255 = 127.5, cut to 127. The rectangle reaches past the
  // ground on all sides and is clamped to it.
  for (int k = 0; k < t->size * t->size * 3; k++) ASSERT_EQ(t->shading[k], 127) << k;
  // Half shadow halves the sunlight; ambient adds.
  t->shadows[0] = 255 - 51;  // the shadow file said 51 of 255
  light.ambient[1] = 0.5f;
  terrain_reshade_with(t.get(), &light, 0, 0, 0, 0);
  // Shadows are stored inverted, so 204 leaves (255 - 204) / 255 = 0.2 of the sun. Red becomes 25,
  // and green, with 0.5 ambient added, 89. Ambient is not shadowed.
  EXPECT_EQ(t->shading[0], (int)((1 * 0.2f + 0) * 0.5f * 255));
  EXPECT_EQ(t->shading[1], (int)((1 * 0.2f + 0.5f) * 0.5f * 255));
  // Bright light is limited to 255.
  light.sun_color[2] = 9;
  terrain_reshade_with(t.get(), &light, 1, 1, 1, 1);
  EXPECT_EQ(t->shading[(t->size + 1) * 3 + 2], 255);
}

TEST(TerrainReshade, DynamicLightingWritesTheNormalMap) {
  TerrainPtr t = ground_make(3, 1.0f, [](int c, int) { return (float)c; });  // 45 degrees along x
  t->dynamic_lighting = 1;
  t->normal_map = (uint8_t*)calloc((size_t)t->size * t->size * 3, 1);
  t->shadows[4 * t->size + 4] = 55;
  Lighting light = LIGHTING_DEFAULTS;
  terrain_reshade_with(t.get(), &light, 4, 4, 4, 4);
  const uint8_t* m = &t->normal_map[(4 * t->size + 4) * 3];
  // The normal is (-0.707, 0.707, 0). Its x is stored as 128 - 89 = 39 and its zero z as 128; the
  // middle byte holds the light left by the shadow, 255 - 55 = 200, instead of y.
  EXPECT_EQ(m[0], 128 + (int)(-0.70710678f * 127));
  EXPECT_EQ(m[1], 200);
  EXPECT_EQ(m[2], 128);
}

// The shading left by a deformation must equal a full reshade of the
// result: every sample whose normal changed was relit.
TEST(TerrainReshade, DeformationRelightsEveryChangedNormal) {
  LightGuard guard;
  track_lighting = LIGHTING_DEFAULTS;
  // The sun is tilted along both x and z, so a stale normal in either direction alters the
  // shading.
  float v[3] = {0.3f, 0.8f, -0.5f};
  float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int c = 0; c < 3; c++) track_lighting.sun_vector[c] = v[c] / len;
  const float spacing[] = {1.0f, 2.0f, 0.7f};
  for (float sp : spacing) {
    TerrainPtr t = ground_make(4, sp, hills);
    terrain_reshade(t.get(), 0, 0, t->size, t->size);
    // Places and radii are in samples and are scaled by the spacing below; the amount is in feet
    // and is not. A normal depends on neighbouring heights, so samples just outside the radius
    // need relighting too.
    const float spots[][4] = {{10.3f, 12.6f, 3, -0.5f}, {20, 20, 2, 1}, {0.5f, 30, 4, 0.8f}, {15.5f, 7.25f, 1.5f, -2}};
    for (auto& p : spots) terrain_deform(t.get(), p[0] * sp, p[1] * sp, p[2] * sp, p[3]);
    size_t bytes = (size_t)t->size * t->size * 3;
    std::vector<uint8_t> after(t->shading, t->shading + bytes);
    terrain_reshade(t.get(), 0, 0, t->size, t->size);
    EXPECT_EQ(after, std::vector<uint8_t>(t->shading, t->shading + bytes)) << sp;
  }
}

struct StampTerrain {
  TerrainPtr t = ground_make(9, 1.0f, [](int, int) { return 0.0f; });  // 1025 samples, 8 x 8 base textures
  StampTerrain(int method) {
    t->method = method;
    t->base_texture_stamps = (int32_t*)calloc(64, sizeof(int32_t));
    // (8 + 2) / 3 rounds up to 3 blocks a side. Nine blocks at one bit each need the two bytes
    // allocated next.
    t->shading_blocks_per_side = ((1024 / 128) + 2) / 3;
    t->shading_block_dirty = (uint8_t*)calloc(2, 1);
    t->frame_stamp = 17;
    t->camera_cell[0] = 300;
    t->camera_cell[1] = 260;
  }
};

TEST(GroundTexturesMarkDirty, SoftwareStampsTheTexturesOverTheRectangleOnce) {
  GroundDetail saved = ground_detail;
  ground_detail.first_window_level = 1;
  StampTerrain s(GROUND_TEXTURE_SOFTWARE);
  Terrain* t = s.t.get();
  ground_textures_mark_dirty(t, 300, 260, 310, 270);  // inside base texture (2, 2)
  for (int k = 0; k < 64; k++) EXPECT_EQ(t->base_texture_stamps[k], k == 2 * 8 + 2 ? 17 : 0) << k;
  // Level 1 textures cover 4 cells; the window starts at ((cell - 2) >> 2) - 1.
  int ox = ((300 - 2) >> 2) - 1, oz = ((260 - 2) >> 2) - 1;
  for (int j = 0; j < 4; j++) {
    for (int k = 0; k < 4; k++) {
      // Touching edges count as meeting. Here ox = 73 and oz = 63, so column 1 covers cells
      // 296..300 and is stamped for its edge at 300, while column 0 ends at 296 and is not.
      bool meets = !(310 < (ox + k) * 4 || 300 > (ox + k + 1) * 4) && !(270 < (oz + j) * 4 || 260 > (oz + j + 1) * 4);
      EXPECT_EQ(t->window_stamps[1][j][k], meets ? 17 : 0) << j << "," << k;
    }
  }
  EXPECT_EQ(t->window_stamps[0][0][0], 0);  // level 0 is below the first window level
  // A second change before recomposition keeps the first stamp.
  t->frame_stamp = 30;
  ground_textures_mark_dirty(t, 300, 260, 310, 270);
  // The stamp thus tells the frame of the earliest change still waiting, not the latest.
  EXPECT_EQ(t->base_texture_stamps[2 * 8 + 2], 17);
  EXPECT_EQ(t->shading_block_dirty[0], 0);
  ground_detail = saved;
}

TEST(GroundTexturesMarkDirty, HardwareFlagsTheShadingBlocks) {
  struct Case {
    int x0, z0, x1, z1;
    unsigned bits;  // blocks row * 3 + column
  };
  // A block spans three base textures, 384 cells. Cells 380..390 cross into block 1, 383..384 both
  // ways touch four blocks, and 5000 is clamped to the last block, 2 * 3 + 2 = 8.
  const Case cases[] = {
      {380, 10, 390, 20, 0x3},
      {0, 0, 0, 0, 0x1},
      {770, 770, 5000, 5000, 1u << 8},
      {383, 383, 384, 384, 0x1 | 0x2 | 0x8 | 0x10},
  };
  for (const Case& c : cases) {
    StampTerrain s(GROUND_TEXTURE_DIRECT);
    ground_textures_mark_dirty(s.t.get(), c.x0, c.z0, c.x1, c.z1);
    // Block 8 is the lowest bit of the second byte, so both bytes are joined before comparing.
    unsigned bits = s.t->shading_block_dirty[0] | (s.t->shading_block_dirty[1] << 8);
    EXPECT_EQ(bits, c.bits) << c.x0;
    EXPECT_EQ(s.t->base_texture_stamps[0], 0);
  }
}

}  // namespace
