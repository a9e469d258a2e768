/*
 * Answers height and normal queries on a square height field split into triangles. Point queries
 * first find the triangle under the position, then combine its three corner heights; the vertex
 * normal and the disc average work from the samples around them. Every height is read through
 * terrain_sample, whose clamping extends the edge samples outwards. The grid sizes must be set
 * before any query, with a spacing above zero, because the queries divide by it or scale with it.
 */
#include "terrain/terrain.h"

#include <cmath>

Terrain terrain_ground;
GroundDetail ground_detail = {0.125f / 50, 1, 128, 1, 0, 0};

namespace {

int clamp_index(int value, int size) {
  if (value < 0) return 0;
  if (value > size - 1) return size - 1;
  return value;
}

// Grid coordinate of a world position. Beyond one cell outside the grid every
// sample read clamps to the edge, so limiting the coordinate there changes no
// answer; it keeps NaN and huge values away from the conversion to int.
double grid_coordinate(double world, double inverse_spacing, int size) {
  double f = world * inverse_spacing;
  // Written as a negated comparison so that NaN, which fails every comparison, also ends up at -1.
  if (!(f >= -1.0)) return -1.0;
  if (f > size) return size;
  return f;
}

// The triangle under a point: corner A and the weights of B and D.
struct GroundTriangle {
  // A is the right-angled corner, B its neighbour along x and D its neighbour along z, so b and d
  // are plain distances in cells from A, and A itself weighs 1 - b - d.
  int ax, az, bx, bz, dx, dz;
  double b, d;
};

GroundTriangle ground_triangle(const Terrain* terrain, float x, float z) {
  double inverse = 1.0 / terrain->spacing;
  double fx = grid_coordinate(x, inverse, terrain->size);
  double fz = grid_coordinate(z, inverse, terrain->size);
  // Rounding down, not towards zero, puts -0.25 in cell -1 with u = 0.75, which keeps both
  // fractions within 0 to 1.
  int i = (int)std::floor(fx);
  int j = (int)std::floor(fz);
  double u = fx - i;
  double v = fz - j;
  GroundTriangle t;
  // Diagonals alternate like a chessboard, so the four cells of a tile all have theirs meeting at
  // the tile's centre sample.
  if ((i + j) & 1) {
    // Diagonal from (i+1, j) to (i, j+1).
    if (u + v <= 1.0) {
      t = {i, j, i + 1, j, i, j + 1, u, v};
    } else {
      t = {i + 1, j + 1, i, j + 1, i + 1, j, 1.0 - u, 1.0 - v};
    }
  } else {
    // Diagonal from (i, j) to (i+1, j+1).
    if (v <= u) {
      // At fx = 2.75, fz = 4.25 the cell is (2, 4), A is (3, 4), and B (2, 4) and D (3, 5) each
      // weigh 0.25.
      t = {i + 1, j, i, j, i + 1, j + 1, 1.0 - u, v};
    } else {
      t = {i, j + 1, i + 1, j + 1, i, j, u, 1.0 - v};
    }
  }
  return t;
}

void normalise(double v[3]) {
  double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A zero vector is left as it is, avoiding a division by zero.
  if (length > 0) {
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
  }
}

}  // namespace

void terrain_set_grid(Terrain* terrain, int n, float spacing) {
  terrain->n = n;
  // There is one more sample than cells: n = 6 gives 128 cells and 129 samples, and the world size
  // spans the cells.
  terrain->size = (1 << (n + 1)) + 1;
  terrain->spacing = spacing;
  terrain->tile_size = 2.0f * spacing;
  terrain->world_size = (float)(1 << (n + 1)) * spacing;
}

float terrain_sample(const Terrain* terrain, int column, int row) {
  int s = terrain->size;
  return terrain->heights[(size_t)clamp_index(row, s) * s + clamp_index(column, s)];
}

float terrain_height(const Terrain* terrain, float x, float z) {
  GroundTriangle t = ground_triangle(terrain, x, z);
  double ha = terrain_sample(terrain, t.ax, t.az);
  double hb = terrain_sample(terrain, t.bx, t.bz);
  double hd = terrain_sample(terrain, t.dx, t.dz);
  return (float)(ha + t.b * (hb - ha) + t.d * (hd - ha));
}

