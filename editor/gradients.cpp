/*
 * Keeps height profiles laid along lines on the ground, evaluates them for painting and edits them
 * with the pointer. A gradient holds two parallel arrays, points and segment types, which must
 * stay equally long: type k belongs to the segment from point k to point k + 1. Distances must
 * ascend, since both the lookup and the slopes rest on neighbouring points. The tools work on the
 * gradient selected in the editor state; placement moves the line's ends, editing moves single
 * points, and flattening or reading the terrain refills the whole profile.
 */
#include "editor/gradients.h"

#include <cmath>
#include <cstdint>

#include "core/app_state.h"
#include "editor/brushes.h"
#include "editor/editor_state.h"
#include "editor/tool_settings.h"
#include "platform/vector.h"
#include "race/statue_grid.h"
#include "race/track.h"
#include "race/track_objects.h"
#include "terrain/terrain.h"

namespace {

constexpr double PI = 3.14159265358979323846;
// "Set From Terrain" takes at most this many samples along a line, far more
// than any line across the largest ground needs.
constexpr int SAMPLES_MAX = 1 << 20;
// Slopes that differ by less make a straight run.
constexpr double STRAIGHT = 1.0 / 8192;
// A straight run shorter than two cell diagonals stays a curve.
constexpr double STRAIGHT_SPAN = 2.8284271247461903;

GradientPoint* points_of(const Gradient* g) { return (GradientPoint*)g->points.items; }
uint8_t* types_of(const Gradient* g) { return (uint8_t*)g->types.items; }
int count_of(const Gradient* g) { return g->points.count; }

// A result that a float holds, else 0.
float finite_or_zero(double v) { return std::isfinite((float)v) ? (float)v : 0.0f; }

// The slope between points p and q; 0 for a segment of no width.
double slope_between(const Gradient* g, int p, int q) {
  const GradientPoint* pt = points_of(g);
  double w = (double)pt[q].distance - pt[p].distance;
  if (w == 0) return 0;
  double m = ((double)pt[q].height - pt[p].height) / w;
  return std::isfinite((float)m) ? m : 0;
}

int is_curve(const Gradient* g, int i) { return types_of(g)[i] == SEGMENT_CURVE; }

double profile_slope(const Gradient* g, int i) {
  // The slope a curve takes at point i. The ends use their one segment. Beside a Line the line's
  // own slope is used, so a curve runs into it without a kink. Between two curves it is the mean:
  // slopes 1 and 3 give 2.
  int n = count_of(g);
  if (n < 2) return 0;
  if (i < 1) return slope_between(g, 0, 1);
  if (i >= n - 1) return slope_between(g, n - 2, n - 1);
  if (!is_curve(g, i - 1)) return slope_between(g, i - 1, i);
  if (!is_curve(g, i)) return slope_between(g, i, i + 1);
  return (slope_between(g, i - 1, i) + slope_between(g, i, i + 1)) / 2;
}

double profile_segment(const Gradient* g, int i, double t) {
  int n = count_of(g);
  if (n == 0) return 0;
  if (i < 0) i = 0;
  const GradientPoint* pt = points_of(g);
  // No segment starts at the last point, so it and anything beyond give the last height.
  if (i >= n - 1) return pt[n - 1 < i ? n - 1 : i].height;
  double w = (double)pt[i + 1].distance - pt[i].distance;
  // The end slopes times the width, because t runs over 0 to 1 and not over feet.
  double f = profile_slope(g, i) * w;
  double gg = profile_slope(g, i + 1) * w;
  double h0 = pt[i].height, h1 = pt[i + 1].height;
  // A cubic through both points with the given slopes at its ends. From height 0 to 2 with flat
  // ends, t = 0.5 gives 1.5 - 0.5 = 1. At t = 1 the slope terms cancel and h1 remains.
  double v = h0 + f * t + (3 * (h1 - h0) - 2 * f - gg) * t * t + (2 * (h0 - h1) + f + gg) * t * t * t;
  return std::isfinite((float)v) ? v : h0;
}

double profile_height(const Gradient* g, double d) {
  int n = count_of(g);
  if (n == 0) return 0;
  const GradientPoint* pt = points_of(g);
  // The profile goes on level beyond both ends, at the first and the last height.
  if (d < pt[0].distance) return pt[0].height;
  for (int k = 0; k + 1 < n; k++) {
    double a = pt[k].distance, b = pt[k + 1].distance;
    // Half open, so a point belongs to the segment it starts, and a segment of no width is never
    // entered: the division below cannot be by zero.
    if (!(a <= d && d < b)) continue;
    double t = (d - a) / (b - a);
    if (is_curve(g, k)) return profile_segment(g, k, t);
    return pt[k].height + ((double)pt[k + 1].height - pt[k].height) * t;
  }
  return pt[n - 1].height;
}

// The selected gradient when it has points, for painting.
const Gradient* painted() {
  const Gradient* g = gradient_selected();
  return g && count_of(g) > 0 ? g : nullptr;
}

// The blocks are kept, so refilling the profile reuses them.
void profile_clear(Gradient* g) { g->points.count = g->types.count = 0; }

void point_remove(Gradient* g, int k) {
  // The segment before the removed point keeps its type and now reaches to the following point.
  editor_vector_remove(&g->points, k);
  editor_vector_remove(&g->types, k);
}

// At most two points, all at height 0: the profile gradient_flatten makes,
// which follows the line's length when its ends are dragged.
int profile_flat(const Gradient* g) {
  int n = count_of(g);
  if (n > 2) return 0;
  for (int k = 0; k < n; k++) {
    if (points_of(g)[k].height != 0) return 0;
  }
  return 1;
}

double distance_2d(double ax, double az, double bx, double bz) { return std::hypot(ax - bx, az - bz); }

// Replaces every straight run of samples that spans two cell diagonals or
// more by one Line segment.
void straight_runs_join(Gradient* g, double spacing) {
  // Works from the last point back. For heights 0, 0, 0, 0, 1 at spacing 1, the slope changes at
  // point 3, so f steps from 4 to 3. The run from 0 to 3 is then 3 long, above 2.83: points 2 and
  // 1 go, and a Line from 0 to 3 is left before the last curve.
  int f = count_of(g) - 1;
  while (f > 1) {
    int a = f - 2;
    while (a >= 0 && std::fabs(slope_between(g, a, a + 1) - slope_between(g, a + 1, f)) < STRAIGHT) a--;
    const GradientPoint* pt = points_of(g);
    if (f - (a + 1) >= 2 && (double)pt[f].distance - pt[a + 1].distance >= STRAIGHT_SPAN * spacing) {
      // Removed from the top down, so the indices still to be removed stay valid.
      for (int k = f - 1; k > a + 1; k--) point_remove(g, k);
      // Point a + 1 now stands directly before the old end of the run, so its type is that of the
      // joined segment.
      types_of(g)[a + 1] = SEGMENT_LINE;
      f = a + 1;
    } else {
      f = f - 1;
    }
  }
}

// Drops the curve points that lie within a tolerance of the chord of their
// neighbours, with ever coarser tolerances.
void curve_points_thin(Gradient* g) {
  // The finest tolerance comes first, so the points that matter least go first and the later
  // chords span what is left.
  static const double TOLERANCES[] = {1.0 / 128, 1.0 / 64, 1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4};
  for (double tolerance : TOLERANCES) {
    for (int k = count_of(g) - 2; k >= 1; k--) {
      // A point that touches a Line stays, since removing it would move the line's end.
      if (!is_curve(g, k - 1) || !is_curve(g, k)) continue;
      const GradientPoint* pt = points_of(g);
      double span = (double)pt[k + 1].distance - pt[k - 1].distance;
      double along = span != 0 ? ((double)pt[k].distance - pt[k - 1].distance) / span : 0;
      // Between (0, 0) and (4, 2) the chord at distance 1 is 0.5. A point of height 0.52 there is
      // off by 0.02: it survives the tolerance 1/64 and goes at 1/32.
      double chord = pt[k - 1].height + along * ((double)pt[k + 1].height - pt[k - 1].height);
      if (std::fabs(pt[k].height - chord) < tolerance) point_remove(g, k);
    }
  }
}

}  // namespace

