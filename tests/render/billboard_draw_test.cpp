// Billboard keys, the radix sort and the texture batching without a
// context: which sprites are keyed and kept, the order they are drawn in,
// and the reordering that may not put a sprite behind one it covers.
#include "render/billboard_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gfx/stats.h"
#include "race/track.h"

namespace {

const float LOOK_ALONG_MINUS_Z[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const float ORIGIN[3] = {0, 0, 0};

// A list with the particles' reserved entries first (hidden), then the
// track's own billboards.
struct Sprites {
  std::vector<Billboard> list = std::vector<Billboard>(PARTICLE_BILLBOARDS);
  std::vector<int32_t> buffer;
  int add(float x, float z, unsigned texture, float width = 1, float height = 1) {
    Billboard b = {};
    b.x = x, b.z = z, b.width_factor = width, b.height = height, b.texture = texture;
    b.tint[0] = b.tint[1] = b.tint[2] = b.tint[3] = 255;
    b.sort_key = 12345;
    list.push_back(b);
    return int(list.size()) - 1;
  }
  // The drawing order for a camera at the origin looking along -z.
  std::vector<int> order(int lookahead, const float* camera = ORIGIN, const float* rotation = LOOK_ALONG_MINUS_Z) {
    buffer.assign(list.size() * 2 + 1, 7);
    int kept = billboards_key(list.data(), int(list.size()), camera, rotation, buffer.data());
    billboards_radix_sort(buffer.data(), kept, list.data());
    Vec3 side;
    EXPECT_TRUE(billboard_side(rotation, &side));
    billboards_batch(buffer.data(), list.data(), vec3(camera), side, lookahead);
    std::vector<int> out;
    for (const int32_t* at = buffer.data(); *at != -1; at++) out.push_back(*at);
    return out;
  }
};

TEST(BillboardKeys, CameraAndParticleKeys) {
  EXPECT_EQ(billboard_depth_key({0, 0, 1}, {0, 0, -10}, 0), 16777216 - 10240);
  EXPECT_EQ(billboard_depth_key({0, 0, 1}, {0, 0, 0.25f}, 0), 16777216 + 256);
  EXPECT_EQ(billboard_depth_key({0.6f, 0, 0.8f}, {10, 3, 5}, 0), int32_t(std::floor((6.0 + 4.0) * 1024 + 16777216)));
  // Far away in any direction the key stays within 0..2^31 - 1.
  EXPECT_EQ(billboard_depth_key({0, 0, 1}, {0, 0, -1e9f}, 0), 0);
  EXPECT_EQ(billboard_depth_key({0, 0, 1}, {0, 0, 1e12f}, 0), 2147483647);

  Sprites s;
  // A particle sorts as if nearer by its width: 0.5 x 4 ft.
  s.list[3] = s.list[0];
  s.list[3].z = -10, s.list[3].width_factor = 0.5f, s.list[3].height = 4, s.list[3].texture = 9;
  s.list[3].tint[3] = 255;
  int track = s.add(0, -10, 9, 0.5f, 4);
  s.order(1);
  EXPECT_EQ(s.list[3].sort_key, 16777216 - 10240 + 2048);
  EXPECT_EQ(s.list[track].sort_key, 16777216 - 10240);
}

TEST(BillboardKeys, WhatIsKeptAndWhatIsNot) {
  Sprites s;
  int plain = s.add(0, -5, 1);
  int untextured = s.add(0, -6, 0);
  int clear = s.add(0, -7, 1);
  s.list[clear].tint[3] = 0;
  int level = s.add(3, 0, 1);     // on the camera plane: key equal to the camera's
  int behind = s.add(0, 4, 1);
  int lost = s.add(std::numeric_limits<float>::quiet_NaN(), -5, 1);
  int infinite = s.add(0, -std::numeric_limits<float>::infinity(), 1);
  std::vector<int> order = s.order(1);
  ASSERT_EQ(order.size(), 1u);
  EXPECT_EQ(order[0], plain);
  EXPECT_EQ(s.list[untextured].sort_key, 12345);  // not keyed
  EXPECT_EQ(s.list[clear].sort_key, 12345);
  EXPECT_EQ(s.list[lost].sort_key, 12345);
  EXPECT_EQ(s.list[infinite].sort_key, 12345);
  EXPECT_EQ(s.list[level].sort_key, 16777216);
  EXPECT_GT(s.list[behind].sort_key, 16777216);
}

TEST(BillboardSort, FarthestFirstAndStableForEqualKeys) {
  Sprites s;
  int a = s.add(0, -20, 1), b = s.add(0, -300, 2), c = s.add(5, -20, 3), d = s.add(-5, -20, 4), e = s.add(0, -1, 5);
  // Keys straddling byte boundaries of the radix passes.
  int f = s.add(0, -0.1f, 6), g = s.add(0, -16000, 7);
  std::vector<int> order = s.order(1);
  std::vector<int> expected = {g, b, a, c, d, e, f};
  EXPECT_EQ(order, expected);
}

// P1 (texture 1), P2 (texture 2), P3 (texture 1) in depth order: P3 joins
// P1 unless P2 covers it as seen from the camera.
TEST(BillboardBatch, SameTextureMovesUpUnlessCovered) {
  {
    Sprites s;
    int p1 = s.add(0, -30, 1), p2 = s.add(-8, -20, 2), p3 = s.add(6, -10, 1);
    EXPECT_EQ(s.order(8), (std::vector<int>{p1, p3, p2}));
    EXPECT_EQ(s.order(1), (std::vector<int>{p1, p2, p3}));  // lookahead 1: depth order
    EXPECT_EQ(s.order(2), (std::vector<int>{p1, p2, p3}));  // P3 is beyond the lookahead
  }
  {
    Sprites s;
    int p1 = s.add(0, -30, 1), p2 = s.add(1, -20, 2, 2, 2), p3 = s.add(1.5f, -10, 1);
    EXPECT_EQ(s.order(8), (std::vector<int>{p1, p2, p3}));
  }
  Sprites s;
  Billboard h = {}, i = {};
  h.x = 0, h.z = -10, h.width_factor = 1, h.height = 2;
  i.x = 4, i.z = -20, i.width_factor = 1, i.height = 2;
  Vec3 side = {1, 0, 0};
  EXPECT_FALSE(billboards_overlap(&h, &i, {0, 0, 0}, side));
  i.x = 2.5f;  // its left edge now behind H's right edge, as seen from the camera
  EXPECT_TRUE(billboards_overlap(&h, &i, {0, 0, 0}, side));
  EXPECT_TRUE(billboards_overlap(&i, &h, {0, 0, 0}, side));
}

TEST(BillboardDraw, LookingStraightDownDrawsNone) {
  Sprites s;
  s.add(0, -5, 1);
  s.list.back().y = -10;
  float down[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};  // backward axis straight up
  float high[3] = {0, 10, 0};
  render_stats.billboards = 5;
  s.buffer.assign(s.list.size() * 2, 0);
  billboards_draw(s.list.data(), int(s.list.size()), s.buffer.data(), int(s.buffer.size()), high, down, 8);
  EXPECT_EQ(render_stats.billboards, 0);
  // A buffer with no room for the sort draws nothing either.
  render_stats.billboards = 5;
  billboards_draw(s.list.data(), int(s.list.size()), s.buffer.data(), int(s.list.size()), ORIGIN,
                  LOOK_ALONG_MINUS_Z, 8);
  EXPECT_EQ(render_stats.billboards, 0);
}

}  // namespace
