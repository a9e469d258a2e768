/*
 * Checks decals on a small flat ground: how they are listed in the grid cells their boxes touch,
 * how array and grid are edited together, and how a decal image is blended into a pixel buffer.
 * The grid holds indices into the decal array, so an edit that shifts the array has to renumber
 * the grid as well. The terrain tests add decals through the fixture, edit them, and compare
 * copied cell or query lists with expected indices. The raster tests need no terrain and draw into
 * 8 x 8 RGB buffers.
 */
#include "terrain/decals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/vector.h"
#include "terrain/decal_fixture.h"

namespace {

const float PI = 3.14159265358979f;

// A 1024 ft terrain (n = 8, 2 ft spacing): grid cells of 128 ft.
struct DecalTest : ::testing::Test {
  TerrainPtr terrain = ground_make(8, 2.0f, [](int, int) { return 0.0f; });
  // A failed ASSERT here keeps the test body from running, so the helpers below may index
  // decal_grid without checking it.
  void SetUp() override { ASSERT_TRUE(decal_storage_create(terrain.get())); }
  void TearDown() override { decal_storage_free(terrain.get()); }
  // Appending fills an array slot and leaves the grid alone. The grid entry has to come second,
  // because decal_grid_insert is given just the index and takes the decal from its slot.
  int add(const Decal& d) {
    EXPECT_TRUE(decal_append(terrain.get(), &d));
    int index = terrain->decals.count - 1;
    decal_grid_insert(terrain.get(), index);
    return index;
  }
  std::vector<int> cell(int column, int row) {
    const ZentVector* v = &terrain->decal_grid[row * 8 + column];
    return std::vector<int>((int32_t*)v->items, (int32_t*)v->items + v->count);
  }
  // The result is copied because the returned pointer can be a cell's own live list, which a later
  // edit of the grid would change.
  std::vector<int> query(float x0, float z0, float x1, float z1) {
    const ZentVector* v = decal_grid_query(terrain.get(), x0, z0, x1, z1);
    return std::vector<int>((int32_t*)v->items, (int32_t*)v->items + v->count);
  }
};

TEST(DecalBounds, SizeRunsAlongTheDirectionAndAspectAcrossIt) {
  struct Case {
    float angle, ex, ez;
  };
  // Expected values are half extents. Size 4 and aspect 0.5 give half sides of 2 along and 1
  // across: at angle 0 the long one lies on z, after a quarter turn on x, and at 45 degrees each
  // axis gets (2 + 1) * 0.7071 = 2.12.
  const Case cases[] = {{0, 1, 2}, {PI / 2, 2, 1}, {PI, 1, 2}, {PI / 4, 3 * 0.70710678f, 3 * 0.70710678f}};
  for (const Case& c : cases) {
    Decal d = decal_at(0, 0, c.angle, 4, 0.5f);
    float ex, ez;
    decal_bounds(&d, &ex, &ez);
    EXPECT_NEAR(ex, c.ex, 1e-5) << c.angle;
    EXPECT_NEAR(ez, c.ez, 1e-5) << c.angle;
  }
}

TEST_F(DecalTest, ADecalOverACellBorderIsInBothCellsAndQueriedOnce) {
  int a = add(decal_at(384, 500, 0, 10, 1));  // x 379..389 crosses the border at 384
  int b = add(decal_at(300, 300, 0, 4, 1));
  EXPECT_EQ(cell(2, 3), std::vector<int>{a});
  EXPECT_EQ(cell(3, 3), std::vector<int>{a});
  EXPECT_EQ(cell(2, 2), std::vector<int>{b});
  // This spans columns 2 to 3 and rows 2 to 3, so a is met in two cells. The answer is in index
  // order, although b lies in the lower row.
  EXPECT_EQ(query(300, 300, 400, 510), (std::vector<int>{a, b}));
  EXPECT_EQ(query(0, 0, 1023, 1023), (std::vector<int>{a, b}));
  EXPECT_TRUE(query(600, 600, 700, 700).empty());
}

TEST_F(DecalTest, ASingleCellQueryIsThatCellsOwnList) {
  add(decal_at(200, 200, 0, 2, 1));
  decal_grid_insert(terrain.get(), 0);  // entered twice: listed twice
  const ZentVector* v = decal_grid_query(terrain.get(), 150, 150, 160, 170);
  // Both ranges fall within 128..256, so the query hands out cell (1, 1) itself, compared here by
  // address.
  EXPECT_EQ(v, &terrain->decal_grid[1 * 8 + 1]);
  EXPECT_EQ(query(150, 150, 160, 170), (std::vector<int>{0, 0}));
  // A query over two cells keeps the duplicate of one cell.
  EXPECT_EQ(query(150, 150, 300, 170), (std::vector<int>{0, 0}));
  // One removal takes one of the cell's two entries, not both.
  decal_grid_remove(terrain.get(), 0);
  EXPECT_EQ(cell(1, 1), std::vector<int>{0});
}

TEST_F(DecalTest, RemovingAndRenumberingKeepsTheIndicesInStep) {
  for (int k = 0; k < 10; k++) add(decal_at(100.0f + 90 * k, 100.0f + 40 * k, 0.3f * k, 20, 0.5f));
  add(decal_at(500, 500, 0, 2000, 1));  // covers every cell
  // Delete decal 3 from the grid and the array, as the editor does.
  decal_grid_remove(terrain.get(), 3);
  // The grid entry goes first, while slot 3 still holds the decal it belongs to. Then the seven
  // decals 4..10 move down one slot, and renumbering by -1 brings the grid back in line.
  Decal* items = (Decal*)terrain->decals.items;
  memmove(items + 3, items + 4, sizeof(Decal) * (size_t)(terrain->decals.count - 4));
  terrain->decals.count--;
  decal_grid_renumber(terrain.get(), 3, -1);
  std::vector<int> everything = query(0, 0, 1024, 1024);
  EXPECT_EQ(everything, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Every cell still lists exactly the decals whose boxes touch it, under their new numbers.
  for (int r = 0; r < 8; r++) {
    for (int c = 0; c < 8; c++) {
      std::vector<int> list = cell(c, r);
      EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
      EXPECT_EQ(list.back(), 9);  // the big one, formerly 10
      for (int index : list) EXPECT_LT(index, 10);
    }
  }
  // Adding at position 2 moves the later ones up.
  Decal spare = items[0];
  decal_append(terrain.get(), &spare);
  // Appending may move the array, so the pointer is read again. The appended spare just makes
  // room: shifting slots 2..9 up overwrites it in slot 10.
  items = (Decal*)terrain->decals.items;
  memmove(items + 3, items + 2, sizeof(Decal) * (size_t)(terrain->decals.count - 3));
  items[2] = decal_at(700, 700, 0, 4, 1);
  // Renumbering comes before the insertion; the other way round, the new entry 2 would itself be
  // raised to 3.
  decal_grid_renumber(terrain.get(), 2, 1);
  decal_grid_insert(terrain.get(), 2);
  EXPECT_EQ(query(0, 0, 1024, 1024).size(), 11u);
  EXPECT_EQ(cell(5, 5), (std::vector<int>{2, 10}));
}

TEST_F(DecalTest, InsertAndDeleteKeepTheGridAsARebuildWouldMakeIt) {
  for (int k = 0; k < 6; k++) add(decal_at(100.0f + 150 * k, 900.0f - 130 * k, 0.4f * k, 40, 0.5f));
  // The count runs 7, 8, 9 and back to 6. Insertion takes an index up to the count (8 of 8
  // appends), while deletion needs one below it (6 of 6 is refused). A refused step returns 0 and
  // changes nothing.
  struct Step {
    int insert;  // 1 insert at index, 0 delete index
    int index;
    int answer;
    int count_after;
  } steps[] = {{1, 0, 1, 7}, {1, 3, 1, 8}, {1, 8, 1, 9}, {0, 8, 1, 8}, {0, 0, 1, 7},
               {0, 3, 1, 6}, {1, 9, 0, 6}, {1, -1, 0, 6}, {0, 6, 0, 6}, {0, -1, 0, 6}};
  float x = 50;
  for (const Step& st : steps) {
    Decal d = decal_at(x, 1000 - x, 1, 60, 2);
    x += 170;
    int answer = st.insert ? decal_insert(terrain.get(), st.index, &d) : decal_delete(terrain.get(), st.index);
    EXPECT_EQ(answer, st.answer) << st.insert << " " << st.index;
    EXPECT_EQ(terrain->decals.count, st.count_after);
    // The rebuild enters decals in index order, so equality also demands that each cell's list
    // stays in that order.
    EXPECT_EQ(grid_of(terrain.get()), rebuilt_grid(terrain.get())) << st.insert << " " << st.index;
    if (st.insert && st.answer) {
      EXPECT_EQ(((Decal*)terrain->decals.items)[st.index].x, d.x);
    }
  }
  // Inserting a copy of one of the array's own decals while it grows.
  while (terrain->decals.count < terrain->decals.capacity) add(decal_at(10, 10, 0, 1, 1));
  // The array is full now, so the insertion must enlarge it while first points into the old
  // storage. The decal has to be saved before the array grows or shifts.
  const Decal* first = (const Decal*)terrain->decals.items;
  ASSERT_TRUE(decal_insert(terrain.get(), 1, first));
  EXPECT_EQ(((Decal*)terrain->decals.items)[1].x, ((Decal*)terrain->decals.items)[0].x);
  EXPECT_EQ(grid_of(terrain.get()), rebuilt_grid(terrain.get()));
}

TEST_F(DecalTest, AnArrayThatCannotGrowTakesNoDecal) {
  for (int k = 0; k < 3; k++) add(decal_at(100.0f * k + 50, 50, 0, 4, 1));
  // With three decals and a limit of 4, there is room for one more but not for two.
  decal_capacity_limit_for_test(4);
  EXPECT_TRUE(decal_reserve(terrain.get(), 1));
  EXPECT_FALSE(decal_reserve(terrain.get(), 2));
  Decal d = decal_at(500, 500, 0, 4, 1);
  EXPECT_TRUE(decal_insert(terrain.get(), 0, &d));
  std::vector<std::vector<int>> before = grid_of(terrain.get());
  EXPECT_FALSE(decal_insert(terrain.get(), 0, &d));
  EXPECT_FALSE(decal_append(terrain.get(), &d));
  // The limit belongs to no terrain and would outlast this fixture, so it is reset here. The
  // checks above are EXPECTs, so a failure among them still reaches this line.
  decal_capacity_limit_for_test(-1);
  EXPECT_EQ(terrain->decals.count, 4);
  EXPECT_EQ(grid_of(terrain.get()), before);
  EXPECT_EQ(((Decal*)terrain->decals.items)[1].x, 50);
}

TEST_F(DecalTest, PartlyOutsideTheTerrainIsClampedIntoTheEdgeCells) {
  add(decal_at(-5, 1030, 0, 30, 1));
  add(decal_at(NAN, 5, 0, 1, 1));  // lands somewhere in the grid, nothing is read outside it
  EXPECT_EQ(cell(0, 7).front(), 0);
  // The query lies wholly left of the terrain and is clamped to column 0, row 7. Checking front()
  // leaves open which cells the NAN decal went to.
  EXPECT_EQ(query(-100, 1000, -50, 2000).front(), 0);
}

TEST_F(DecalTest, InsertAndRemoveStampTheGroundTexturesUnderTheDecal) {
  terrain->base_texture_stamps = (int32_t*)calloc(16, sizeof(int32_t));  // 4 x 4 base textures of 256 ft
  terrain->frame_stamp = 5;
  // A camera this far away keeps the window textures out of the test, leaving the base textures.
  // The decal spans x 596..604 and z 96..104, which is column 2, row 0, so stamp 2.
  terrain->camera_cell[0] = terrain->camera_cell[1] = -1000000;
  GroundDetail saved = ground_detail;
  ground_detail.first_window_level = 6;
  add(decal_at(600, 100, 0, 8, 1));
  for (int k = 0; k < 16; k++) EXPECT_EQ(terrain->base_texture_stamps[k], k == 2 ? 5 : 0) << k;
  // The stamp is cleared first because a pending stamp is not overwritten; otherwise the removal's
  // 6 could not show.
  terrain->base_texture_stamps[2] = 0;
  terrain->frame_stamp = 6;
  decal_grid_remove(terrain.get(), 0);
  EXPECT_EQ(terrain->base_texture_stamps[2], 6);
  ground_detail = saved;
}

// An 8 x 8 RGB target of one grey; the decal covers pixels 2..5 both ways.
struct Raster {
  std::vector<uint8_t> target = std::vector<uint8_t>(8 * 8 * 3, 100);
  void draw(const std::vector<uint8_t>& image, int w, int h, float texels_per_pixel) {
    // The corners go top, left, bottom, right. The point {2, 2} is where the image starts, and the
    // last two arguments are the texel steps along the image's two axes.
    DecalPoint t = {2, 2}, l = {2, 6}, b = {6, 6}, r = {6, 2};
    decal_rasterise(target.data(), 8, image.data(), w, h, t, l, b, r, {2, 2}, {texels_per_pixel, 0},
                    {0, texels_per_pixel});
  }
  const uint8_t* at(int x, int y) const { return &target[(y * 8 + x) * 3]; }
};

std::vector<uint8_t> image_of(int w, int h, uint8_t alpha) {
  std::vector<uint8_t> image;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) image.insert(image.end(), {(uint8_t)(x * 30), (uint8_t)(y * 30), 200, alpha});
  return image;
}

TEST(DecalRasterise, AlphaBlendsCoversTheRectangleAndNothingElse) {
  struct Case {
    uint8_t alpha;
    int blue;  // inside the rectangle
  };
  // Alpha 51 is a fifth of 255: (200 * 51 + 100 * 204) / 255 = 120.
  const Case cases[] = {{0, 100}, {255, 200}, {51, (200 * 51 + 100 * 204) / 255}};
  for (const Case& c : cases) {
    Raster r;
    r.draw(image_of(4, 4, c.alpha), 4, 4, 1.0f);
    for (int y = 0; y < 8; y++) {
      for (int x = 0; x < 8; x++) {
        bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
        EXPECT_EQ(r.at(x, y)[2], inside ? c.blue : 100) << x << "," << y;
      }
    }
  }
}

TEST(DecalRasterise, ShrunkIsNearestAndMagnifiedIsFiltered) {
  // Two texels per pixel: nearest texels, every other column (0, 2, 4, 6).
  Raster shrunk;
  shrunk.draw(image_of(8, 8, 255), 8, 8, 2.0f);
  // Sampling is at pixel centres: pixel 2 + k lies k + 0.5 pixels into the decal, so 2k + 1 texels
  // in, giving 30, 90, 150 and 210.
  for (int k = 0; k < 4; k++) EXPECT_EQ(shrunk.at(2 + k, 2)[0], (2 * k + 1) * 30) << k;
  // Half a texel per pixel: neighbouring pixels blend texels 0 and 1.
  Raster magnified;
  magnified.draw(image_of(2, 2, 255), 2, 2, 0.5f);
  const uint8_t* row = magnified.at(0, 3);
  // Pixels 2, 3 and 5 sample at 0.25, 0.75 and 1.75 texels, and the texel centres are at 0.5 and
  // 1.5. Pixel 3 thus mixes in a quarter of texel 1, about 7.
  EXPECT_EQ(row[2 * 3], 0);                 // texel 0 centre and left of it: texel 0
  EXPECT_GT(row[3 * 3], 0);                 // between the centres: a blend
  EXPECT_LT(row[3 * 3], 30);
  EXPECT_GE(row[5 * 3], 29);                // right of texel 1's centre: (almost) texel 1
  EXPECT_LE(row[5 * 3], 30);
}

TEST(DecalRasterise, OneTexelWideLevelsStayInsideTheImage) {
  const int sizes[][2] = {{1, 1}, {1, 4}, {4, 1}};
  // Pixels 4 and 5 sample at 0.625 and 0.875 texels, past the centre of texel 0, where filtering
  // wants a neighbour that a one-texel side lacks.
  for (auto& s : sizes) {
    std::vector<uint8_t> image = image_of(s[0], s[1], 255);
    Raster r;
    r.draw(image, s[0], s[1], 0.25f);  // magnified, so filtered
    EXPECT_EQ(r.at(3, 3)[2], 200);
    EXPECT_EQ(r.at(3, 3)[0], 0);
  }
}

TEST(DecalRasterise, OffTargetAndBadCornersDrawNothing) {
  std::vector<uint8_t> image = image_of(2, 2, 255);
  std::vector<uint8_t> target(8 * 8 * 3, 7);
  const DecalPoint corners[][4] = {
      {{2, -9}, {1, -6}, {2, -3}, {3, -6}},       // above
      {{2, 20}, {1, 22}, {2, 25}, {3, 22}},       // below
      {{-9, 2}, {-12, 4}, {-9, 6}, {-7, 4}},      // left
      {{NAN, 2}, {1, 4}, {2, 6}, {3, 4}},         // not finite
  };
  for (auto& c : corners) {
    decal_rasterise(target.data(), 8, image.data(), 2, 2, c[0], c[1], c[2], c[3], {0, 0}, {1, 0}, {0, 1});
  }
  EXPECT_EQ(target, std::vector<uint8_t>(8 * 8 * 3, 7));
  // A huge decal over the whole target fills it and reads only the image.
  decal_rasterise(target.data(), 8, image.data(), 2, 2, {4, -1e6f}, {-1e6f, 4}, {4, 1e6f}, {1e6f, 4}, {4, 4}, {1, 0},
                  {0, 1});
  // Each texel has blue 200, so this proves coverage whichever texels the far-off coordinates are
  // clamped or wrapped to.
  for (size_t k = 2; k < target.size(); k += 3) EXPECT_EQ(target[k], 200);
}

}  // namespace
