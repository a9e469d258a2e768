// The physics' own narrow phase: how deep a wheel's torus or a sphere reaches
// into one triangle, with the contact point and normal, and the walk over
// the ground triangles near a point that feeds those tests.
//
// A triangle's vertices are ordered so that N = (V1 - V0) x (V2 - V0) points
// to the side the shape should stay on (up, for the ground). A depth is
// positive when the shape penetrates; the normal is the direction in which
// the shape is to be pushed. Everything takes and returns 32-bit floats;
// the arithmetic in between is done in double precision.
#pragma once

struct Terrain;

// The point of the circle (centre, axis, radius) nearest to p. For p on the
// axis, the circle point toward the first of (r,0,0), (0,r,0), (r,r,0), ...
// that is not parallel to the axis.
void circle_closest_point(float out[3], const float centre[3], const float axis[3], float radius, const float p[3]);

// Distance of q from the plane through p with normal n.
float point_plane_distance(const float p[3], const float n[3], const float q[3]);

// Where the line p + s d meets the plane through q with normal n; 0 (and p)
// when the line is parallel to the plane.
int line_plane_intersect(float out[3], const float p[3], const float d[3], const float q[3], const float n[3]);

// A torus: centre c, axle a, major radius R (the tyre's centre circle),
// minor radius r (its cross-section).
float torus_triangle_depth(float point[3], float normal[3], const float c[3], const float a[3], float R, float r,
                           const float triangle[3][3]);
// The same without the edge pass: 0, and nothing written, where the full
// test would measure against the triangle's edges and corners.
float torus_triangle_depth_alt(float point[3], float normal[3], const float c[3], const float a[3], float R, float r,
                               const float triangle[3][3]);
// The distance between the torus's centre circle and the nearest edge or
// corner of the triangle (N is the triangle's normal), with point and a
// normal that need not be of unit length.
float torus_triangle_edges(float point[3], float normal[3], const float c[3], const float a[3], float R, float r,
                           const float triangle[3][3], const float N[3]);

float sphere_triangle_depth(float point[3], float normal[3], const float c[3], float r, const float triangle[3][3]);

// The ground triangles a shape of some reach around a centre may touch, two
// per cell, rows outside and columns inside; beyond the grid the surface
// continues with the edge heights. A square wider than GROUND_SCAN_CELLS
// cells is no wheel or sphere and gives no triangle; at the ground's least
// spacing (terrain/terrain.h) every reach up to GROUND_SCAN_REACH_MAX ft
// fits in it, far beyond the tyres and body spheres of any bike.
constexpr int GROUND_SCAN_CELLS = 256;
constexpr float GROUND_SCAN_REACH_MAX = 7.5f;
struct GroundScan {
  const Terrain* terrain;
  int column_first, column_end;
  int row_first, row_end;
  int column, row, half;
};

void ground_scan_begin(GroundScan* scan, const Terrain* terrain, const float centre[3], float reach);
// The next triangle, upward in vertex order; 0 when the scan is done.
int ground_scan_next(GroundScan* scan, float triangle[3][3]);
// The two triangles of one cell (half 0 and 1).
void ground_cell_triangle(const Terrain* terrain, int column, int row, int half, float triangle[3][3]);

// 1 when nothing within reach of the centre can touch the triangle: its
// bounding rectangle lies farther than reach across the ground, or all of
// it lies more than reach below the centre. A torus (reach R + r) or a
// sphere (reach r) then gets no positive depth from it, so the contact
// passes skip it unmeasured.
int triangle_beyond(const float triangle[3][3], const float centre[3], float reach);
// 1 when the torus test cannot find the triangle: the whole triangle lies
// to one side of the slab of a wheel's disc, more than half_width (the tyre
// section) from its plane (the torus lies within that slab), and the centre
// is not under the triangle, where a wheel sunk whole under its plane meets
// it.
int triangle_beside_disc(const float triangle[3][3], const float centre[3], const float axle[3], float half_width);

// A ground contact's normal never pulls into the ground: pointing down, it
// is laid horizontal, or straight up when it has almost no horizontal part.
// Then it is scaled to unit length.
void ground_normal_fix(float normal[3]);

// One shape's penetration of one ground triangle with its contact point and
// normal; 0 when it does not touch.
typedef float (*TriangleDepth)(const void* shape, const float triangle[3][3], float point[3], float normal[3]);
// The deepest penetration of a shape into the ground triangles within reach
// of its centre, with the normal fixed; 0 when none touches.
int ground_deepest(const Terrain* terrain, const float centre[3], float reach, TriangleDepth triangle_depth,
                   const void* shape, float point[3], float normal[3], float* depth);
