#include "terrain/terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ground_fixture.h"

namespace {

// Heights that differ at every sample, so a wrong sample shows.
float bumpy(int c, int r) { return (float)((c * 7 + r * 13) % 11) - 0.25f * c + 0.5f * r; }

TEST(TerrainQueries, FlatGroundAnswersTheFlatHeightEverywhere) {
  TerrainPtr t = ground_make(2, 2.0f, [](int, int) { return 12.5f; });
  const float points[][2] = {{0, 0}, {3.3f, 7.1f}, {15.99f, 0.01f}, {-40, 8}, {8, 99}, {1e30f, -1e30f}};
  for (auto& p : points) {
    EXPECT_FLOAT_EQ(terrain_height(t.get(), p[0], p[1]), 12.5f);
    float n[3];
    terrain_normal(t.get(), p[0], p[1], n);
    EXPECT_FLOAT_EQ(n[0], 0);
    EXPECT_FLOAT_EQ(n[1], 4.0f);  // spacing squared
    EXPECT_FLOAT_EQ(n[2], 0);
    EXPECT_FLOAT_EQ(terrain_height_disc(t.get(), p[0], p[1], 10), 12.5f);
  }
  float v[3];
  terrain_vertex_normal(t.get(), 0, 0, v);
  EXPECT_FLOAT_EQ(v[1], 1.0f);
  EXPECT_FLOAT_EQ(v[0], 0);
  EXPECT_FLOAT_EQ(v[2], 0);
}

TEST(TerrainQueries, ExactAtEverySample) {
  TerrainPtr t = ground_make(2, 1.5f, bumpy);
  for (int r = 0; r < t->size; r++) {
    for (int c = 0; c < t->size; c++) {
      EXPECT_FLOAT_EQ(terrain_height(t.get(), c * 1.5f, r * 1.5f), bumpy(c, r)) << c << "," << r;
    }
  }
}

// One raised corner shows which diagonal a cell is split along: the cell
// centre lies on the diagonal, so it takes the mean of the diagonal's ends.
TEST(TerrainQueries, EvenAndOddCellsUseOppositeDiagonals) {
  struct Case {
    int i, j;        // cell
    int rc, rr;      // the raised sample
    float centre;    // height at the cell centre
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0.5f},  // even cell: diagonal (0,0)-(1,1) holds the raised corner
      {0, 0, 1, 0, 0.0f},  // even cell: (1,0) is off the diagonal
      {1, 0, 2, 0, 0.5f},  // odd cell: diagonal (2,0)-(1,1)
      {1, 0, 1, 0, 0.0f},  // odd cell: (1,0) is off it
      {1, 1, 1, 1, 0.5f},  // even again
      {0, 1, 0, 1, 0.0f},  // odd: (0,1) is off the diagonal (1,1)-(0,2)
  };
  for (const Case& k : cases) {
    TerrainPtr t = ground_make(1, 1.0f, [&](int c, int r) { return c == k.rc && r == k.rr ? 1.0f : 0.0f; });
    EXPECT_FLOAT_EQ(terrain_height(t.get(), k.i + 0.5f, k.j + 0.5f), k.centre) << k.i << "," << k.j;
  }
}

TEST(TerrainQueries, HeightIsContinuousAcrossCellsAndDiagonals) {
  TerrainPtr t = ground_make(2, 2.0f, bumpy);
  const double eps = 1e-4;
  // Walk lines in several directions through the whole grid, crossing cell
  // edges and both kinds of diagonal; neighbouring points must agree.
  const double directions[][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}, {0.37, 0.93}};
  for (auto& d : directions) {
    for (double start = 0.3; start < 16; start += 2.7) {
      double px = d[1] < 0 ? 0 : start, pz = d[1] < 0 ? start : 0.1;
      float previous = terrain_height(t.get(), (float)px, (float)pz);
      for (int step = 0; step < 4000; step++) {
        px += d[0] * 0.005;
        pz += d[1] * 0.005;
        float h = terrain_height(t.get(), (float)px, (float)pz);
        ASSERT_NEAR(h, previous, 0.1) << px << "," << pz;
        previous = h;
      }
    }
  }
  // Just either side of each diagonal of an even and an odd cell.
  const double on_diagonal[][2] = {{0.5, 0.5}, {1.25, 0.75}, {2.5, 1.5}, {3.75, 1.25}};
  for (auto& p : on_diagonal) {
    double x = p[0] * 2, z = p[1] * 2;
    EXPECT_NEAR(terrain_height(t.get(), (float)(x + eps), (float)z), terrain_height(t.get(), (float)(x - eps), (float)z), 1e-3);
  }
}