Gradient* gradient_selected() {
  EditorState& e = editor_state;
  if (e.selected_gradient < 0 || e.selected_gradient >= e.gradients.count) return nullptr;
  // Points into the list, so it must be fetched again after the list has grown.
  return &((Gradient*)e.gradients.items)[e.selected_gradient];
}

float gradient_length(const Gradient* g) { return finite_or_zero(distance_2d(g->x0, g->z0, g->x1, g->z1)); }

int gradient_point_append(Gradient* g, float distance, float height, int type) {
  GradientPoint p = {distance, height};
  uint8_t t = (uint8_t)type;
  if (!zent_vector_append(&g->points, &p)) return 0;
  if (zent_vector_append(&g->types, &t)) return 1;
  // Takes the point back when its type cannot be stored, so both arrays stay equally long.
  g->points.count--;
  return 0;
}

void gradients_free() {
  EditorState& e = editor_state;
  Gradient* all = (Gradient*)e.gradients.items;
  for (int i = 0; i < e.gradients.count; i++) {
    if (all[i].points.items) zent_vector_free(&all[i].points);
    if (all[i].types.items) zent_vector_free(&all[i].types);
  }
  // Empties the list but keeps its block, which editor_track_free drops afterwards.
  e.gradients.count = 0;
  e.selected_gradient = e.selected_point = -1;
}

