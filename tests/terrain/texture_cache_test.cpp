#include "terrain/texture_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "lod_fixture.h"
#include "terrain/deform.h"
#include "terrain/ground_mesh.h"
#include "terrain/lod_error.h"

namespace {

struct Composed {
  unsigned colour;
  int tile_x, tile_z, tiles;
  bool operator==(const Composed&) const = default;
};

std::vector<Composed> composed;

void compose_stub(Terrain*, unsigned colour, unsigned, unsigned, int tile_x, int tile_z, int tiles) {
  composed.push_back({colour, tile_x, tile_z, tiles});
}

unsigned window_id(int level, int r, int c) { return 1000 + level * 16 + r * 4 + c; }

// The cache of a 512 x 512 tile ground (8 x 8 base textures) with the
// software method and a compositor that only records what it is asked.
struct Cache : ::testing::Test {
  LodTerrainPtr t = lod_terrain_make(9, 2.0f, [](int, int) { return 0.0f; });
  GroundComposeFn saved = ground_compositors[GROUND_TEXTURE_SOFTWARE];
  GroundDetail saved_detail = ground_detail;
  void SetUp() override {
    ground_compositors[GROUND_TEXTURE_SOFTWARE] = compose_stub;
    ground_detail.first_window_level = 1;
    t->method = GROUND_TEXTURE_SOFTWARE;
    for (int k = 0; k < 64; k++) {
      t->base_textures[k] = 1 + k;
      t->base_texture_stamps[k] = -1;
    }
    for (int l = 0; l < 6; l++) {
      for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) t->window_textures[l][r][c] = window_id(l, r, c);
      }
    }
    composed.clear();
  }
  void TearDown() override {
    ground_compositors[GROUND_TEXTURE_SOFTWARE] = saved;
    ground_detail = saved_detail;
  }
  void camera_at(float x, float z) {
    t->camera_position[0] = x;
    t->camera_position[2] = z;
  }
  // Where a texture object sits in the window now: level * 16 + r * 4 + c.
  int slot_of(unsigned colour) const {
    for (int l = 0; l < 6; l++) {
      for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
          if (t->window_textures[l][r][c] == colour) return l * 16 + r * 4 + c;
        }
      }
    }
    return -1;
  }
  int origin(int level, int axis) const { return texture_window_origin(t.get(), level, t->camera_cell[axis]); }
  // Updates until nothing more is composed; how many updates composed.
  int settle() {
    for (int k = 0; k < 1000; k++) {
      size_t before = composed.size();
      ground_textures_update(t.get());
      if (composed.size() == before) return k;
    }
    return -1;
  }
};

TEST_F(Cache, FirstUpdateComposesEveryBaseTextureAndOneWindowSlot) {
  camera_at(1000, 700);
  ground_textures_update(t.get());
  ASSERT_EQ(composed.size(), 64u + 1);
  for (int k = 0; k < 64; k++) {
    EXPECT_EQ(composed[k], (Composed{(unsigned)(1 + k), 64 * (k % 8), 64 * (k / 8), 64}));
    EXPECT_EQ(t->base_texture_stamps[k], 0);
  }
  // The coarsest window level comes first, its first slot (whose texture
  // object the rotation from no window at all picked).
  EXPECT_EQ(composed[64], (Composed{t->window_textures[5][0][0], origin(5, 0) << 5, origin(5, 1) << 5, 32}));
  EXPECT_EQ(t->camera_cell[0], 500);
  EXPECT_EQ(t->camera_cell[1], 350);

  // Then one slot per frame, level by level down to the first window level.
  EXPECT_EQ(settle(), 5 * 16 - 1);
  std::vector<int> levels;
  for (size_t k = 64; k < composed.size(); k++) {
    int slot = slot_of(composed[k].colour);
    int level = slot / 16, r = (slot % 16) / 4, c = slot % 4;
    EXPECT_EQ(level, (int)(composed[k].colour - 1000) / 16);  // objects stay in their level
    levels.push_back(level);
    EXPECT_EQ(composed[k].tiles, 1 << level);
    EXPECT_EQ(composed[k].tile_x, (origin(level, 0) + c) << level);
    EXPECT_EQ(composed[k].tile_z, (origin(level, 1) + r) << level);
  }
  EXPECT_TRUE(std::is_sorted(levels.rbegin(), levels.rend()));
  EXPECT_EQ(levels.back(), 1);  // level 0 is below the first window level
  for (int l = 1; l < 6; l++) {
    for (int r = 0; r < 4; r++) {
      for (int c = 0; c < 4; c++) EXPECT_EQ(t->window_valid[l][r][c], 1);
    }
  }
}

