#include "physics/narrow_phase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "terrain/terrain.h"

namespace {

// A flat horizontal triangle at height 0, upward; it holds the points with
// z >= x.
const float FLAT[3][3] = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}};
const float AXLE_X[3] = {1, 0, 0};

void expect3(const float* v, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(v[0], x, tolerance);
  EXPECT_NEAR(v[1], y, tolerance);
  EXPECT_NEAR(v[2], z, tolerance);
}

TEST(GeometryTest, CirclePlaneAndLineHelpers) {
  const float centre[3] = {1, 2, 3};
  const float axis_z[3] = {0, 0, 2};
  float out[3];
  const float p[3] = {4, 6, 10};
  circle_closest_point(out, centre, axis_z, 5, p);
  expect3(out, 4, 6, 3);  // 3-4-5 toward the point, in the circle's plane
  // On the axis: the first candidate not parallel to it.
  const float on_axis[3] = {1, 2, 9};
  circle_closest_point(out, centre, axis_z, 2, on_axis);
  expect3(out, 3, 2, 3);
  const float axis_x[3] = {1, 0, 0};
  circle_closest_point(out, centre, axis_x, 2, centre);
  expect3(out, 1, 4, 3);  // (r, 0, 0) lies on the axis, (0, r, 0) does not

  const float origin[3] = {0, 0, 0}, up[3] = {0, 2, 0}, q[3] = {5, -3, 1};
  EXPECT_FLOAT_EQ(point_plane_distance(origin, up, q), 3);
  const float start[3] = {1, 5, 1}, down[3] = {0, -1, 1};
  EXPECT_EQ(line_plane_intersect(out, start, down, origin, up), 1);
  expect3(out, 1, 0, 6);
  const float along[3] = {1, 0, 0};
  EXPECT_EQ(line_plane_intersect(out, start, along, origin, up), 0);
  expect3(out, 1, 5, 1);
}

TEST(GeometryTest, TorusAgainstTheFaceOfATriangle) {
  struct Case {
    float height;  // of the wheel's centre above the triangle
    float depth;
    float point_y;
  } cases[] = {
      {1.2f, 0.05f, -0.05f},  // the lowest point of the circle 0.2 above: the tyre reaches 0.05 in
      {0.9f, 0.35f, -0.35f},  // the circle crosses the plane
      {-1.5f, 2.0f, -2.5f},   // the whole circle under the plane: 2R, at the lowest point
      {1.3f, -0.05f, 0},      // clear of it
  };
  for (const Case& c : cases) {
    const float centre[3] = {-1, c.height, 1};
    float point[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
    float depth = torus_triangle_depth(point, normal, centre, AXLE_X, 1, 0.25f, FLAT);
    EXPECT_NEAR(depth, c.depth, 1e-5) << c.height;
    if (c.depth > 0) {
      expect3(normal, 0, 1, 0);
      expect3(point, -1, c.point_y, 1);
    }
    float alt_point[3], alt_normal[3];
    EXPECT_EQ(torus_triangle_depth_alt(alt_point, alt_normal, centre, AXLE_X, 1, 0.25f, FLAT), depth);
  }
  // Upright over the face at 1.2, the contact lies a tyre radius below the
  // lowest point of the circle.
  const float centre[3] = {-2, 1.2f, 3};
  float point[3], normal[3];
  torus_triangle_depth(point, normal, centre, AXLE_X, 1, 0.25f, FLAT);
  expect3(point, -2, -0.05f, 3);
}

TEST(GeometryTest, TorusAgainstAnEdgeCuttingItsDisc) {
  // A wheel straddling the triangle's edge x = -3 ... the edge from (3,0,3)
  // back to (-3,0,-3) is the diagonal; put the wheel beyond the triangle on
  // the side of edge 2 with the edge running through its disc.
  const float tri[3][3] = {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}};
  // Axle along z: the wheel's plane is x-y; the edge from (0,0,0) to (0,0,4)
  // crosses that plane at (0, 0, 2).
  const float axle[3] = {0, 0, 1};
  const float centre[3] = {-0.5f, 0.5f, 2};
  float point[3], normal[3];
  float depth = torus_triangle_depth(point, normal, centre, axle, 1, 0.25f, tri);
  EXPECT_NEAR(depth, 0.25f - 1.0f / 1048576, 1e-6);
  EXPECT_NEAR(std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]), 1, 1e-5);
  // The alternative test leaves edges to the full one.
  float alt_point[3], alt_normal[3];
  // Its circle crosses the plane but the edge passes beside the disc.
  float far_centre[3] = {-1.05f, 0.3f, 2};
  float full = torus_triangle_depth(alt_point, alt_normal, far_centre, axle, 1, 0.25f, tri);
  EXPECT_GT(full, 0);
  EXPECT_EQ(torus_triangle_depth_alt(alt_point, alt_normal, far_centre, axle, 1, 0.25f, tri), 0);
}