void terrain_normal(const Terrain* terrain, float x, float z, float out[3]) {
  GroundTriangle t = ground_triangle(terrain, x, z);
  double sp = terrain->spacing;
  double ha = terrain_sample(terrain, t.ax, t.az);
  double e1[3] = {(t.bx - t.ax) * sp, terrain_sample(terrain, t.bx, t.bz) - ha, (t.bz - t.az) * sp};
  double e2[3] = {(t.dx - t.ax) * sp, terrain_sample(terrain, t.dx, t.dz) - ha, (t.dz - t.az) * sp};
  double c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  // The turn from B to D about A differs between the four triangle cases, so the cross product may
  // point down; its y part is plus or minus spacing squared.
  double sign = c[1] < 0 ? -1.0 : 1.0;
  out[0] = (float)(c[0] * sign);
  out[1] = (float)(c[1] * sign);
  out[2] = (float)(c[2] * sign);
}

void terrain_vertex_normal(const Terrain* terrain, int column, int row, float out[3]) {
  // The neighbours are listed in order around the sample, so each consecutive pair forms a face
  // with it and the last pairs with the first.
  static const int ring[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  double sp = terrain->spacing;
  double h0 = terrain_sample(terrain, column, row);
  double p[8][3];
  for (int k = 0; k < 8; k++) {
    int c = column + ring[k][0], r = row + ring[k][1];
    p[k][0] = ring[k][0] * sp;
    p[k][1] = terrain_sample(terrain, c, r) - h0;
    p[k][2] = ring[k][1] * sp;
  }
  double sum[3] = {0, 0, 0};
  for (int k = 0; k < 8; k++) {
    const double* a = p[k];
    const double* b = p[(k + 1) & 7];
    double f[3] = {b[1] * a[2] - b[2] * a[1], b[2] * a[0] - b[0] * a[2], b[0] * a[1] - b[1] * a[0]};
    // Unit length first, so a steep face counts no more than a flat one.
    normalise(f);
    sum[0] += f[0];
    sum[1] += f[1];
    sum[2] += f[2];
  }
  normalise(sum);
  out[0] = (float)sum[0];
  out[1] = (float)sum[1];
  out[2] = (float)sum[2];
}

float terrain_height_disc(const Terrain* terrain, float x, float z, float radius) {
  double sp = terrain->spacing;
  double world = terrain->world_size;
  // Keep the visited range bounded for any input; inside these limits the
  // answer is exactly the weighted mean.
  double cx = x, cz = z, r = radius;
  if (!(cx >= -world)) cx = -world;
  if (cx > 2 * world) cx = 2 * world;
  if (!(cz >= -world)) cz = -world;
  if (cz > 2 * world) cz = 2 * world;
  if (!(r <= world)) r = world;
  // Rounding outwards also takes in every sample of the soft edge, since those lie less than one
  // spacing beyond the radius.
  int c0 = (int)std::floor((cx - r) / sp), c1 = (int)std::ceil((cx + r) / sp);
  int r0 = (int)std::floor((cz - r) / sp), r1 = (int)std::ceil((cz + r) / sp);
  double total = 0, weights = 0;
  double r2 = r * r, outer = (r + sp) * (r + sp);
  for (int row = r0; row <= r1; row++) {
    double dz = row * sp - cz;
    for (int c = c0; c <= c1; c++) {
      double dx = c * sp - cx;
      double d2 = dx * dx + dz * dz;
      double w;
      // Full weight inside the radius, then a linear fall to 0 one spacing further out: with
      // radius 2 and spacing 1, a sample at distance 2.25 weighs 0.75. A radius of 0 still finds
      // samples this way.
      if (d2 < r2) w = 1.0;
      else if (d2 < outer) w = (r + sp - std::sqrt(d2)) / sp;
      else continue;
      total += w * terrain_sample(terrain, c, row);
      weights += w;
    }
  }
  if (weights != 0) return (float)(total / weights);
  return terrain_sample(terrain, c0, r0);
}
