#include "terrain/compose_sw.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "lod_fixture.h"
#include "terrain/decals.h"
#include "terrain/pixel_spans.h"

namespace {

// An RGBA mip chain whose level k is filled by fill(level, x, y).
std::vector<uint8_t> chain(int w, int h, const std::function<std::array<uint8_t, 4>(int, int, int)>& fill) {
  std::vector<uint8_t> out;
  for (int level = 0;; level++) {
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        auto p = fill(level, x, y);
        out.insert(out.end(), p.begin(), p.end());
      }
    }
    if (w == 1 && h == 1) break;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  return out;
}

struct Compose : ::testing::Test {
  LodTerrainPtr t = lod_terrain_make(6, 2.0f, [](int, int) { return 0.0f; });
  int saved_mmx = mmx_enabled;
  GroundDetail saved_detail = ground_detail;
  std::vector<uint8_t> gradient = chain(32, 32, [](int level, int x, int y) {
    return std::array<uint8_t, 4>{(uint8_t)(x * 8), (uint8_t)(y * 8), (uint8_t)(level * 40), 255};
  });
  void SetUp() override {
    mmx_enabled = 0;
    memset(t->shading, 128, (size_t)t->size * t->size * 3);
    t->tile_count = 2;
    t->tile_pixels[0] = gradient.data();
    t->tile_width[0] = t->tile_height[0] = 32;
  }
  void TearDown() override {
    if (t->decals.items) decal_storage_free(t.get());
    mmx_enabled = saved_mmx;
    ground_detail = saved_detail;
  }
  const uint8_t* pixel(int x, int y) const { return t->compose_buffer + ((size_t)y * t->texture_size + x) * 3; }
  void add_decal(float x, float z, float angle, float size, float aspect, const std::vector<uint8_t>& image, int w, int h) {
    if (!t->decals.items) {
      ASSERT_TRUE(decal_storage_create(t.get()));
    }
    Decal d = {};
    d.pixels = image.data();
    d.width = w;
    d.height = h;
    d.x = x;
    d.z = z;
    d.angle = angle;
    d.size = size;
    d.aspect = aspect;
    d.sin_angle = std::sin(angle);
    d.cos_angle = std::cos(angle);
    ASSERT_TRUE(decal_append(t.get(), &d));
    decal_grid_insert(t.get(), t->decals.count - 1);
  }
};

// One tile over the whole image shows its picture from 1/16 to 15/16 at
// full size; full light (128) leaves it unchanged.
TEST_F(Compose, OneTileFillsTheImageWithItsInnerPart) {
  ground_texture_image_sw(t.get(), 5, 7, 1);
  struct Case {
    int x, y, tx, ty;
  };
  // Pixel x shows texel trunc((x + 0.5) * 28/128 + 2).
  for (Case c : {Case{0, 0, 2, 2}, Case{127, 127, 29, 29}, Case{64, 10, 16, 4}, Case{100, 50, 23, 13}}) {
    EXPECT_EQ(pixel(c.x, c.y)[0], c.tx * 8) << c.x;
    EXPECT_EQ(pixel(c.x, c.y)[1], c.ty * 8) << c.y;
    EXPECT_EQ(pixel(c.x, c.y)[2], 0);
  }
  EXPECT_EQ(t->ground_quad_count, 1);
}

// A base texture: 64 x 64 tiles of 2 x 2 pixels, each read at the level
// where a pixel steps at most one texel (32 texels shown over 1.75 pixels:
// level 4, 2 x 2 texels). A tile without a picture stays black.
TEST_F(Compose, ManyTilesReadReducedLevelsAndMissingPicturesStayBlack) {
  for (int k = 0; k < 64 * 64; k++) t->tile_map[k] = (uint8_t)((k % 64 + k / 64) % 2);
  ground_texture_image_sw(t.get(), 0, 0, 64);
  for (int y = 0; y < 128; y++) {
    for (int x = 0; x < 128; x++) {
      int tile = ((x / 2) + (y / 2)) % 2;
      const uint8_t* p = pixel(x, y);
      if (tile == 1) {
        ASSERT_EQ(p[0] + p[1] + p[2], 0) << x << "," << y;
      } else {
        ASSERT_EQ(p[2], 4 * 40) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(t->ground_quad_count, 64 * 64);
}

// The shading is sampled bilinearly at the pixel's place: 2 * count samples
// across the image from the texture's first sample.
TEST_F(Compose, ShadingIsSampledAtThePixelsPlace) {
  int s = t->size;
  for (int r = 0; r < s; r++) {
    for (int c = 0; c < s; c++) {
      for (int k = 0; k < 3; k++) t->shading[((size_t)r * s + c) * 3 + k] = (uint8_t)(c * 2 + r);
    }
  }
  for (int mmx : {0, 1}) {
    mmx_enabled = mmx;
    ground_texture_image_sw(t.get(), 2, 3, 1);
    // Pixel (0, 0) lies on sample (4, 6): light 14 of 128.
    int expected = (2 * 8 * 14) / 128;
    EXPECT_NEAR(pixel(0, 0)[0], expected, mmx ? 1 : 0);
    // Pixel (64, 64) lies on sample (5, 7): 17 / 128 of the texel there.
    const uint8_t* p = pixel(64, 64);
    EXPECT_NEAR(p[0], (16 * 8 * 17) / 128, mmx ? 1 : 0);
    EXPECT_NEAR(p[1], (16 * 8 * 17) / 128, mmx ? 1 : 0);
  }
}

// A decal of size 2 ft and aspect 0.5 at angle 0 is 1 ft wide in x and
// 2 ft long in z, so on one tile (4 ft over 128 pixels) it covers 32 x 64
// pixels around its centre; its picture's width runs along +x, its height
// along +z. Turned a quarter, the width runs along -z.
TEST_F(Compose, DecalsLieWhereTheyAreAndFaceTheirAngle) {
  t->tile_pixels[0] = nullptr;  // black ground under the decal
  // Left half red, right half blue; opaque.
  std::vector<uint8_t> image = chain(8, 8, [](int, int x, int) {
    return x < 4 ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{0, 0, 255, 255};
  });
  // Tile (10, 10) spans x and z from 40 to 44 ft.
  add_decal(42.0f, 42.0f, 0.0f, 2.0f, 0.5f, image, 8, 8);
  for (int turned : {0, 1}) {
    if (turned) {
      decal_grid_remove(t.get(), 0);
      Decal* d = (Decal*)t->decals.items;
      d->angle = 1.5707963f;
      d->sin_angle = 1.0f;
      d->cos_angle = 0.0f;
      decal_grid_insert(t.get(), 0);
    }
    t->ground_quad_count = 0;
    ground_texture_image_sw(t.get(), 10, 10, 1);
    int covered = 0, x0 = 1000, x1 = -1, y0 = 1000, y1 = -1;
    for (int y = 0; y < 128; y++) {
      for (int x = 0; x < 128; x++) {
        const uint8_t* p = pixel(x, y);
        if (p[0] + p[1] + p[2] == 0) continue;
        covered++;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        // The red half is where the picture's width starts.
        bool red_side = turned ? y >= 64 : x < 64;
        ASSERT_EQ(p[0] > p[2], red_side) << turned << ": " << x << "," << y;
      }
    }
    EXPECT_EQ(covered, 32 * 64);
    EXPECT_EQ(x1 - x0 + 1, turned ? 64 : 32);
    EXPECT_EQ(y1 - y0 + 1, turned ? 32 : 64);
    EXPECT_EQ(turned ? x0 : y0, 32);
    EXPECT_EQ(t->ground_quad_count, 1 + 1);
  }
}

}  // namespace