float gradient_profile_slope(int i) {
  const Gradient* g = gradient_selected();
  return g ? (float)profile_slope(g, i) : 0.0f;
}

float gradient_profile_segment(int i, float t) {
  const Gradient* g = gradient_selected();
  return g ? (float)profile_segment(g, i, t) : 0.0f;
}

float gradient_profile_height(float d) {
  const Gradient* g = gradient_selected();
  return g ? (float)profile_height(g, d) : 0.0f;
}

float gradient_linear_height(float x, float z) {
  const Gradient* g = painted();
  if (!g) return 0;
  double ux = (double)g->x1 - g->x0, uz = (double)g->z1 - g->z0;
  double length = std::hypot(ux, uz);
  // The distance along the line, whatever the offset to its side. For a line from (0, 0) to (0,
  // 50), the point (7, 20) gives 20. A line of no length gives 0 everywhere.
  double d = length > 0 ? (((double)x - g->x0) * ux + ((double)z - g->z0) * uz) / length : 0;
  return finite_or_zero(profile_height(g, d));
}

float gradient_radial_height(float x, float z) {
  const Gradient* g = painted();
  if (!g) return 0;
  double vx = (double)x - g->x0, vz = (double)z - g->z0;
  double ux = (double)g->x1 - g->x0, uz = (double)g->z1 - g->z0;
  double length = std::hypot(ux, uz);
  double d = std::hypot(vx, vz);
  if (length > 0) {
    ux /= length;
    uz /= length;
    double along = vx * ux + vz * uz;
    // Ahead of the start, heights follow circles around it; behind it, the distance from the
    // line's axis counts, so the shape runs on straight backward. With the start at (0, 0) and the
    // line along +x, the point (-30, 40) takes 40 instead of 50. Both rules agree at along = 0, so
    // there is no step between them.
    if (along < 0) d = std::hypot(vx - along * ux, vz - along * uz);
  }
  return finite_or_zero(profile_height(g, d));
}

int gradient_new() {
  EditorState& e = editor_state;
  const float centre[2] = {(float)(app_state.view_width / 2), (float)(app_state.view_height / 2)};
  float start[2];
  editor_screen_to_world(start, centre);
  Gradient g = {start[0], start[1], start[0] + 50, start[1], {}, {}};
  if (!zent_vector_init(&g.points, (int)sizeof(GradientPoint))) return 0;
  if (!zent_vector_init(&g.types, 1) || !zent_vector_append(&e.gradients, &g)) {
    // Until the append succeeds the local record owns its blocks, so a failure has to release them
    // here.
    zent_vector_free(&g.points);
    if (g.types.items) zent_vector_free(&g.types);
    return 0;
  }
  e.selected_gradient = e.gradients.count - 1;
  // Acts on the selection, so the new entry has to be selected first.
  gradient_flatten();
  return 1;
}