TEST(GeometryTest, TorusBesideATriangleMeetsItsCorner) {
  // The wheel stands beside the triangle, its plane 0.1 from the corner
  // (3, 0, 3), which lies inside the disc: pushed sideways off the corner.
  const float tri[3][3] = {{-3, 0, -3}, {-3, 0, 3}, {3, 0, 3}};
  const float centre[3] = {3.1f, 0.5f, 3};
  float point[3], normal[3];
  float depth = torus_triangle_depth(point, normal, centre, AXLE_X, 1, 0.25f, tri);
  EXPECT_NEAR(depth, 0.25f - 0.1f, 1e-5);
  expect3(point, 3, 0, 3);
  expect3(normal, 1, 0, 0);  // along the axle, away from the vertex
  float edges_point[3], edges_normal[3];
  const float N[3] = {0, 36, 0};
  EXPECT_NEAR(torus_triangle_edges(edges_point, edges_normal, centre, AXLE_X, 1, 0.25f, tri, N), 0.1f, 1e-5);
}

TEST(GeometryTest, TorusEdgePassMeasuresTheNearestEdge) {
  // An upright wheel rolling off the triangle's edge x = 3 ... the edge
  // (3,0,3)-(-3,0,-3) is the diagonal, so use a right triangle with an edge
  // along z at x = 0.
  const float tri[3][3] = {{0, 0, -3}, {0, 0, 3}, {3, 0, -3}};
  // Axle x, the wheel in the y-z plane at x = -0.2, just off the edge x = 0:
  // the circle's lowest point is at (-0.2, 0.1, 0), 0.1 above the plane and
  // outside the triangle, so the edges decide.
  const float centre[3] = {-0.2f, 1.1f, 0};
  float point[3], normal[3];
  float depth = torus_triangle_depth(point, normal, centre, AXLE_X, 1, 0.25f, tri);
  // The nearest pair is the circle point (-0.2, 0.1, 0) and the edge point
  // (0, 0, 0). The edge search takes four Newton steps from either side,
  // and this symmetric case is a double root, so it stops a little short.
  float exact = 0.25f - std::sqrt(0.04f + 0.01f);
  EXPECT_GT(depth, exact - 0.02f);
  EXPECT_LE(depth, exact + 1e-6f);
  EXPECT_NEAR(point[0], 0, 1e-6);
  EXPECT_NEAR(point[1], 0, 1e-6);
  EXPECT_LT(std::fabs(point[2]), 0.3f);
  EXPECT_LT(normal[0], 0);  // from the edge toward the circle
  EXPECT_GT(normal[1], 0);
  // A generic case converges: the wheel's plane turned a little.
  const float turned[3] = {1, 0, 0.2f};
  depth = torus_triangle_depth(point, normal, centre, turned, 1, 0.25f, tri);
  EXPECT_GT(depth, 0);
  EXPECT_LT(depth, 0.25f);
}

