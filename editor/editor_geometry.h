// The shapes of the editor's top view as plain numbers, world x and z in
// feet, so that the drawing only sends them and the tools pick the very
// points that are drawn: the flat ring, the direction arrow of statues and
// decals with its handle, the brush outline, the Snap cell, the half disc of
// a timing gate.
#pragma once

#include <vector>

struct EditorPoint {
  float x, z;
};

enum {
  RING_SEGMENTS = 64,  // a ring or circle is 64 segments
  RING_VERTICES = 2 * (RING_SEGMENTS + 1),
  ARC_STEPS = 32,      // a half circle in steps of pi / 32
  SNAP_DOUBLINGS_MAX = 64,
};

// A flat ring as a triangle strip: 65 pairs of vertices at the angles
// 2 pi k / 64, each the point at radius - width / 2, then at radius + width / 2.
void editor_ring_strip(float x, float z, float radius, float width, EditorPoint out[RING_VERTICES]);
// A circle of 64 segments as a closed line (65 points, the last the first).
void editor_circle(float x, float z, float radius, EditorPoint out[RING_SEGMENTS + 1]);

// The direction arrow in its own units: rings of radius 0.5 at (0, 0) and
// at the tip (0, -4), a shaft from (0, -0.5) to (0, -3.5) and two barbs from
// (0, -3.5) back to (+-1, -2.5). Placed at (x, z), turned by angle about the
// vertical and scaled by s, it points along (-sin angle, -cos angle).
struct ArrowShape {
  EditorPoint rings[2];
  EditorPoint segments[3][2];
};
extern const ArrowShape ARROW_SHAPE;
EditorPoint editor_arrow_place(EditorPoint local, float x, float z, float angle, float s);
// The tip ring of the arrow of an object at (x, z): the handle that turns it,
// (x - 4s sin angle, z - 4s cos angle).
EditorPoint editor_handle_point(float x, float z, float angle, float s);

// The brush outline as a closed line: with a stroke point, the capsule
// around the segment from it to the cursor (a half circle around each end
// on its far side, in steps of pi / 32, joined by the straight sides); else
// a circle of 64 segments around the cursor.
void editor_brush_outline(float cursor_x, float cursor_z, const EditorPoint* stroke, float radius,
                          std::vector<EditorPoint>* out);

// The Snap overlay's cell: the grid spacing doubled until it reaches 2^Strength
// (at most 64 doublings); the cell of that size holding the cursor.
struct SnapCell {
  float x0, z0, size;
};
SnapCell editor_snap_cell(float spacing, float strength, float cursor_x, float cursor_z);

// A timing gate's tip: its position plus the horizontal direction, made unit,
// times the radius; the position itself when the direction has no horizontal
// part.
EditorPoint editor_gate_tip(float x, float z, float dx, float dz, float radius);
// The outline of the half disc on the gate's positive side: the arc of its
// radius from a - pi/2 to a + pi/2 in steps of pi / 32, a = atan2(dx, dz),
// then the centre, as a closed line.
void editor_gate_outline(float x, float z, float dx, float dz, float radius, std::vector<EditorPoint>* out);