void gradient_flatten() {
  Gradient* g = gradient_selected();
  if (!g) return;
  editor_mark_modified();
  profile_clear(g);
  gradient_point_append(g, 0, 0, SEGMENT_LINE);
  // The second point lies at the line's length, so a flat profile matches its line.
  gradient_point_append(g, gradient_length(g), 0, SEGMENT_LINE);
  // The old index may name no point of the new profile.
  editor_state.selected_point = -1;
}

void gradient_copy() {
  EditorState& e = editor_state;
  // Kept as an index, because gradient_new changes the selection and may move the list; the
  // pointers are taken after it.
  int source = e.selected_gradient;
  if (!gradient_selected()) {
    editor_status_set("No gradient selected");
    return;
  }
  if (!gradient_new()) return;
  const Gradient* s = &((Gradient*)e.gradients.items)[source];
  Gradient* g = gradient_selected();
  double length = gradient_length(s);
  double ox = 0, oz = 0;
  if (length > 0) {
    // Shifts the copy 10 feet sideways so that it does not cover its source: a line from (0, 0) to
    // (50, 0) is copied at z = -10. A line of no length has no side and is copied in place.
    ox = 10 * ((double)s->z1 - s->z0) / length;
    oz = -10 * ((double)s->x1 - s->x0) / length;
  }
  g->x0 = (float)(s->x0 + ox);
  g->z0 = (float)(s->z0 + oz);
  g->x1 = (float)(s->x1 + ox);
  g->z1 = (float)(s->z1 + oz);
  profile_clear(g);
  for (int k = 0; k < count_of(s); k++) {
    if (!gradient_point_append(g, points_of(s)[k].distance, points_of(s)[k].height, types_of(s)[k])) break;
  }
}

void gradient_set_from_terrain() {
  editor_mark_modified();
  Gradient* g = gradient_selected();
  Terrain* t = editor_state.terrain;
  if (!g || !t) return;
  profile_clear(g);
  double length = gradient_length(g);
  double spacing = t->spacing;
  for (int k = 0; k < SAMPLES_MAX; k++) {
    double s = k * spacing;
    // The end is left to the append after the loop, so the last point lies exactly on it: length
    // 10 and spacing 4 give 0, 4, 8 and then 10. A length of 0 gives the end point alone.
    if (!(s < length)) break;
    double f = s / length;
    float x = (float)(g->x0 + f * ((double)g->x1 - g->x0));
    float z = (float)(g->z0 + f * ((double)g->z1 - g->z0));
    if (!gradient_point_append(g, (float)s, terrain_level_height(t, t->n, x, z), SEGMENT_CURVE)) break;
  }
  gradient_point_append(g, (float)length, terrain_level_height(t, t->n, g->x1, g->z1), SEGMENT_CURVE);
  // Straight runs are joined first; the thinning then sees the Line types and leaves their ends
  // alone.
  straight_runs_join(g, spacing);
  curve_points_thin(g);
  editor_state.selected_point = -1;
}

float statue_angle_turned(float current, float wanted) {
  // An angle of 3.25 or more is left as it is. One at or below -2 pi stays in that range: turning
  // -7 to a wanted 1 gives 1 - 4 pi, about -11.57, which is the same direction and meets the same
  // test the next time.
  if (current >= 3.25f) return current;
  if (wanted >= (float)PI) wanted -= (float)(2 * PI);  // into [-pi, pi)
  if (current <= (float)(-2 * PI)) return (float)(wanted - 4 * PI);
  return wanted;
}