// Moving by one texture of a level keeps three columns of its slots (the
// same texture objects, rotated) and composes the fourth again.
TEST_F(Cache, MovingTheCameraRotatesTheSlots) {
  camera_at(1000, 700);
  ground_textures_update(t.get());
  settle();
  int ox = origin(3, 0);
  unsigned before[4][4];
  memcpy(before, t->window_textures[3], sizeof before);
  // Eight tiles (one level-3 texture, 32 ft) along +x.
  camera_at(1000 + 32, 700);
  composed.clear();
  int updates = settle();
  EXPECT_EQ(origin(3, 0), ox + 1);
  std::set<unsigned> level3;
  for (const Composed& c : composed) {
    if (c.tiles == 8) level3.insert(c.colour);
  }
  EXPECT_EQ(level3.size(), 4u);  // one column of level 3
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 3; c++) EXPECT_EQ(t->window_textures[3][r][c], before[r][c + 1]);
    EXPECT_EQ(t->window_textures[3][r][3], before[r][0]);
    EXPECT_TRUE(level3.count(before[r][0]));
  }
  // The finer levels moved by more than a texture and were composed again
  // in part; no texture was composed twice.
  std::set<unsigned> all;
  for (const Composed& c : composed) all.insert(c.colour);
  EXPECT_EQ(all.size(), composed.size());
  EXPECT_EQ(updates, (int)composed.size());
}

// Changed textures come back oldest change first; a window slot wins a tie
// against a base texture, an earlier slot against a later one.
TEST_F(Cache, OldestChangeIsRenewedFirst) {
  camera_at(1000, 700);
  ground_textures_update(t.get());
  settle();
  composed.clear();
  t->window_stamps[2][1][1] = 7;
  t->window_stamps[4][0][0] = 5;
  t->base_texture_stamps[10] = 5;
  t->base_texture_stamps[3] = 9;
  t->window_stamps[1][3][3] = 5;
  settle();
  std::vector<unsigned> order;
  for (const Composed& c : composed) order.push_back(c.colour);
  const auto& w = t->window_textures;
  EXPECT_EQ(order, (std::vector<unsigned>{w[1][3][3], w[4][0][0], 11, w[2][1][1], 4}));
  EXPECT_EQ(t->window_stamps[2][1][1], 0);
  EXPECT_EQ(t->base_texture_stamps[3], 0);
}

TEST_F(Cache, BaseTexturesOnlyFromFirstLevelSix) {
  ground_detail.first_window_level = 6;
  camera_at(1000, 700);
  ground_textures_update(t.get());
  EXPECT_EQ(composed.size(), 64u);
  t->window_stamps[5][0][0] = 3;  // never searched
  t->base_texture_stamps[20] = 4;
  composed.clear();
  EXPECT_EQ(settle(), 1);
  ASSERT_EQ(composed.size(), 1u);
  EXPECT_EQ(composed[0].colour, 21u);
  terrain_camera_cell(t.get(), t->camera_cell);
  EXPECT_EQ(node_texture_level(t.get(), 9, 250, 175), 6);
}

