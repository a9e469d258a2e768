#include "terrain/lod_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lod_fixture.h"

namespace {

float hills(int c, int r) { return 6.0f * std::sin(c * 0.13f) * std::cos(r * 0.07f) + 0.01f * ((c * 7 + r * 13) % 11); }
float flat(int, int) { return 3.5f; }

std::vector<float> errors_of(const Terrain* t) {
  return std::vector<float>(t->lod_error, t->lod_error + lod_node_count(t->n));
}

// Runs the pass to completion in slices; the number of calls it took.
int run_sliced(Terrain* t, int budget) {
  int calls = 1;
  while (!terrain_lod_error_step(t, budget)) {
    calls++;
    if (calls > 10000000) break;
  }
  return calls;
}

TEST(LodErrorPass, NodeIndicesFollowTheLevels) {
  EXPECT_EQ(lod_node_count(0), 1u);
  EXPECT_EQ(lod_node_count(6), (size_t)(4 * 64 * 64 / 3));
  EXPECT_EQ(lod_node_index(0, 0, 0), 0u);
  EXPECT_EQ(lod_node_index(1, 1, 1), 4u);
  EXPECT_EQ(lod_node_index(2, 3, 1), 5u + 4 + 3);
  EXPECT_EQ(lod_node_index(6, 63, 63) + 1, lod_node_count(6));
}

// Small budgets, even a budget of one that scans a single row per call,
// give exactly the values of one unbudgeted call.
TEST(LodErrorPass, SlicesGiveTheSameErrorsAsOneCall) {
  LodTerrainPtr whole = lod_terrain_make(6, 2.0f, hills);
  ASSERT_EQ(terrain_lod_error_step(whole.get(), LOD_BUDGET_ALL), 1);
  std::vector<float> expected = errors_of(whole.get());
  EXPECT_EQ(whole->lod_pass.version, 1);
  for (int budget : {1, 7, 50, 129, 8000}) {
    LodTerrainPtr t = lod_terrain_make(6, 2.0f, hills);
    int calls = run_sliced(t.get(), budget);
    EXPECT_GT(calls, 1) << budget;
    EXPECT_EQ(errors_of(t.get()), expected) << "budget " << budget;
    EXPECT_EQ(t->lod_pass.version, 1);
    EXPECT_EQ(t->lod_pass.level, 6);
    EXPECT_EQ(t->lod_pass.phase, 0);
    EXPECT_EQ(t->lod_pass.row, 0);
  }
  // A budget of one: every call but the last stops after one row.
  LodTerrainPtr t = lod_terrain_make(6, 2.0f, hills);
  EXPECT_EQ(terrain_lod_error_step(t.get(), 1), 0);
  EXPECT_EQ(t->lod_pass.row, 1);
  EXPECT_EQ(t->lod_pass.phase, 0);
}

// On flat ground every deviation is 0: level n holds the half diagonal of
// a tile, squared, and each coarser node grows by its neighbours' reach.
TEST(LodErrorPass, FlatGroundHoldsThePropagatedBound) {
  for (int n : {0, 2, 6}) {
    LodTerrainPtr t = lod_terrain_make(n, 2.0f, flat);
    ASSERT_EQ(terrain_lod_error_step(t.get(), LOD_BUDGET_ALL), 1);
    float r_n = (t->world_size * 0.7071067811865476f) * std::ldexp(1.0f, -n);
    size_t first = lod_node_index(n, 0, 0);
    for (size_t k = first; k < lod_node_count(n); k++) ASSERT_FLOAT_EQ(t->lod_error[k], r_n * r_n) << k;
    if (n == 0) continue;
    // One level up: the children of an edge neighbour are r_n away plus
    // 1.58 child sides.
    float reach = r_n + std::ldexp(1.0f, -n) * t->world_size * 3.1622776985168457f * 0.50048828125f;
    EXPECT_FLOAT_EQ(t->lod_error[lod_node_index(n - 1, 0, 0)], reach * reach);
    for (int level = n - 1; level > 0; level--) {
      EXPECT_GT(t->lod_error[lod_node_index(level - 1, 0, 0)], t->lod_error[lod_node_index(level, 0, 0)]);
    }
  }
}

// A node is drawn as a quarter of its parent's fan, folded along the
// diagonal through the parent's centre. A ridge across that fold is a real
// error; the same ridge along the fold is drawn exactly and scores none.
TEST(LodErrorPass, DeviationIsMeasuredAcrossTheDrawnFold) {
  struct Case {
    int tile_x, tile_z;
    bool ridge_on_main;  // ridge along the (x0,z0)-(x1,z1) diagonal
    bool expect_error;
  };
  const Case cases[] = {
      {4, 4, false, true},  // even-even folds along the main diagonal
      {4, 4, true, false},
      {5, 5, false, true},  // odd-odd too
      {5, 4, true, true},   // odd-even folds along the other one
      {5, 4, false, false},
      {4, 5, true, true},
  };
  for (const Case& c : cases) {
    int x0 = 2 * c.tile_x, z0 = 2 * c.tile_z;
    auto ridge = [&](int col, int row) -> float {
      int u = col - x0, v = row - z0;
      if (u < 0 || v < 0 || u > 2 || v > 2) return 0;
      // Height 1 along the chosen diagonal, falling to 0 at the other two
      // corners: two planes meeting exactly along that diagonal.
      int across = c.ridge_on_main ? std::abs(u - v) : std::abs(u + v - 2);
      return 1.0f - across * 0.5f;
    };
    LodTerrainPtr t = lod_terrain_make(6, 2.0f, ridge);
    ASSERT_EQ(terrain_lod_error_step(t.get(), LOD_BUDGET_ALL), 1);
    float r_n = (t->world_size * 0.7071067811865476f) / 64;
    float value = t->lod_error[lod_node_index(6, c.tile_x, c.tile_z)];
    if (c.expect_error) {
      float e = 1.0f / t->detail + r_n;
      EXPECT_FLOAT_EQ(value, e * e) << c.tile_x << "," << c.tile_z;
    } else {
      EXPECT_FLOAT_EQ(value, r_n * r_n) << c.tile_x << "," << c.tile_z;
    }
  }
}

TEST(LodErrorPass, StartsOnlyWhenTheHeightsChanged) {
  LodTerrainPtr t = lod_terrain_make(6, 2.0f, hills);
  ASSERT_EQ(terrain_lod_error_step(t.get(), LOD_BUDGET_ALL), 1);
  std::vector<float> done = errors_of(t.get());
  float* in_use = t->lod_error;
  TerrainLodPass before = t->lod_pass;
  // Up to date: nothing is scanned, not even with a tiny budget.
  EXPECT_EQ(terrain_lod_error_step(t.get(), 1), 1);
  EXPECT_EQ(t->lod_error, in_use);
  EXPECT_EQ(t->lod_pass.budget, before.budget);

  // The heights change while a pass runs: that pass completes under its
  // starting count, and the next call starts another one.
  t->heights[40 * t->size + 40] += 5;
  t->lod_changes = 2;
  EXPECT_EQ(terrain_lod_error_step(t.get(), 100), 0);
  EXPECT_EQ(t->lod_pass.version, -2);
  EXPECT_EQ(t->lod_error, in_use);  // the mesh keeps the finished values meanwhile
  t->heights[41 * t->size + 40] += 5;
  t->lod_changes = 3;
  run_sliced(t.get(), 100);
  EXPECT_EQ(t->lod_pass.version, 2);
  EXPECT_NE(errors_of(t.get()), done);
  EXPECT_EQ(terrain_lod_error_step(t.get(), LOD_BUDGET_ALL), 1);
  EXPECT_EQ(t->lod_pass.version, 3);

  LodTerrainPtr fresh = lod_terrain_make(6, 2.0f, [&](int c, int r) { return t->heights[r * t->size + c]; });
  terrain_lod_error_step(fresh.get(), LOD_BUDGET_ALL);
  EXPECT_EQ(errors_of(t.get()), errors_of(fresh.get()));
}

// The error a node gets includes its children's and its edge neighbours'
// children's, so a bump raises its whole neighbourhood one level up.
TEST(LodErrorPass, ANodeCoversItsNeighboursChildren) {
  LodTerrainPtr t = lod_terrain_make(6, 2.0f, [](int c, int r) { return c == 41 && r == 41 ? 4.0f : 0.0f; });
  terrain_lod_error_step(t.get(), LOD_BUDGET_ALL);
  float bump = t->lod_error[lod_node_index(6, 20, 20)];
  float calm = t->lod_error[lod_node_index(6, 0, 0)];
  EXPECT_GT(bump, 100 * calm);
  // Level 5 node (10, 10) holds tile (20, 20) as a child; the children of
  // (9, 10) and (10, 9) border that tile, so they split with it. The
  // children of (11, 10) and (10, 11) only border its siblings.
  for (auto [x, z] : {std::pair{10, 10}, {9, 10}, {10, 9}}) {
    EXPECT_GE(t->lod_error[lod_node_index(5, x, z)], bump) << x << "," << z;
  }
  for (auto [x, z] : {std::pair{11, 10}, {10, 11}, {9, 9}}) {
    EXPECT_LT(t->lod_error[lod_node_index(5, x, z)], bump / 4) << x << "," << z;
  }
}

}  // namespace
