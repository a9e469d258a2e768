/*
 * Finds the contact point, normal and depth between a tyre, taken as a torus, or a sphere and
 * single triangles, and searches the terrain grid for the deepest such contact. The torus test
 * handles the triangle's face first and leaves the rest to a pass over edges and corners.
 * ground_deepest walks the cells around a centre with the scan functions, drops triangles out of
 * reach, calls the supplied depth test on the others and corrects the winning normal. Inputs and
 * results are float, while the geometry is worked in double.
 */
#include "physics/narrow_phase.h"

#include <cmath>
#include <cstring>

#include "terrain/terrain.h"

namespace {

struct V3 {
  double x, y, z;
};

V3 v3(const float p[3]) { return {p[0], p[1], p[2]}; }
void put(float out[3], V3 v) {
  out[0] = (float)v.x;
  out[1] = (float)v.y;
  out[2] = (float)v.z;
}
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator-(V3 a) { return {-a.x, -a.y, -a.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(V3 a) { return std::sqrt(dot(a, a)); }

// 2^-20 and 2^-30, the tolerances of the edge tests.
constexpr double TINY = 1.0 / 1048576;
constexpr double NEWTON_FLAT = 1.0 / 1073741824;

// A zero or NaN length yields straight up, so callers get a usable direction even from a
// degenerate vector.
V3 unit(V3 a) {
  double l = length(a);
  return l > 0 ? a * (1 / l) : V3{0, 1, 0};
}

// Removes the part of p along the axis, then scales the remainder to the radius; the axis need not
// be of unit length. A point almost on the axis has no nearest direction, so the loop tries
// combinations of the coordinate axes: for an axis along x, k = 1 projects to nothing and k = 2
// gives a usable y direction.
V3 circle_closest(V3 centre, V3 axis, double radius, V3 p) {
  double aa = dot(axis, axis);
  V3 q = p - centre;
  if (aa > 0) q = q - axis * (dot(q, axis) / aa);
  for (int k = 1; dot(q, q) < 1e-6 * radius && k < 8; k++) {
    q = {(k & 1) ? radius : 0, (k & 2) ? radius : 0, (k & 4) ? radius : 0};
    if (aa > 0) q = q - axis * (dot(q, axis) / aa);
  }
  double l = length(q);
  if (!(l > 0)) return centre;
  return centre + q * (radius / l);
}

// n is not normalised: its length is twice the triangle's area, and the corner order decides which
// side it points to.
struct Triangle {
  V3 v[3];
  V3 n;  // (V1 - V0) x (V2 - V0)
};

Triangle triangle_of(const float t[3][3]) {
  Triangle tri;
  for (int i = 0; i < 3; i++) tri.v[i] = v3(t[i]);
  tri.n = cross(tri.v[1] - tri.v[0], tri.v[2] - tri.v[0]);
  return tri;
}

V3 edge(const Triangle& t, int i) { return t.v[(i + 1) % 3] - t.v[i]; }

// Inside edge i when (X - Vi) . (D x N) <= 0.
bool outside_edge(const Triangle& t, int i, V3 x, V3 n) { return dot(x - t.v[i], cross(edge(t, i), n)) > 0; }

// Tests the prism swept from the triangle along n, so x need not lie in the plane. Points exactly
// on an edge count as inside.
bool inside(const Triangle& t, V3 x, V3 n) {
  return !outside_edge(t, 0, x, n) && !outside_edge(t, 1, x, n) && !outside_edge(t, 2, x, n);
}

// With a vertical n this is a test in plan view, and it expects corners ordered so that the face
// points up.
bool inside_from_above(const Triangle& t, V3 x) { return inside(t, x, V3{0, 1, 0}); }

// The quartic of the squared distance between an edge's line and the
// centre circle, with its derivative.
struct Quartic {
  double c[5];
  double at(double t) const { return (((c[4] * t + c[3]) * t + c[2]) * t + c[1]) * t + c[0]; }
  double slope(double t) const { return ((4 * c[4] * t + 3 * c[3]) * t + 2 * c[2]) * t + c[1]; }
};

// For a point moving along the edge, g is half the derivative of its squared distance to the
// centre, b its squared distance to the axle line and a half the derivative of b. The distance to
// the circle is stationary where g = R a / sqrt(b); squaring gives the polynomial R^2 a^2 - g^2 b.
// Squaring also admits roots belonging to the circle's far side, so callers must compare real
// distances.
Quartic edge_quartic(V3 vi, V3 d, V3 c, V3 a, double R) {
  V3 w = vi - c;
  double dd = dot(d, d), dw = dot(d, w), da = dot(d, a), ww = dot(w, w), wa = dot(w, a);
  double ia = 1 / dot(a, a);
  double a0 = dw - wa * da * ia, a1 = dd - da * da * ia;
  double b0 = ww - wa * wa * ia, b1 = 2 * a0, b2 = a1;
  double g0 = dw, g1 = dd;
  double r2 = R * R;
  Quartic q;
  q.c[0] = r2 * a0 * a0 - g0 * g0 * b0;
  q.c[1] = 2 * r2 * a0 * a1 - (g0 * g0 * b1 + 2 * g0 * g1 * b0);
  q.c[2] = r2 * a1 * a1 - (g0 * g0 * b2 + 2 * g0 * g1 * b1 + g1 * g1 * b0);
  q.c[3] = -(2 * g0 * g1 * b2 + g1 * g1 * b1);
  q.c[4] = -g1 * g1 * b2;
  return q;
}

// Takes up to four steps and accepts one only if the polynomial's magnitude does not grow, so a
// poor start cannot run away. A flat slope or NaN ends the search at the last accepted t.
double newton(const Quartic& q, double t) {
  for (int accepted = 0; accepted < 4; accepted++) {
    double slope = q.slope(t);
    if (!(std::fabs(slope) >= NEWTON_FLAT)) break;
    double next = t - q.at(t) / slope;
    if (!(std::fabs(q.at(next)) <= std::fabs(q.at(t)))) break;
    t = next;
  }
  return t;
}

double clamp01(double t) { return t < 0 ? 0 : t > 1 ? 1 : t; }

// Returns the distance from the centre circle to the nearest edge or corner, not a depth; the
// torus test subtracts it from r. winner is 0 to 2 for an edge and 3 to 5 for a corner.
double edges_pass(V3* point, V3* normal, V3 c, V3 a, double R, double r, const Triangle& tri, V3 N) {
  double best = INFINITY;
  int winner = -1;
  V3 best_point = tri.v[0];
  for (int i = 0; i < 3; i++) {
    V3 vi = tri.v[i], d = edge(tri, i);
    double dd = dot(d, d);
    if (!(dd > 0)) continue;
    double t0 = dot(c - vi, d) / dd;
    V3 s = cross(cross(d, a), a);
    double ss = dot(s, s);
    // Starts the two searches about one wheel radius either side of the point nearest the centre.
    // For an edge of length 2 in the wheel's plane and R = 1, h is 2 / 4 = 0.5, which is one unit
    // along the edge. An edge nearly parallel to the axle has no such direction and gets a small
    // fixed offset.
    double h = ss >= 1e-6 * R ? std::fabs(dot(s * (R / std::sqrt(ss)), d)) / dd : 0.001 * R;
    Quartic q = edge_quartic(vi, d, c, a, R);
    double t_lo = clamp01(newton(q, t0 - h)), t_hi = clamp01(newton(q, t0 + h));
    V3 p = vi + d * t_lo;
    double dist = length(p - circle_closest(c, a, R, p));
    V3 p_hi = vi + d * t_hi;
    double dist_hi = length(p_hi - circle_closest(c, a, R, p_hi));
    if (dist_hi < dist) {
      p = p_hi;
      dist = dist_hi;
    }
    if (dist < best) {
      best = dist;
      winner = i;
      best_point = p;
    }
  }
  for (int j = 0; j < 3; j++) {
    V3 vj = tri.v[j];
    V3 q = vj - c;
    q = q - a * (dot(q, a) / dot(a, a));
    double qq = dot(q, q);
    // Only corners beyond the rim are pulled back to it, so a corner is measured against the
    // filled disc and not just the circle.
    if (qq > R * R) q = q * (R / std::sqrt(qq));
    double dist = length(c + q - vj);
    if (dist < best) {
      best = dist;
      winner = 3 + j;
      best_point = vj;
    }
  }
  // No candidate compared below infinity, as happens with NaN input. The infinite distance becomes
  // a depth of minus infinity, which ground_deepest never selects.
  if (winner < 0) {
    *point = tri.v[0];
    *normal = V3{0, 1, 0};
    return INFINITY;
  }
  if (winner < 3) {
    V3 p = best_point;
    V3 k = circle_closest(c, a, R, p);
    // Away from the circle the normal is simply the vector from edge to circle, with length best
    // rather than 1.
    if (best > TINY) {
      *point = p;
      *normal = k - p;
      return best;
    }
    // The centre circle runs through the edge: push across the edge, within
    // the wheel's plane.
    V3 t = cross(k - c, a);
    if (dot(t, N) < 0) t = -t;
    V3 n = cross(edge(tri, winner), t);
    if (dot(n, n) < TINY) n = N;
    n = unit(n);
    *point = k - n * r;
    *normal = n;
    return best;
  }
  // A corner pushes the wheel sideways along its axle, toward the side the centre is on.
  V3 v = best_point;
  *point = v;
  *normal = dot(v - c, a) > 0 ? -a : a;
  return best;
}

// The in-plane direction of the wheel toward the triangle's plane, of unit
// length. A wheel lying flat has none; any direction in its plane will do.
V3 lowest_direction(V3 N, V3 a) {
  V3 u = cross(cross(N, a), a);
  if (dot(u, N) > 0) u = -u;
  double l = length(u);
  // The threshold scales with N and a, so the size of the triangle or the axle vector does not
  // change which wheels count as flat.
  if (l > 1e-12 * length(N) * dot(a, a)) return u * (1 / l);
  V3 zero{0, 0, 0};
  V3 q = circle_closest(zero, a, 1, zero);
  return unit(q);
}

// The face and crossing cases of the torus test; with_edges 0 answers 0
// wherever the edge pass would run.
double torus_depth(V3* point, V3* normal, bool* wrote, V3 c, V3 a, double R, double r, const Triangle& tri,
                   bool with_edges) {
  *wrote = true;
  V3 N = tri.n;
  double nn = dot(N, N);
  V3 u = lowest_direction(N, a);
  // L and H are the centre circle's lowest and highest points relative to the triangle's plane. L
  // in front means the whole circle is in front, H alone means the plane cuts it, and neither
  // means it lies wholly behind or on the plane.
  V3 L = c + u * R, H = c - u * R;
  V3 n_unit = N * (1 / std::sqrt(nn));
  if (dot(L - tri.v[0], N) > 0) {
    if (inside(tri, L, N)) {
      V3 q = L - N * (dot(L - tri.v[0], N) / nn);
      V3 k = circle_closest(c, a, R, q);
      *normal = n_unit;
      *point = k - n_unit * r;
      // With r = 0.3 and L 0.1 in front of the plane the depth is 0.2; a gap wider than r gives a
      // negative depth.
      return r - length(q - L);
    }
  } else if (dot(H - tri.v[0], N) > 0) {
    double h = dot(u, N);
    // x is where the wheel's steepest diameter line meets the plane. If it falls inside the
    // triangle, the depth is r plus how far L has sunk: 0.3 and 0.1 give 0.4.
    V3 x = h != 0 ? c + u * (dot(tri.v[0] - c, N) / h) : c;
    if (inside(tri, x, N)) {
      V3 k = circle_closest(c, a, R, L);
      *normal = n_unit;
      *point = k - n_unit * r;
      return r + std::fabs(dot(L - tri.v[0], N)) / std::sqrt(nn);
    }
    for (int i = 0; i < 3; i++) {
      V3 vi = tri.v[i], vj = tri.v[(i + 1) % 3];
      if (!outside_edge(tri, i, x, N)) continue;
      // Both ends on the same side of the wheel's plane means the edge cannot pass through the
      // disc.
      if ((dot(vi - c, a) <= 0) == (dot(vj - c, a) <= 0)) continue;
      V3 d = edge(tri, i);
      double hd = dot(d, a);
      if (hd == 0) continue;
      V3 y = vi + d * (dot(c - vi, a) / hd);
      if (!(dot(y - c, y - c) < R * R)) continue;
      // An edge cutting through the wheel's disc: nearly the whole tyre
      // section deep.
      V3 t = cross(y - c, a);
      if (dot(t, N) < 0) t = -t;
      V3 n = unit(cross(d, t));
      V3 k = circle_closest(c, a, R, y);
      *normal = n;
      *point = k - n * r;
      return r - TINY;
    }
  } else if (inside_from_above(tri, c)) {
    *point = L;
    *normal = V3{0, 1, 0};
    // The wheel is behind the plane with its centre under the triangle in plan view, so it is
    // lifted straight up.
    return 2 * R;
  }
  // The point and normal stay unset here, and wrote tells the caller not to copy them.
  if (!with_edges) {
    *wrote = false;
    return 0;
  }
  return r - edges_pass(point, normal, c, a, R, r, tri, N);
}

}  // namespace

void circle_closest_point(float out[3], const float centre[3], const float axis[3], float radius, const float p[3]) {
  put(out, circle_closest(v3(centre), v3(axis), radius, v3(p)));
}

float point_plane_distance(const float p[3], const float n[3], const float q[3]) {
  V3 nn = v3(n);
  return (float)(std::fabs(dot(v3(q) - v3(p), nn)) / length(nn));
}

// d need not be of unit length. A line parallel to the plane gives 0 and copies p to out.
int line_plane_intersect(float out[3], const float p[3], const float d[3], const float q[3], const float n[3]) {
  V3 vp = v3(p), vd = v3(d), vn = v3(n);
  double h = dot(vd, vn);
  if (h == 0) {
    put(out, vp);
    return 0;
  }
  put(out, vp + vd * (dot(v3(q) - vp, vn) / h));
  return 1;
}

float torus_triangle_depth(float point[3], float normal[3], const float c[3], const float a[3], float R, float r,
                           const float triangle[3][3]) {
  V3 p, n;
  bool wrote;
  double depth = torus_depth(&p, &n, &wrote, v3(c), v3(a), R, r, triangle_of(triangle), true);
  put(point, p);
  put(normal, n);
  return (float)depth;
}

// Leaves point and normal untouched and returns 0 when neither the face nor a crossing case
// applies.
float torus_triangle_depth_alt(float point[3], float normal[3], const float c[3], const float a[3], float R, float r,
                               const float triangle[3][3]) {
  V3 p, n;
  bool wrote;
  double depth = torus_depth(&p, &n, &wrote, v3(c), v3(a), R, r, triangle_of(triangle), false);
  if (wrote) {
    put(point, p);
    put(normal, n);
  }
  return (float)depth;
}

float torus_triangle_edges(float point[3], float normal[3], const float c[3], const float a[3], float R, float r,
                           const float triangle[3][3], const float N[3]) {
  V3 p, n;
  double d = edges_pass(&p, &n, v3(c), v3(a), R, r, triangle_of(triangle), v3(N));
  put(point, p);
  put(normal, n);
  return (float)d;
}

float sphere_triangle_depth(float point[3], float normal[3], const float c[3], float r, const float triangle[3][3]) {
  Triangle tri = triangle_of(triangle);
  V3 vc = v3(c);
  V3 N = tri.n;
  if (!inside(tri, vc, N)) {
    for (int i = 0; i < 3; i++) {
      V3 d = edge(tri, i);
      double t = dot(vc - tri.v[i], d) / dot(d, d);
      // The negated range test also rejects the NaN from a zero-length edge.
      if (!(t >= 0 && t <= 1)) continue;
      V3 w = (vc - tri.v[i]) - d * t;
      double lw = length(w);
      V3 n = lw > 0 ? w * (1 / lw) : unit(N);
      put(normal, n);
      put(point, vc - n * r);
      return (float)(r - lw);
    }
    int nearest = 0;
    double best = dot(vc - tri.v[0], vc - tri.v[0]);
    for (int j = 1; j < 3; j++) {
      double dj = dot(vc - tri.v[j], vc - tri.v[j]);
      if (dj < best) {
        best = dj;
        nearest = j;
      }
    }
    V3 w = vc - tri.v[nearest];
    double lw = length(w);
    V3 n = lw > 0 ? w * (1 / lw) : unit(N);
    put(normal, n);
    put(point, vc - n * r);
    return (float)(r - lw);
  }
  V3 n = unit(N);
  double d = r - dot(n, vc - tri.v[0]);
  put(normal, n);
  put(point, vc - n * r);
  // A depth over 2 r means the centre is more than r behind the plane. It counts only if the
  // centre is also within the triangle in plan view: with r = 1, a centre 0.5 behind gives 1.5 at
  // once, while 1.5 behind needs the extra test.
  if (d <= 2 * r) return (float)d;
  return inside_from_above(tri, vc) ? (float)d : 0.0f;
}

// The diagonal alternates with the parity of column + row, so neighbouring cells mirror each
// other. All four corner orders give a normal with positive y whatever the heights, which the
// inside tests rely on.
void ground_cell_triangle(const Terrain* terrain, int column, int row, int half, float triangle[3][3]) {
  static const int corners[2][2][3][2] = {
      // i and j of equal parity
      {{{0, 0}, {0, 1}, {1, 1}}, {{1, 1}, {1, 0}, {0, 0}}},
      // of different parity
      {{{0, 0}, {0, 1}, {1, 0}}, {{1, 1}, {1, 0}, {0, 1}}},
  };
  const int(*tri)[2] = corners[(column + row) & 1][half];
  for (int k = 0; k < 3; k++) {
    int i = column + tri[k][0], j = row + tri[k][1];
    triangle[k][0] = (float)i * terrain->spacing;
    triangle[k][1] = terrain_sample(terrain, i, j);
    triangle[k][2] = (float)j * terrain->spacing;
  }
}

namespace {

// Grid lines, kept well inside int for coordinates far off the grid.
int grid_floor(double v) {
  // Limits come before the cast because converting an out-of-range double to int is undefined. NaN
  // takes the lower limit.
  if (!(v > -1e8)) return -100000000;
  if (v > 1e8) return 100000000;
  return (int)std::floor(v);
}

int grid_ceil(double v) {
  if (!(v > -1e8)) return -100000000;
  if (v > 1e8) return 100000000;
  return (int)std::ceil(v);
}

}  // namespace

// The widest reach spans 2 reach / spacing cells, and one more at each side
// where it does not meet the grid lines.
static_assert(2 * GROUND_SCAN_REACH_MAX / TERRAIN_MIN_SPACING + 2 <= GROUND_SCAN_CELLS,
              "the ground's least spacing leaves wheels without contact");

// The ranges are half open. With spacing 4, centre 10 and reach 3, the bounds 1.75 and 3.25 become
// columns 1 up to but not including 4. A range wider than GROUND_SCAN_CELLS is made empty, so the
// scan then yields nothing.
void ground_scan_begin(GroundScan* scan, const Terrain* terrain, const float centre[3], float reach) {
  float inverse = 1.0f / terrain->spacing;
  scan->terrain = terrain;
  scan->column_first = grid_floor((centre[0] - reach) * inverse);
  scan->column_end = grid_ceil((centre[0] + reach) * inverse);
  scan->row_first = grid_floor((centre[2] - reach) * inverse);
  scan->row_end = grid_ceil((centre[2] + reach) * inverse);
  if (scan->column_end - scan->column_first > GROUND_SCAN_CELLS) scan->column_end = scan->column_first;
  if (scan->row_end - scan->row_first > GROUND_SCAN_CELLS) scan->row_end = scan->row_first;
  scan->column = scan->column_first;
  scan->row = scan->row_first;
  scan->half = 0;
}

int ground_scan_next(GroundScan* scan, float triangle[3][3]) {
  // The column test is needed for an empty range, because the increment below stops only on
  // meeting column_end exactly.
  if (scan->column_first >= scan->column_end || scan->row >= scan->row_end) return 0;
  ground_cell_triangle(scan->terrain, scan->column, scan->row, scan->half, triangle);
  if (++scan->half == 2) {
    scan->half = 0;
    if (++scan->column == scan->column_end) {
      scan->column = scan->column_first;
      scan->row++;
    }
  }
  return 1;
}

// Measures to the triangle's bounding box in plan view, so it may keep a distant triangle but does
// not drop a near one. Height rejects only triangles below the centre; those above stay, since a
// sunken shape still has to be pushed out.
int triangle_beyond(const float triangle[3][3], const float centre[3], float reach) {
  float lo_x = triangle[0][0], hi_x = lo_x, lo_z = triangle[0][2], hi_z = lo_z, hi_y = triangle[0][1];
  for (int k = 1; k < 3; k++) {
    const float* v = triangle[k];
    if (v[0] < lo_x) lo_x = v[0];
    if (v[0] > hi_x) hi_x = v[0];
    if (v[2] < lo_z) lo_z = v[2];
    if (v[2] > hi_z) hi_z = v[2];
    if (v[1] > hi_y) hi_y = v[1];
  }
  if (centre[1] - hi_y > reach) return 1;
  double dx = centre[0] < lo_x ? lo_x - centre[0] : centre[0] > hi_x ? centre[0] - hi_x : 0;
  double dz = centre[2] < lo_z ? lo_z - centre[2] : centre[2] > hi_z ? centre[2] - hi_z : 0;
  double r = reach;
  return dx * dx + dz * dz > r * r;
}

int triangle_beside_disc(const float triangle[3][3], const float centre[3], const float axle[3], float half_width) {
  double a[3] = {axle[0], axle[1], axle[2]};
  double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  if (!(l > 0)) return 0;
  int above = 0, below = 0;
  for (int k = 0; k < 3; k++) {
    double side = ((triangle[k][0] - centre[0]) * a[0] + (triangle[k][1] - centre[1]) * a[1] +
                   (triangle[k][2] - centre[2]) * a[2]) / l;
    above += side > half_width;
    below += side < -half_width;
  }
  // Only when all three corners lie beyond the same face of the slab does the triangle miss it
  // entirely.
  if (above != 3 && below != 3) return 0;
  // A wheel sunk whole under the triangle's plane meets it wherever its
  // centre lies under the triangle, however far the triangle is from the
  // disc. Such a centre lies no higher than the triangle's highest corner.
  float top = std::fmax(triangle[0][1], std::fmax(triangle[1][1], triangle[2][1]));
  if (centre[1] <= top && inside_from_above(triangle_of(triangle), v3(centre))) return 0;
  return 1;
}

// Keeps ground from pushing downward: (0.6, -0.8, 0) is flattened and becomes (1, 0, 0), while a
// nearly vertical downward normal becomes straight up. Everything else is scaled to unit length.
void ground_normal_fix(float normal[3]) {
  if (normal[1] < 0) {
    if (normal[0] * normal[0] + normal[2] * normal[2] >= 1.0f / 1024) {
      normal[1] = 0;
    } else {
      normal[0] = 0;
      normal[1] = 1;
      normal[2] = 0;
    }
  }
  double l = std::sqrt((double)normal[0] * normal[0] + (double)normal[1] * normal[1] + (double)normal[2] * normal[2]);
  if (!(l > 0)) {
    normal[0] = 0;
    normal[1] = 1;
    normal[2] = 0;
    return;
  }
  for (int k = 0; k < 3; k++) normal[k] = (float)(normal[k] / l);
}

// best starts at 0, so mere touching is no contact, and on a return of 0 the outputs are
// unchanged. The depth test may leave p and n unset when it returns 0 or less, because they are
// copied only for a deeper hit. Equal depths keep the first triangle found.
int ground_deepest(const Terrain* terrain, const float centre[3], float reach, TriangleDepth triangle_depth,
                   const void* shape, float point[3], float normal[3], float* depth) {
  GroundScan scan;
  ground_scan_begin(&scan, terrain, centre, reach);
  float triangle[3][3], p[3], n[3];
  float best = 0;
  while (ground_scan_next(&scan, triangle)) {
    if (triangle_beyond(triangle, centre, reach)) continue;
    float d = triangle_depth(shape, triangle, p, n);
    if (d > best) {
      best = d;
      memcpy(point, p, sizeof p);
      memcpy(normal, n, sizeof n);
    }
  }
  if (!(best > 0)) return 0;
  ground_normal_fix(normal);
  *depth = best;
  return 1;
}
