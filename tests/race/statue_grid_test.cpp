// The statue grid, the rider's statue contacts and the orientation of
// placed objects on the ground.
#include <cmath>

#include "physics/build.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "physics/shape.h"
#include "platform/vector.h"
#include "race/statue_grid.h"
#include "race/track_fixture.h"
#include "race/track_objects.h"

namespace {

using StatueGrid = TrackFixture;

// The middle three quarters of a 4096 ground run from 512 to 3584, so each of the 8 cells is 384
// wide: 1000 gives (1000 - 512) / 384 = 1.27, cell 1. Values outside clamp to cell 0 or 7, and NAN
// must end in cell 0 rather than as a wild index.
TEST_F(StatueGrid, CellsCoverTheMiddleThreeQuarters) {
  static Terrain large;
  large.world_size = 4096;
  Terrain* saved = track.terrain;
  track.terrain = &large;
  struct Case {
    float v;
    int cell;
  } cases[] = {{512, 0}, {3583, 7}, {0, 0}, {4095, 7}, {1000, 1}, {2048, 4}, {-1e30f, 0}, {1e30f, 7}, {NAN, 0}};
  // EXPECT, not ASSERT, so that a failing case can't return before the terrain pointer is put
  // back.
  for (const Case& c : cases) EXPECT_EQ(statue_grid_cell(c.v), c.cell) << c.v;
  track.terrain = saved;
}

TEST_F(StatueGrid, AStatueOverTwoCellsIsListedInBothAndGatheredOnce) {
  ASSERT_TRUE(load("flatloop"));
  // Cells are 24 ft wide on this 256 ft ground, from x = 32 on.
  float border = 32 + 24 * 3;
  int i = statue_add(border, 0, 200, 0, nullptr, nullptr, "@haybale.shp");
  statue_grid_rebuild();
  // Cell borders lie at 32 + 24k, so 200 is itself one: (200 - 32) / 24 = 7, the last row. Along x
  // the statue sits at 104, between columns 2 and 3.
  int row = statue_grid_cell(200);
  auto listed = [&](int column) {
    const ZentVector& cell = track.statue_grid[row * STATUE_GRID_SIDE + column];
    int n = 0;
    for (int k = 0; k < cell.count; k++) n += ((int*)cell.items)[k] == i;
    return n;
  };
  EXPECT_EQ(listed(2), 1);
  EXPECT_EQ(listed(3), 1);
  const ZentVector* near = statue_grid_near(border, 200);
  int found = 0, last = -1;
  for (int k = 0; k < near->count; k++) {
    int s = ((const int*)near->items)[k];
    // Strictly rising indices prove both the order and that no statue is gathered twice. Starting
    // from -1 lets index 0 pass.
    EXPECT_GT(s, last);
    last = s;
    found += s == i;
  }
  EXPECT_EQ(found, 1);
  // Statues without a shape are in no cell.
  int shapeless = statue_add(border, 0, 200, 0, "@haybale.qm", nullptr, nullptr);
  statue_grid_rebuild();
  near = statue_grid_near(border, 200);
  for (int k = 0; k < near->count; k++) EXPECT_NE(((const int*)near->items)[k], shapeless);
}

TEST_F(StatueGrid, ARiderTouchesOnlyTheStatueAtItsWheels) {
  ASSERT_TRUE(load("flatloop"));
  int hit = statue_add(100, 0, 200, 0, nullptr, nullptr, "@tuffblock.shp");
  int far = statue_add(110, 0, 240, 0, nullptr, nullptr, "@tuffblock.shp");
  // An angle of 4.0 is in the range that keeps a statue upright and turns it to the camera, so
  // contacts are tested for that kind too.
  int upright = statue_add(100, 0, 206.5f, 4.0f, nullptr, nullptr, "@tuffblock.shp");
  statue_grid_rebuild();
  Rider* r = rider_create("450sxf(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
  race_state.riders[0] = r;
  rider_reset_pose(r);
  // Its front wheel on the first block, its rear on the upright one.
  rider_translate(r, 100, 0.5f, 199);
  // Any tick but 0 would do: the far statue must keep its 0, which tells untouched from touched.
  race_state.tick = 77;
  rider_statue_contacts(r);
  EXPECT_EQ(item<Statue>(track.statues, hit).last_contact_tick, 77);
  EXPECT_EQ(item<Statue>(track.statues, far).last_contact_tick, 0);
  EXPECT_EQ(item<Statue>(track.statues, upright).last_contact_tick, 77);
  dJointGroupEmpty(physics_world.contacts);
}

TEST_F(StatueGrid, GroundOrientation) {
  ASSERT_TRUE(load("flatloop"));
  // Flat ground: the turn about +y.
  for (float a : {0.0f, 0.7f, -2.5f, 3.0f}) {
    float m[3][3];
    ground_orientation(m, 100, 100, a);
    // Rows first: column 1 is the up direction, and column 2, where local +z goes, is (sin a, 0,
    // cos a).
    const float want[3][3] = {{std::cos(a), 0, std::sin(a)}, {0, 1, 0}, {-std::sin(a), 0, std::cos(a)}};
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++) EXPECT_NEAR(m[r][c], want[r][c], 1e-6) << a;
  }
  ASSERT_TRUE(load("quarnridge"));
  // The steepest point of a coarse walk over the hills.
  float x = 0, z = 0, steepest = 0;
  for (float px = 64; px < 1984; px += 32) {
    for (float pz = 64; pz < 1984; pz += 32) {
      // The rise over one unit along x only; a slope that runs purely along z goes unnoticed.
      float slope = std::fabs(terrain_height(track_terrain(), px + 1, pz) - terrain_height(track_terrain(), px, pz));
      if (slope > steepest) {
        steepest = slope;
        x = px;
        z = pz;
      }
    }
  }
  // Without a real slope the tilt checks below would prove nothing. A rise of 0.1 already brings
  // the up component to 1 / sqrt(1.01) = 0.995, under the 0.9999 asked for.
  ASSERT_GT(steepest, 0.1f);
  float tilted[3][3], upright[3][3];
  // -7 + 2 pi is about -0.72: the same heading as -7, but above the limit of -2 pi, so the two
  // matrices differ only by the tilt.
  ground_orientation(tilted, x, z, -7 + 2 * (float)M_PI);
  ground_orientation(upright, x, z, -7);
  // Below -2 pi the slope is ignored and the yaw kept.
  EXPECT_NEAR(upright[1][1], 1, 1e-6);
  EXPECT_LT(tilted[1][1], 0.9999f);
  EXPECT_NEAR(upright[0][0], std::cos(-7.0f), 1e-5);
  EXPECT_NEAR(upright[2][0], -std::sin(-7.0f), 1e-5);
  // The up column is the ground's normal.
  float n[3];
  terrain_normal(track_terrain(), x, z, n);
  float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  EXPECT_NEAR(tilted[1][1], n[1] / len, 0.02);
}

TEST_F(StatueGrid, RidersSortFastestFirst) {
  ASSERT_TRUE(load("flatloop"));
  Rider* a = rider_create("450sxf(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
  Rider* b = rider_create("450sxf(2013)", 1, "2", nullptr, nullptr, nullptr, nullptr);
  race_state.riders[0] = a;
  race_state.riders[1] = b;
  dBodySetLinearVel(rider_frame_body(a), 1, 0, 0);
  // Speed 3 along -z against 1 along +x: the length of the velocity counts, not its sign or axis.
  // The comparison takes pointers to Rider pointers, as qsort passes array elements.
  dBodySetLinearVel(rider_frame_body(b), 0, 0, -3);
  EXPECT_EQ(compare_rider_speed(&b, &a), -1);
  EXPECT_EQ(compare_rider_speed(&a, &b), 1);
  EXPECT_EQ(compare_rider_speed(&a, &a), 0);
}

}  // namespace
