#include "editor/editor_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const float PI = 3.14159265358979f;

float distance_to_segment(EditorPoint p, EditorPoint a, EditorPoint b) {
  double dx = b.x - a.x, dz = b.z - a.z, l2 = dx * dx + dz * dz;
  double t = l2 > 0 ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / l2 : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return (float)std::hypot(p.x - (a.x + t * dx), p.z - (a.z + t * dz));
}

TEST(EditorGeometryTest, RingIsSixtyFivePairsBetweenItsTwoRadii) {
  EditorPoint strip[RING_VERTICES];
  editor_ring_strip(10, -5, 2, 0.5f, strip);
  ASSERT_EQ(RING_VERTICES, 130);
  for (int k = 0; k <= 64; k++) {
    EXPECT_NEAR(std::hypot(strip[2 * k].x - 10, strip[2 * k].z + 5), 1.75, 1e-5) << k;
    EXPECT_NEAR(std::hypot(strip[2 * k + 1].x - 10, strip[2 * k + 1].z + 5), 2.25, 1e-5) << k;
    float a = 2 * PI * k / 64;
    EXPECT_NEAR(strip[2 * k + 1].x, 10 + 2.25f * std::cos(a), 1e-4) << k;
  }
  EXPECT_NEAR(strip[128].x, strip[0].x, 1e-5);  // the strip closes
  EXPECT_NEAR(strip[128].z, strip[0].z, 1e-5);
}

TEST(EditorGeometryTest, ArrowPointsAlongMinusSineMinusCosine) {
  const float angles[] = {0, PI / 2, -PI / 2, PI, 0.7f, -2.5f};
  for (float a : angles) {
    EditorPoint tip = editor_arrow_place(ARROW_SHAPE.rings[1], 3, 4, a, 2);
    EXPECT_NEAR(tip.x, 3 - 8 * std::sin(a), 1e-5) << a;
    EXPECT_NEAR(tip.z, 4 - 8 * std::cos(a), 1e-5) << a;
    EditorPoint handle = editor_handle_point(3, 4, a, 2);
    EXPECT_NEAR(handle.x, tip.x, 1e-5);
    EXPECT_NEAR(handle.z, tip.z, 1e-5);
    // A barb lies a unit to the side of the shaft, behind the point.
    EditorPoint barb = editor_arrow_place(ARROW_SHAPE.segments[1][1], 3, 4, a, 1);
    EXPECT_NEAR(std::hypot(barb.x - 3, barb.z - 4), std::hypot(1.0, 2.5), 1e-5);
  }
  EditorPoint centre = editor_arrow_place(ARROW_SHAPE.rings[0], 3, 4, 1, 5);
  EXPECT_FLOAT_EQ(centre.x, 3);
  EXPECT_FLOAT_EQ(centre.z, 4);
}

TEST(EditorGeometryTest, BrushOutlineIsTheCapsuleOfTheStrokeOrACircle) {
  std::vector<EditorPoint> outline;
  EditorPoint stroke = {10, 20};
  struct Case {
    float cx, cz;
  } cases[] = {{30, 20}, {10, 0}, {-5, 35}, {10, 20}};
  for (const Case& c : cases) {
    editor_brush_outline(c.cx, c.cz, &stroke, 4, &outline);
    ASSERT_EQ(outline.size(), 67u);
    EditorPoint cursor = {c.cx, c.cz};
    for (EditorPoint p : outline) EXPECT_NEAR(distance_to_segment(p, stroke, cursor), 4, 1e-3);
    // The straight sides run alongside the segment: their middles are at the radius too.
    for (size_t k : {32u, 65u}) {
      EditorPoint mid = {(outline[k].x + outline[k + 1].x) / 2, (outline[k].z + outline[k + 1].z) / 2};
      EXPECT_NEAR(distance_to_segment(mid, stroke, cursor), 4, 1e-3) << c.cx << "," << c.cz;
    }
    EXPECT_FLOAT_EQ(outline.back().x, outline.front().x);
  }
  // The cursor's half circle lies on the far side from the stroke point.
  editor_brush_outline(30, 20, &stroke, 4, &outline);
  EXPECT_NEAR(outline[16].x, 34, 1e-4);
  EXPECT_NEAR(outline[16].z, 20, 1e-4);
  EXPECT_NEAR(outline[49].x, 6, 1e-4);
  editor_brush_outline(30, 20, nullptr, 4, &outline);
  ASSERT_EQ(outline.size(), 65u);
  for (EditorPoint p : outline) EXPECT_NEAR(std::hypot(p.x - 30, p.z - 20), 4, 1e-4);
}

TEST(EditorGeometryTest, SnapCellUnderTheCursor) {
  struct Case {
    float spacing, strength, cx, cz;
    float x0, z0, size;
  } cases[] = {
      {2, 3, 21, 9, 16, 8, 8},        // 2 ft doubled to 8 ft
      {2, 3.5f, 21, 9, 16, 0, 16},    // 11.3 ft wanted: 16
      {2, -5, 21, 9, 20, 8, 2},       // below the spacing: the spacing
      {2, 1, -3, 5, -4, 4, 2},        // left of the ground
      {1e-30f, 5, 0, 0, 0, 0, 1e-30f * 18446744073709551616.0f},  // stops after 64 doublings
  };
  for (const Case& c : cases) {
    SnapCell cell = editor_snap_cell(c.spacing, c.strength, c.cx, c.cz);
    EXPECT_FLOAT_EQ(cell.size, c.size) << c.strength;
    EXPECT_FLOAT_EQ(cell.x0, c.x0) << c.strength;
    EXPECT_FLOAT_EQ(cell.z0, c.z0) << c.strength;
  }
}

TEST(EditorGeometryTest, GateHalfDiscAndTip) {
  EditorPoint tip = editor_gate_tip(5, 5, 0, 3, 10);
  EXPECT_FLOAT_EQ(tip.x, 5);
  EXPECT_FLOAT_EQ(tip.z, 15);
  tip = editor_gate_tip(5, 5, 0, 0, 10);  // no horizontal direction: the tip is the position
  EXPECT_FLOAT_EQ(tip.x, 5);
  EXPECT_FLOAT_EQ(tip.z, 5);
  std::vector<EditorPoint> outline;
  editor_gate_outline(5, 5, 0, 3, 10, &outline);
  ASSERT_EQ(outline.size(), 35u);
  EXPECT_NEAR(outline[0].x, -5, 1e-4);     // a - pi/2
  EXPECT_NEAR(outline[16].z, 15, 1e-4);    // the positive side
  EXPECT_NEAR(outline[32].x, 15, 1e-4);    // a + pi/2
  EXPECT_FLOAT_EQ(outline[33].x, 5);       // through the centre
  EXPECT_FLOAT_EQ(outline[34].x, outline[0].x);
  editor_gate_outline(5, 5, 0, 0, 10, &outline);  // a gate without direction still draws
  for (EditorPoint p : outline) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
}

}  // namespace
