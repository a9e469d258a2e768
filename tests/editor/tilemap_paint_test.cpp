#include "editor/tilemap_paint.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "editor/editor_random.h"
#include "terrain/ground_fixture.h"

namespace {

enum { DIRT = 0, GRASS = 1, GRASS_ALT1 = 2, GRASS_ALT2 = 3, SAND = 4, DIRT_GRASS = 5, DIRT_SAND_PZ = 19 };

int code(int a, int b, int mask) { return a << 16 | b << 8 | mask; }

// A flat ground of 8 x 8 tiles, all dirt, with a small tile set: dirt,
// grass and its two alternatives, sand, the fourteen transitions from dirt
// to grass (tile 4 + mask; a set bit is grass), and one transition from
// dirt to sand along +z.
struct TilemapFixture : ::testing::Test {
  TerrainPtr ground = ground_make(3, 2.0f, [](int, int) { return 0.0f; });
  Terrain* t = ground.get();
  int m = 1 << t->n;

  void SetUp() override {
    t->tile_transition[DIRT] = code(DIRT, DIRT, 0);
    t->tile_transition[GRASS] = t->tile_transition[GRASS_ALT1] = t->tile_transition[GRASS_ALT2] = code(GRASS, GRASS, 0);
    t->tile_transition[SAND] = code(SAND, SAND, 0);
    for (int mask = 1; mask <= 14; mask++) t->tile_transition[DIRT_GRASS - 1 + mask] = code(DIRT, GRASS, mask);
    t->tile_transition[DIRT_SAND_PZ] = code(DIRT, SAND, 3);
    t->tile_count = 20;
    editor_random_seed(1);
  }
  uint8_t& cell(int tx, int tz) { return t->tile_map[tz * m + tx]; }
  // The world centre of a tile square.
  float centre(int i) { return t->spacing * (2 * i + 1); }
  void paint_cell(int tx, int tz, int tile = GRASS) {
    tilemap_stroke(t, tile, centre(tx), centre(tz), centre(tx), centre(tz), 0.5f);
  }
  static bool is_grass(int tile) { return tile == GRASS || tile == GRASS_ALT1 || tile == GRASS_ALT2; }
};

TEST_F(TilemapFixture, PaintedSquareGetsGrassAndEachNeighbourItsTransition) {
  paint_cell(4, 4);
  EXPECT_TRUE(is_grass(cell(4, 4)));
  EXPECT_EQ(t->modified, 3u);
  struct Case {
    int dx, dz, mask;
  } cases[] = {{-1, -1, 1}, {0, -1, 3}, {1, -1, 2}, {-1, 0, 5}, {1, 0, 10}, {-1, 1, 4}, {0, 1, 12}, {1, 1, 8}};
  for (const Case& c : cases)
    EXPECT_EQ(cell(4 + c.dx, 4 + c.dz), DIRT_GRASS - 1 + c.mask) << c.dx << "," << c.dz;
  int changed = 0;
  for (int i = 0; i < m * m; i++) changed += t->tile_map[i] != DIRT;
  EXPECT_EQ(changed, 9);
}

TEST_F(TilemapFixture, NeighbourNeedingThreeMaterialsKeepsItsTile) {
  // Sand along the +z side of the square east of the stroke: grass on its
  // -x side would need dirt, sand and grass at once.
  cell(5, 4) = DIRT_SAND_PZ;
  paint_cell(4, 4);
  EXPECT_EQ(cell(5, 4), DIRT_SAND_PZ);
  EXPECT_EQ(cell(3, 4), DIRT_GRASS - 1 + 5);
}

TEST_F(TilemapFixture, NeighboursKeepWhatEarlierSquaresGaveThem) {
  // Two painted squares side by side: the second keeps the first grass, and
  // the squares below both carry grass along their whole -z side.
  paint_cell(2, 2);
  paint_cell(3, 2);
  EXPECT_TRUE(is_grass(cell(2, 2)));
  EXPECT_EQ(cell(2, 1), DIRT_GRASS - 1 + 3);
  EXPECT_EQ(cell(4, 2), DIRT_GRASS - 1 + 10);
  EXPECT_EQ(cell(2, 3), DIRT_GRASS - 1 + 12);
  EXPECT_EQ(cell(3, 3), DIRT_GRASS - 1 + 12);
}

TEST_F(TilemapFixture, EdgeOfTheMapChangesNoSquareOutsideIt) {
  paint_cell(0, 0);
  EXPECT_TRUE(is_grass(cell(0, 0)));
  EXPECT_EQ(cell(1, 0), DIRT_GRASS - 1 + 10);
  EXPECT_EQ(cell(0, 1), DIRT_GRASS - 1 + 12);
  EXPECT_EQ(cell(1, 1), DIRT_GRASS - 1 + 8);
  int changed = 0;
  for (int i = 0; i < m * m; i++) changed += t->tile_map[i] != DIRT;
  EXPECT_EQ(changed, 4);
}

TEST_F(TilemapFixture, StrokeAtTheFarCornerPaintsTheLastSquare) {
  float far = t->world_size;
  tilemap_stroke(t, GRASS, far, far, far, far, 2 * t->spacing);
  EXPECT_TRUE(is_grass(cell(m - 1, m - 1)));
  EXPECT_EQ(cell(m - 2, m - 1), DIRT_GRASS - 1 + 5);
}

TEST_F(TilemapFixture, LockedGroundKeepsItsTilesButIsRelit) {
  t->deform_locked = 1;
  size_t s = t->size;
  std::vector<uint8_t> before(s * s * 3, 0x11);
  memcpy(t->shading, before.data(), before.size());
  paint_cell(4, 4);
  for (int i = 0; i < m * m; i++) ASSERT_EQ(t->tile_map[i], DIRT);
  EXPECT_EQ(t->modified, 0u);
  int sample = (9 * (int)s + 9) * 3;  // the centre of square (4, 4)
  EXPECT_NE(t->shading[sample], 0x11);
  EXPECT_EQ(t->shading[0], 0x11);  // outside the stroke's box
}

TEST_F(TilemapFixture, RepeatedStrokesChooseTheTileAndBothAlternatives) {
  std::set<int> chosen;
  for (int i = 0; i < 40; i++) {
    paint_cell(4, 4);
    chosen.insert(cell(4, 4));
  }
  EXPECT_EQ(chosen, (std::set<int>{GRASS, GRASS_ALT1, GRASS_ALT2}));
}

TEST_F(TilemapFixture, StrokeCoversTheSquaresWithinReachOfTheSegment) {
  // A band along x at the centre row of squares 3, reaching one square up
  // and down only at the distance of a square's width.
  tilemap_stroke(t, SAND, centre(1), centre(3), centre(6), centre(3), 0.5f);
  for (int tx = 0; tx < m; tx++) {
    EXPECT_EQ(cell(tx, 3) == SAND, tx >= 1 && tx <= 6) << tx;
  }
  // A tile the ground does not have is never written.
  uint8_t before = cell(0, 0);
  tilemap_stroke(t, t->tile_count, centre(0), centre(0), centre(0), centre(0), 5);
  EXPECT_EQ(cell(0, 0), before);
}

TEST(EditorRandomTest, FifteenBitsFromTheSeed) {
  editor_random_seed(1);
  int first = editor_random_next();
  EXPECT_EQ(first, 16838);  // the C standard's sample generator from seed 1
  int most = 0;
  for (int i = 0; i < 100000; i++) {
    int r = editor_random_next();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, EDITOR_RANDOM_MAX);
    if (r > most) most = r;
  }
  EXPECT_GT(most, 32000);
  editor_random_seed(1);
  EXPECT_EQ(editor_random_next(), first);
}

}  // namespace