void gradient_snap_statue() {
  EditorState& e = editor_state;
  const Gradient* g = gradient_selected();
  if (!g || !e.terrain || e.terrain->deform_locked) return;
  if (e.selected_statue < 0 || e.selected_statue >= track.statues.count) return;
  Statue& statue = ((Statue*)track.statues.items)[e.selected_statue];
  double vx = (double)statue.x - g->x0, vz = (double)statue.z - g->z0;
  double l = std::hypot(vx, vz);
  if (!(l > 0)) return;  // on the start: no circle and no direction
  // The start itself, at distance 0, is the first candidate circle.
  double nearest = 0, error = l;
  for (int k = 0; k < count_of(g); k++) {
    double gap = std::fabs(points_of(g)[k].distance - l);
    if (gap < error) {
      nearest = points_of(g)[k].distance;
      error = gap;
    }
  }
  double ux = (double)g->x1 - g->x0, uz = (double)g->z1 - g->z0;
  double length = std::hypot(ux, uz);
  double along = 0, off_line = INFINITY;  // a line of no length has only its circle
  if (length > 0) {
    ux /= length;
    uz /= length;
    along = vx * ux + vz * uz;
    off_line = std::hypot(vx - along * ux, vz - along * uz);
  }
  double x, z, facing;
  // Takes the smaller move, onto the nearest point's circle or onto the line; a tie goes to the
  // circle. With the start at (0, 0), the line along x and a point at distance 50, a statue at
  // (45, 20) is 0.76 from the circle and 20 from the line, so it slides outward to the circle.
  if (off_line >= std::fabs(nearest - l)) {
    x = g->x0 + vx * nearest / l;
    z = g->z0 + vz * nearest / l;
    // Puts the arrow along (vz, -vx), at a right angle to the ray from the start and so tangent to
    // the circle.
    facing = std::atan2(-vz, vx);
  } else {
    double px = along * ux, pz = along * uz;
    x = g->x0 + px;
    z = g->z0 + pz;
    // The arrow of a statue turned by a points along (-sin a, -cos a): this
    // points it toward the start.
    facing = std::atan2(px, pz);
  }
  if (!std::isfinite(x) || !std::isfinite(z)) return;
  statue.x = (float)x;
  statue.z = (float)z;
  statue.angle = statue_angle_turned(statue.angle, (float)facing);
  // Both calls come after the new position and angle are stored.
  statue_reseat(e.selected_statue);
  statue_grid_rebuild();
  editor_mark_modified();
}

void gradient_segment_type_set(int type) {
  Gradient* g = gradient_selected();
  int k = editor_state.selected_point;
  if (!g || k < 0 || k >= count_of(g)) return;
  // Any value other than SEGMENT_CURVE is stored as a Line.
  types_of(g)[k] = type == SEGMENT_CURVE ? SEGMENT_CURVE : SEGMENT_LINE;
  editor_mark_modified();
}

void gradient_pick() {
  EditorState& e = editor_state;
  float c[2];
  editor_cursor_world(c);
  double r = editor_pick_radius();
  const Gradient* all = (const Gradient*)e.gradients.items;
  for (int i = 0; i < e.gradients.count; i++) {
    const Gradient& g = all[i];
    if (distance_2d(g.x0, g.z0, c[0], c[1]) <= r || distance_2d(g.x1, g.z1, c[0], c[1]) <= r) {
      // The search goes on after a hit, so the last gradient within reach wins; with none the
      // selection stays.
      e.selected_gradient = i;
      e.selected_point = -1;
    }
  }
}