TEST(TerrainQueries, OutsideTheGridTheEdgeContinuesAndNothingIsReadOutside) {
  TerrainPtr t = ground_make(2, 2.0f, bumpy);
  float edge = t->world_size;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x, z, same_x, same_z;
  };
  const Case cases[] = {
      {-5, 3, 0, 3},           {edge + 7, 3, edge, 3}, {3, -9, 3, 0}, {3, edge + 0.5f, 3, edge},
      {-1e30f, 1e30f, 0, edge}, {inf, -inf, edge, 0},  {-3, -3, 0, 0},
  };
  for (const Case& k : cases) {
    EXPECT_FLOAT_EQ(terrain_height(t.get(), k.x, k.z), terrain_height(t.get(), k.same_x, k.same_z)) << k.x << "," << k.z;
  }
  EXPECT_TRUE(std::isfinite(terrain_height(t.get(), nan, nan)));
  float n[3];
  terrain_normal(t.get(), nan, 1e38f, n);
  EXPECT_TRUE(std::isfinite(n[0]) && std::isfinite(n[1]) && std::isfinite(n[2]));
  EXPECT_TRUE(std::isfinite(terrain_height_disc(t.get(), nan, 4, nan)));
  EXPECT_TRUE(std::isfinite(terrain_height_disc(t.get(), 1e30f, -1e30f, 1e30f)));
}

TEST(TerrainQueries, NormalsOfATiltedPlane) {
  const float a = 0.25f, b = -0.5f, sp = 2.0f;
  TerrainPtr t = ground_make(2, sp, [&](int c, int r) { return a * c * sp + b * r * sp; });
  const float points[][2] = {{1, 1}, {2.9f, 1.1f}, {5.5f, 6.5f}, {7.9f, 3.2f}};
  for (auto& p : points) {
    float n[3];
    terrain_normal(t.get(), p[0], p[1], n);
    EXPECT_NEAR(n[0], -a * sp * sp, 1e-5);
    EXPECT_NEAR(n[1], sp * sp, 1e-5);
    EXPECT_NEAR(n[2], -b * sp * sp, 1e-5);
  }
  float len = std::sqrt(a * a + 1 + b * b);
  float v[3];
  terrain_vertex_normal(t.get(), 3, 2, v);
  EXPECT_NEAR(v[0], -a / len, 1e-6);
  EXPECT_NEAR(v[1], 1 / len, 1e-6);
  EXPECT_NEAR(v[2], -b / len, 1e-6);
  // At the corner the outside neighbours take the corner's height: still a
  // unit upward normal, tilted less than inside.
  terrain_vertex_normal(t.get(), 0, 0, v);
  EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1.0, 1e-6);
  EXPECT_GT(v[1], 1 / len);
}

TEST(TerrainQueries, DiscAverage) {
  const float sp = 2.0f;
  TerrainPtr t = ground_make(3, sp, bumpy);
  // Radius 0 on a sample weighs that sample alone.
  EXPECT_FLOAT_EQ(terrain_height_disc(t.get(), 3 * sp, 4 * sp, 0), bumpy(3, 4));
  // Radius 0 at a cell centre weighs its four corners equally.
  float corners = (bumpy(3, 4) + bumpy(4, 4) + bumpy(3, 5) + bumpy(4, 5)) / 4;
  EXPECT_NEAR(terrain_height_disc(t.get(), 3.5f * sp, 4.5f * sp, 0), corners, 1e-5);
  // On a plane a disc inside the grid averages to the plane's height at its centre.
  TerrainPtr plane = ground_make(4, sp, [&](int c, int r) { return 0.3f * c - 0.2f * r; });
  const float discs[][3] = {{20, 30, 10}, {31, 17, 5.5f}, {40, 40, 0.7f}};
  for (auto& d : discs) {
    EXPECT_NEAR(terrain_height_disc(plane.get(), d[0], d[1], d[2]), terrain_height(plane.get(), d[0], d[1]), 1e-4);
  }
}

}  // namespace
