#include "editor/editor_geometry.h"

#include <cmath>

namespace {

const double PI = 3.14159265358979323846;

// Half a circle around (x, z) from angle a in steps of pi / 32; the angle
// is measured as atan2 of (x, z) offsets, so the point is (sin, cos).
void half_circle(float x, float z, float radius, double a, std::vector<EditorPoint>* out) {
  for (int k = 0; k <= ARC_STEPS; k++) {
    double b = a + PI * k / (double)ARC_STEPS;
    out->push_back({float(x + radius * std::sin(b)), float(z + radius * std::cos(b))});
  }
}

}  // namespace

const ArrowShape ARROW_SHAPE = {
    {{0, 0}, {0, -4}},
    {{{0, -0.5f}, {0, -3.5f}}, {{0, -3.5f}, {1, -2.5f}}, {{0, -3.5f}, {-1, -2.5f}}},
};

void editor_ring_strip(float x, float z, float radius, float width, EditorPoint out[RING_VERTICES]) {
  float inner = radius - width / 2, outer = radius + width / 2;
  for (int k = 0; k <= RING_SEGMENTS; k++) {
    double a = 2 * PI * k / (double)RING_SEGMENTS;
    float c = float(std::cos(a)), s = float(std::sin(a));
    out[2 * k] = {x + inner * c, z + inner * s};
    out[2 * k + 1] = {x + outer * c, z + outer * s};
  }
}

void editor_circle(float x, float z, float radius, EditorPoint out[RING_SEGMENTS + 1]) {
  for (int k = 0; k <= RING_SEGMENTS; k++) {
    double a = 2 * PI * (k % RING_SEGMENTS) / (double)RING_SEGMENTS;
    out[k] = {float(x + radius * std::cos(a)), float(z + radius * std::sin(a))};
  }
}

EditorPoint editor_arrow_place(EditorPoint p, float x, float z, float angle, float s) {
  // The turn about +y by angle: x' = x cos + z sin, z' = z cos - x sin.
  float c = std::cos(angle), n = std::sin(angle);
  return {x + s * (p.x * c + p.z * n), z + s * (p.z * c - p.x * n)};
}

EditorPoint editor_handle_point(float x, float z, float angle, float s) {
  return {x - 4 * s * std::sin(angle), z - 4 * s * std::cos(angle)};
}

void editor_brush_outline(float cx, float cz, const EditorPoint* stroke, float radius, std::vector<EditorPoint>* out) {
  out->clear();
  if (!stroke) {
    EditorPoint circle[RING_SEGMENTS + 1];
    editor_circle(cx, cz, radius, circle);
    out->assign(circle, circle + RING_SEGMENTS + 1);
    return;
  }
  // The direction from the stroke point to the cursor; a stroke of no
  // length has none, and its capsule is the circle drawn as two halves.
  double dx = cx - stroke->x, dz = cz - stroke->z;
  double a = (dx == 0 && dz == 0) ? 0 : std::atan2(dx, dz);
  // Around the cursor, the half away from the stroke point: from a - pi/2
  // to a + pi/2; around the stroke point the other half. The sides join
  // the ends of the two arcs.
  half_circle(cx, cz, radius, a - PI / 2, out);
  half_circle(stroke->x, stroke->z, radius, a + PI / 2, out);
  out->push_back(out->front());
}

SnapCell editor_snap_cell(float spacing, float strength, float cx, float cz) {
  double wanted = std::pow(2.0, (double)strength), c = spacing;
  for (int k = 0; k < SNAP_DOUBLINGS_MAX && c < wanted; k++) c *= 2;
  return {float(std::floor(cx / c) * c), float(std::floor(cz / c) * c), float(c)};
}

EditorPoint editor_gate_tip(float x, float z, float dx, float dz, float radius) {
  double length = std::hypot((double)dx, (double)dz);
  if (!(length > 0)) return {x, z};
  return {float(x + dx / length * radius), float(z + dz / length * radius)};
}

void editor_gate_outline(float x, float z, float dx, float dz, float radius, std::vector<EditorPoint>* out) {
  out->clear();
  half_circle(x, z, radius, std::atan2((double)dx, (double)dz) - PI / 2, out);
  out->push_back({x, z});
  out->push_back(out->front());
}