void gradient_point_pick() {
  EditorState& e = editor_state;
  Gradient* g = gradient_selected();
  if (!g) return;
  float c[2];
  editor_cursor_world(c);
  double r = editor_pick_radius();
  int n = count_of(g);
  for (int k = 0; k < n; k++) {
    const GradientPoint& p = points_of(g)[k];
    // The profile is edited as a graph beside the start, whatever the line's direction: distance
    // runs along +x and height along -z, both in feet. With the start at (100, 200), distance 30
    // and height 5 lie at (130, 195).
    if (distance_2d((double)g->x0 + p.distance, (double)g->z0 - p.height, c[0], c[1]) <= r) {
      e.selected_point = k;
      e.drag_kind = DRAG_OBJECT;
      segment_type_choice.selected = types_of(g)[k];
      return;
    }
  }
  e.drag_kind = DRAG_NONE;
  for (int k = 1; k < n; k++) {
    const GradientPoint* pt = points_of(g);
    // A click strictly between two points inserts one at the cursor, at any height; beyond the
    // ends nothing is inserted.
    if (!(g->x0 + pt[k - 1].distance < c[0] && c[0] < g->x0 + pt[k].distance)) continue;
    GradientPoint p = {c[0] - g->x0, g->z0 - c[1]};
    // Both halves of the split segment keep its type.
    uint8_t type = types_of(g)[k - 1];
    if (!editor_vector_insert(&g->points, k, &p)) return;
    if (!editor_vector_insert(&g->types, k, &type)) {
      // Undoes the first insertion, so the two arrays stay in step.
      editor_vector_remove(&g->points, k);
      return;
    }
    e.selected_point = k;
    e.drag_kind = DRAG_OBJECT;
    segment_type_choice.selected = type;
    return;
  }
}

void gradient_placement_step() {
  EditorState& e = editor_state;
  Gradient* g = gradient_selected();
  if (!g || e.drag_kind == DRAG_NONE) return;
  editor_mark_modified();
  float c[2];
  editor_cursor_world(c);
  int flat = profile_flat(g);
  if (e.drag_kind == DRAG_OBJECT) {
    if (!flat) {
      // The far end is shifted while x0 and z0 still hold the old start, so the line moves as a
      // whole. A flat one moves this end alone.
      g->x1 += c[0] - g->x0;
      g->z1 += c[1] - g->z0;
    }
    g->x0 = c[0];
    g->z0 = c[1];
  } else if (flat) {
    g->x1 = c[0];
    g->z1 = c[1];
  } else {
    // The line turns toward the cursor but keeps the length of its profile.
    double dx = (double)c[0] - g->x0, dz = (double)c[1] - g->z0;
    double d = std::hypot(dx, dz);
    if (!(d > 0)) return;
    // A profile that is not flat has at least one point, so the last index is valid. With a reach
    // of 50 and the cursor at (60, 80) from the start, the end lands at (30, 40).
    double reach = points_of(g)[count_of(g) - 1].distance;
    g->x1 = (float)(g->x0 + dx / d * reach);
    g->z1 = (float)(g->z0 + dz / d * reach);
  }
}

void gradient_placement_release() {
  const Gradient* g = gradient_selected();
  // The ends of a flat gradient were dragged freely, so its last point is set to the new length
  // here.
  if (g && editor_state.drag_kind != DRAG_NONE && profile_flat(g)) gradient_flatten();
}

void gradient_edit_step() {
  EditorState& e = editor_state;
  Gradient* g = gradient_selected();
  int k = e.selected_point;
  if (!g || e.drag_kind != DRAG_OBJECT || k < 0 || k >= count_of(g)) return;
  editor_mark_modified();
  float c[2];
  editor_cursor_world(c);
  double d = (double)c[0] - g->x0, y = (double)g->z0 - c[1];
  double step = granularity_slider.value;
  if (step != 0) {
    // Rounds to the nearest multiple, halves upward: with a step of 5, 12.4 gives 10 and 12.5
    // gives 15.
    d = std::floor(d / step + 0.5) * step;
    y = std::floor(y / step + 0.5) * step;
  }
  GradientPoint* pt = points_of(g);
  int n = count_of(g);
  // The end points move in height only, which keeps the profile's start and length.
  if (k == 0 || k == n - 1) {
    pt[k].height = (float)y;
  } else if (pt[k - 1].distance < d && d < pt[k + 1].distance) {
    pt[k].distance = (float)d;
    pt[k].height = (float)y;
  } else {
    // Dragging a point onto or past a neighbour deletes it, so distances stay in ascending order.
    // The drag ends with it, or the next step would move the point that took its index.
    point_remove(g, k);
    e.drag_kind = DRAG_NONE;
    e.selected_point = -1;
  }
}