TEST_F(Cache, FarOutsideTheWindowsSitAtTheBorder) {
  camera_at(-1e6f, 5e6f);
  ground_textures_update(t.get());
  settle();
  for (const Composed& c : composed) {
    if (c.tiles == 64) continue;
    int level = __builtin_ctz(c.tiles);
    int side = 512 >> level;
    EXPECT_LT(c.tile_x >> level, 4) << level;
    EXPECT_GE(c.tile_z >> level, side - 4) << level;
  }
}

// After a refresh there is no previous window: every slot is composed
// again at its place. Until a slot is composed the mesh draws its nodes
// with a coarser composed level.
TEST_F(Cache, RefreshDropsEveryWindowSlot) {
  camera_at(1000, 700);
  ground_textures_update(t.get());
  settle();
  t->lod_pass.version = t->lod_changes;  // nothing for the error pass to do
  terrain_refresh(t.get());
  EXPECT_LT(t->camera_cell[0], -999999);
  composed.clear();
  ground_textures_update(t.get());
  terrain_camera_cell(t.get(), t->camera_cell);
  ASSERT_EQ(composed.size(), 1u);
  EXPECT_EQ(composed[0].tiles, 32);
  // A tile of the one composed level-5 slot, and a tile by the camera.
  int far_x = (origin(5, 0) << 5) + 3, far_z = (origin(5, 1) << 5) + 3;
  int near_x = origin(1, 0) << 1, near_z = origin(1, 1) << 1;
  EXPECT_EQ(node_texture_level(t.get(), 9, far_x, far_z), 5);
  EXPECT_EQ(node_texture_level(t.get(), 9, near_x, near_z), 6);
  EXPECT_EQ(settle(), 5 * 16 - 1);
  EXPECT_EQ(node_texture_level(t.get(), 9, far_x, far_z), 5);
  EXPECT_EQ(node_texture_level(t.get(), 9, near_x, near_z), 1);
}

// A deformation flags the textures over it; they are composed again, one
// per frame, and the mesh never waits for them.
TEST_F(Cache, StampsFromADeformationBringTexturesBack) {
  camera_at(1000, 700);
  ground_textures_update(t.get());
  settle();
  t->frame_stamp = 40;
  ground_textures_stamp(t.get(), 495, 345, 505, 355);
  composed.clear();
  int updates = settle();
  EXPECT_GT(updates, 5);  // one per level from 1 to 5 at least, and the base
  bool base = false;
  for (const Composed& c : composed) base |= c.tiles == 64;
  EXPECT_TRUE(base);
}

// On a ground of 64 x 64 tiles level 5 has only 2 x 2 textures: the slots
// of its window that would lie outside are never composed, so no tile
// outside the terrain is ever asked for.
TEST(CacheSmallGround, SlotsOutsideTheTerrainAreNeverComposed) {
  LodTerrainPtr t = lod_terrain_make(6, 2.0f, [](int, int) { return 0.0f; });
  GroundComposeFn saved = ground_compositors[GROUND_TEXTURE_SOFTWARE];
  ground_compositors[GROUND_TEXTURE_SOFTWARE] = compose_stub;
  t->method = GROUND_TEXTURE_SOFTWARE;
  t->base_texture_stamps[0] = -1;
  t->camera_position[0] = 200;
  t->camera_position[2] = 30;
  composed.clear();
  for (int k = 0; k < 200; k++) {
    ground_textures_update(t.get());
    t->window_stamps[5][3][3] = 7;  // flagged, but outside: never renewed
  }
  ground_compositors[GROUND_TEXTURE_SOFTWARE] = saved;
  int level5 = 0;
  for (const Composed& c : composed) {
    EXPECT_LE(c.tile_x + c.tiles, 64);
    EXPECT_LE(c.tile_z + c.tiles, 64);
    level5 += c.tiles == 32;
  }
  EXPECT_EQ(level5, 4);
  EXPECT_EQ(composed.size(), 1u + 4 + 4 * 16);  // base, level 5, levels 1 to 4
}

}  // namespace