TEST(GeometryTest, SphereAgainstFaceEdgesAndCorners) {
  const float tri[3][3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  struct Case {
    float centre[3];
    float radius;
    float depth;
    float normal[3];
  } cases[] = {
      {{0.25f, 0.3f, 0.25f}, 0.5f, 0.2f, {0, 1, 0}},     // over the face
      {{0.25f, -0.5f, 0.25f}, 0.5f, 1.0f, {0, 1, 0}},    // under the face, within 2r
      {{0.25f, -2.0f, 0.25f}, 0.5f, 2.5f, {0, 1, 0}},    // wholly under, but over the triangle
      {{-0.3f, 0, 0.5f}, 0.5f, 0.2f, {-1, 0, 0}},        // beyond edge 0, along x = 0
      {{1.28284271f, 0, -0.28284271f}, 0.5f, 0.1f, {0.70710678f, 0, -0.70710678f}},  // off the corner (1, 0, 0)
  };
  for (const Case& c : cases) {
    float point[3], normal[3];
    float depth = sphere_triangle_depth(point, normal, c.centre, c.radius, tri);
    EXPECT_NEAR(depth, c.depth, 1e-5) << c.centre[0] << " " << c.centre[1];
    expect3(normal, c.normal[0], c.normal[1], c.normal[2]);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(point[k], c.centre[k] - c.radius * normal[k], 1e-5);
  }
  // Beyond the right-angle corner the hypotenuse is the first edge whose
  // segment the centre projects onto, and it is far: no positive depth.
  const float corner[3] = {-0.3f, 0, -0.3f};
  float point[3], normal[3];
  EXPECT_LE(sphere_triangle_depth(point, normal, corner, 0.5f, tri), 0);
}

TEST(GeometryTest, NormalFixNeverPullsIntoTheGround) {
  struct Case {
    float in[3];
    float out[3];
  } cases[] = {
      {{0, 2, 0}, {0, 1, 0}},
      {{3, -4, 0}, {1, 0, 0}},          // down with a horizontal part: laid flat
      {{0.01f, -1, 0.01f}, {0, 1, 0}},  // almost straight down: straight up
      {{0, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    float n[3] = {c.in[0], c.in[1], c.in[2]};
    ground_normal_fix(n);
    expect3(n, c.out[0], c.out[1], c.out[2]);
  }
}

struct TerrainFree {
  void operator()(Terrain* t) const {
    free(t->heights);
    free(t);
  }
};

TEST(GeometryTest, GroundScanWalksTheCellsUnderAShape) {
  std::unique_ptr<Terrain, TerrainFree> t((Terrain*)calloc(1, sizeof(Terrain)));
  terrain_set_grid(t.get(), 1, 2);  // 5 x 5 samples, 2 ft apart
  t->heights = (float*)calloc(25, sizeof(float));
  for (int i = 0; i < 25; i++) t->heights[i] = (float)i;
  const float centre[3] = {3, 0, 1};
  GroundScan scan;
  ground_scan_begin(&scan, t.get(), centre, 1.5f);
  // Columns floor(0.75) .. ceil(2.25) exclusive: 0, 1, 2; rows floor(-0.25)
  // .. ceil(1.25) exclusive: -1, 0, 1.
  EXPECT_EQ(scan.column_first, 0);
  EXPECT_EQ(scan.column_end, 3);
  EXPECT_EQ(scan.row_first, -1);
  EXPECT_EQ(scan.row_end, 2);
  float tri[3][3];
  int count = 0;
  while (ground_scan_next(&scan, tri)) {
    float n[3] = {(tri[1][1] - tri[0][1]) * (tri[2][2] - tri[0][2]) - (tri[1][2] - tri[0][2]) * (tri[2][1] - tri[0][1]),
                  (tri[1][2] - tri[0][2]) * (tri[2][0] - tri[0][0]) - (tri[1][0] - tri[0][0]) * (tri[2][2] - tri[0][2]),
                  0};
    EXPECT_GT(n[1], 0);  // upward in vertex order
    count++;
  }
  EXPECT_EQ(count, 18);
  // Outside the grid the surface keeps the edge heights; cell (-1, -1) of
  // equal parity starts at its own corner.
  ground_cell_triangle(t.get(), -1, -1, 0, tri);
  expect3(tri[0], -2, 0, -2);
  expect3(tri[2], 0, 0, 0);
  // Cell (1, 0) of different parity: (1,0), (1,1), (2,0).
  ground_cell_triangle(t.get(), 1, 0, 0, tri);
  expect3(tri[0], 2, 1, 0);
  expect3(tri[1], 2, 6, 2);
  expect3(tri[2], 4, 2, 0);
}

// The cull that spares the torus test the triangles beside a wheel's disc
// never drops a triangle the test would find: over a sweep of wheels
// leaned every way, above, across and sunk under ground-like triangles,
// a culled triangle gives no depth, full or roost test.
TEST(GeometryTest, TheDiscCullDropsOnlyTrianglesTheTorusMisses) {
  const float R = 1, r = 0.25f;
  unsigned seed = 12345;
  auto next = [&seed](float lo, float hi) {
    seed = seed * 1103515245u + 12345u;
    return lo + (hi - lo) * (float)((seed >> 8) & 0xffff) / 65535.0f;
  };
  int culled = 0, culled_under = 0;
  for (int k = 0; k < 200000; k++) {
    float h[3] = {next(-0.5f, 0.5f), next(-0.5f, 0.5f), next(-0.5f, 0.5f)};
    float s = next(0.5f, 3);
    // A ground cell's triangle, upward in vertex order.
    const float tri[3][3] = {{0, h[0], 0}, {0, h[1], s}, {s, h[2], s}};
    const float centre[3] = {next(-2, s + 2), next(-3, 1.5f), next(-2, s + 2)};
    float lean = next(-1.4f, 1.4f), yaw = next(0, 6.2832f);
    // The axle: horizontal at yaw, tipped up by the lean.
    const float axle[3] = {std::cos(lean) * std::cos(yaw), std::sin(lean), std::cos(lean) * std::sin(yaw)};
    if (!triangle_beside_disc(tri, centre, axle, r)) continue;
    culled++;
    if (centre[1] < std::fmin(h[0], std::fmin(h[1], h[2])) - R) culled_under++;
    float point[3], normal[3];
    ASSERT_LE(torus_triangle_depth(point, normal, centre, axle, R, r, tri), 0)
        << k << ": centre " << centre[0] << " " << centre[1] << " " << centre[2] << " lean " << lean;
    ASSERT_LE(torus_triangle_depth_alt(point, normal, centre, axle, R, r, tri), 0) << k;
  }
  EXPECT_GT(culled, 10000);  // the sweep does reach the cull
  EXPECT_GT(culled_under, 100);
  // A wheel leaned 60 degrees and sunk whole under a ground cell, its
  // centre under it: every corner lies more than the tyre's section to one
  // side of the disc, and still the wheel is 2R deep.
  const float cell[3][3] = {{-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}};
  const float sunk[3] = {-1, -1.6f, 1};
  const float leaned[3] = {0.5f, 0.8660254f, 0};
  for (const float* v : cell) {
    EXPECT_GT((v[0] - sunk[0]) * leaned[0] + (v[1] - sunk[1]) * leaned[1] + (v[2] - sunk[2]) * leaned[2], r);
  }
  float point[3], normal[3];
  EXPECT_FALSE(triangle_beside_disc(cell, sunk, leaned, r));
  EXPECT_NEAR(torus_triangle_depth(point, normal, sunk, leaned, R, r, cell), 2 * R, 1e-5);
  expect3(normal, 0, 1, 0);
}

}  // namespace
