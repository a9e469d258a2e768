#include "editor/tilemap_paint.h"

#include <cmath>

#include "editor/editor_random.h"
#include "terrain/deform.h"
#include "terrain/terrain.h"

namespace {

// The eight neighbours of a painted square and the corners of each that
// touch it.
struct Neighbour {
  int dx, dz, mask;
};

const Neighbour NEIGHBOURS[8] = {
    {-1, -1, 1}, {0, -1, 3}, {1, -1, 2}, {-1, 0, 5}, {1, 0, 10}, {-1, 1, 4}, {0, 1, 12}, {1, 1, 8},
};

// A sample index from a position in samples, clamped in floating point so
// that any coordinate converts safely.
int sample_clamped(double v, int last) {
  if (!(v > 0)) return 0;
  if (v > last) return last;
  return (int)v;
}

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

double segment_distance(double px, double pz, double x0, double z0, double x1, double z1) {
  double dx = x1 - x0, dz = z1 - z0;
  double t = (px - x0) * dx + (pz - z0) * dz;
  double length2 = dx * dx + dz * dz;
  if (t >= length2) return std::hypot(px - x1, pz - z1);
  if (t > 0) return std::hypot(px - (x0 + dx * t / length2), pz - (z0 + dz * t / length2));
  return std::hypot(px - x0, pz - z0);
}

// The tile a painted square gets: m, or one of the tiles sharing its code
// drawn at random when there are several.
int painted_tile(const Terrain* t, int m) {
  int code = t->tile_transition[m];
  int list[TERRAIN_MAX_TILES], count = 0;
  for (int k = 0; k < t->tile_count; k++)
    if (t->tile_transition[k] == code) list[count++] = k;
  return count >= 2 ? list[editor_random_next() % count] : m;
}

}  // namespace

void tile_corners(const Terrain* t, int tile, int out[4]) {
  int code = t->tile_transition[tile];
  int a = (code >> 16) & 255, b = (code >> 8) & 255;
  for (int k = 0; k < 4; k++) out[k] = (code >> k & 1) ? b : a;
}

void editor_tilemap_set_cell(Terrain* t, int tx, int tz, int material, int mask) {
  int m = 1 << t->n;
  int own[4], wanted[4];
  tile_corners(t, t->tile_map[clamp_int(tz, 0, m - 1) * m + clamp_int(tx, 0, m - 1)], own);
  bool done = true;
  for (int k = 0; k < 4; k++) {
    bool named = mask >> k & 1;
    if (named && own[k] != material) done = false;
    wanted[k] = named ? material : own[k];
  }
  if (done) return;
  for (int tile = 0; tile < t->tile_count; tile++) {
    int corners[4];
    tile_corners(t, tile, corners);
    if (corners[0] != wanted[0] || corners[1] != wanted[1] || corners[2] != wanted[2] || corners[3] != wanted[3])
      continue;
    if (tx < 0 || tz < 0 || tx >= m || tz >= m || t->deform_locked) return;
    t->modified = 3;
    t->tile_map[tz * m + tx] = (uint8_t)tile;
    return;
  }
}

void tilemap_stroke(Terrain* t, int m, float x0, float z0, float x1, float z1, float r) {
  int last = t->size - 1;
  double inverse = 1.0 / t->spacing;
  int i0 = sample_clamped(std::floor((std::fmin(x0, x1) - r) * inverse), last);
  int i1 = sample_clamped(std::ceil((std::fmax(x0, x1) + r) * inverse), last);
  int k0 = sample_clamped(std::floor((std::fmin(z0, z1) - r) * inverse), last);
  int k1 = sample_clamped(std::ceil((std::fmax(z0, z1) + r) * inverse), last);
  terrain_reshade(t, i0, k0, i1, k1);
  // A tile the ground does not have is never written into its map.
  if (m < 0 || m >= t->tile_count) return;
  int cells = 1 << t->n;
  for (int kz = k0 | 1; kz <= k1; kz += 2) {
    for (int ix = i0 | 1; ix <= i1; ix += 2) {
      if (segment_distance((double)ix * t->spacing, (double)kz * t->spacing, x0, z0, x1, z1) > r) continue;
      int tile = painted_tile(t, m);
      int tx = ix / 2, tz = kz / 2;
      if (tx < cells && tz < cells && !t->deform_locked) {
        t->modified = 3;
        t->tile_map[tz * cells + tx] = (uint8_t)tile;
      }
      for (const Neighbour& nb : NEIGHBOURS) editor_tilemap_set_cell(t, tx + nb.dx, tz + nb.dz, m, nb.mask);
    }
  }
}
