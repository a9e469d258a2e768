/*
 * Edits heights inside a circle and carries the change on to lighting and texture bookkeeping.
 * terrain_deform writes the heights first and then relights a slightly larger rectangle, since the
 * normals depend on the new heights. Relighting fills the shading bytes and, with dynamic
 * lighting, the normal map, then flags the same rectangle by stamps or dirty bits, depending on
 * the terrain's method. No texture is redrawn here.
 */
#include "terrain/deform.h"

#include <cmath>

namespace {

int clamp_int(int v, int lo, int hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

// A grid index from a double that may be far outside the grid.
int clamp_to_int(double v, int lo, int hi) {
  // Written so that NaN also gives lo. Both limits are tested before the cast, which is undefined
  // outside int's range.
  if (!(v >= lo)) return lo;
  if (v > hi) return hi;
  return (int)v;
}

int clamp_byte(double v) {
  if (!(v >= 0)) return 0;
  if (v > 255) return 255;
  return (int)v;
}

int normal_byte(float component) {
  int v = (int)(component * 127.0f);
  return 128 + clamp_int(v, -127, 127);
}

}  // namespace

int texture_window_origin(const Terrain* terrain, int level, int camera_cell) {
  // A texture of this level is 2^(level + 1) samples wide and the window holds four per axis. At
  // level 0, cell 100 gives (99 >> 1) - 1 = 48, so textures 48 to 51 cover samples 96 to 104.
  int o = ((camera_cell - (1 << level)) >> (level + 1)) - 1;
  int limit = (1 << (terrain->n - level)) - 4;
  if (o > limit) o = limit;
  // Tested last because limit is negative on coarse levels with fewer than four textures per side.
  if (o < 0) o = 0;
  return o;
}

void ground_textures_stamp(Terrain* terrain, int x0, int z0, int x1, int z1) {
  if (terrain->base_texture_stamps) {
    int b = 1 << (terrain->n - 6);
    int c0 = clamp_int(x0 >> 7, 0, b - 1), c1 = clamp_int(x1 >> 7, 0, b - 1);
    int r0 = clamp_int(z0 >> 7, 0, b - 1), r1 = clamp_int(z1 >> 7, 0, b - 1);
    for (int r = r0; r <= r1; r++) {
      for (int c = c0; c <= c1; c++) {
        int32_t* stamp = &terrain->base_texture_stamps[r * b + c];
        if (*stamp == 0) *stamp = (int32_t)terrain->frame_stamp;
      }
    }
  }
  for (int level = ground_detail.first_window_level < 0 ? 0 : ground_detail.first_window_level;
       level < TERRAIN_WINDOW_LEVELS; level++) {
    int ox = texture_window_origin(terrain, level, terrain->camera_cell[0]);
    int oz = texture_window_origin(terrain, level, terrain->camera_cell[1]);
    int shift = level + 1;
    for (int j = 0; j < TERRAIN_WINDOW_SIDE; j++) {
      int first_row = (oz + j) << shift, last_row = (oz + j + 1) << shift;
      // Neighbouring textures share their border samples: at level 0, sample 8 ends texture 3 and
      // starts texture 4, so both are stamped.
      if (z1 < first_row || z0 > last_row) continue;
      for (int k = 0; k < TERRAIN_WINDOW_SIDE; k++) {
        int first_column = (ox + k) << shift, last_column = (ox + k + 1) << shift;
        if (x1 < first_column || x0 > last_column) continue;
        int32_t* stamp = &terrain->window_stamps[level][j][k];
        if (*stamp == 0) *stamp = (int32_t)terrain->frame_stamp;
      }
    }
  }
}

void ground_textures_mark_dirty(Terrain* terrain, int x0, int z0, int x1, int z1) {
  if (terrain->method == GROUND_TEXTURE_SOFTWARE) {
    ground_textures_stamp(terrain, x0, z0, x1, z1);
  } else if (terrain->method == GROUND_TEXTURE_COPY || terrain->method == GROUND_TEXTURE_DIRECT) {
    int v = terrain->shading_blocks_per_side;
    if (!terrain->shading_block_dirty || v <= 0) return;
    int c0 = clamp_int(x0 / 384, 0, v - 1), c1 = clamp_int(x1 / 384, 0, v - 1);
    int r0 = clamp_int(z0 / 384, 0, v - 1), r1 = clamp_int(z1 / 384, 0, v - 1);
    for (int r = r0; r <= r1; r++) {
      for (int c = c0; c <= c1; c++) {
        // One bit per block, row by row: with v = 5, row 2 and column 3 give bit 13, which is byte
        // 1, mask 32.
        int bit = r * v + c;
        terrain->shading_block_dirty[bit >> 3] |= (uint8_t)(1 << (bit & 7));
      }
    }
  }
}

void terrain_reshade_with(Terrain* terrain, const Lighting* light, int x0, int z0, int x1, int z1) {
  if (!terrain->heights || !terrain->shading || !terrain->shadows) return;
  int s = terrain->size;
  x0 = clamp_int(x0, 0, s - 1);
  z0 = clamp_int(z0, 0, s - 1);
  x1 = clamp_int(x1, 0, s - 1);
  z1 = clamp_int(z1, 0, s - 1);
  for (int row = z0; row <= z1; row++) {
    for (int column = x0; column <= x1; column++) {
      size_t index = (size_t)row * s + column;
      float n[3];
      terrain_vertex_normal(terrain, column, row, n);
      float lambert = n[0] * light->sun_vector[0] + n[1] * light->sun_vector[1] + n[2] * light->sun_vector[2];
      if (!(lambert >= 0)) lambert = 0;
      if (lambert > 1) lambert = 1;
      float lit = lambert * (1.0f - terrain->shadows[index] / 255.0f);
      for (int c = 0; c < 3; c++) {
        // Halved so that sums up to 2 fit a byte; a sum of 1 is stored as 127.
        float value = (light->sun_color[c] * lit + light->ambient[c]) * 0.5f;
        terrain->shading[index * 3 + c] = (uint8_t)clamp_byte(value * 255.0f);
      }
      // Only x and z of the normal are kept; the middle byte holds the inverted shadow, 255 where
      // there is none.
      if (terrain->dynamic_lighting && terrain->normal_map) {
        terrain->normal_map[index * 3 + 0] = (uint8_t)normal_byte(n[0]);
        terrain->normal_map[index * 3 + 1] = (uint8_t)(255 - terrain->shadows[index]);
        terrain->normal_map[index * 3 + 2] = (uint8_t)normal_byte(n[2]);
      }
    }
  }
  ground_textures_mark_dirty(terrain, x0, z0, x1, z1);
}

void terrain_reshade(Terrain* terrain, int x0, int z0, int x1, int z1) {
  terrain_reshade_with(terrain, &track_lighting, x0, z0, x1, z1);
}

void terrain_deform(Terrain* terrain, float x, float z, float radius, float amount) {
  if (amount == 0) return;
  // Non-finite input would write NaN heights; such a call changes nothing.
  if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(radius) || !std::isfinite(amount)) return;
  int size = terrain->size;
  double s = 1.0 / terrain->spacing;
  double rs = radius * s;
  double m = std::ceil(rs);
  double fx = x * s, fz = z * s;
  double w = std::floor(fx), v = std::floor(fz);
  // Samples outside the grid are never written, so only the part of the
  // square inside it is visited.
  int row0 = clamp_to_int(v - m + 1, 0, size), row1 = clamp_to_int(v + m, -1, size - 1);
  // For a spot wholly outside, the opposite limits leave an empty range, such as 0 to -1 left of
  // the grid.
  int col0 = clamp_to_int(w - m + 1, 0, size), col1 = clamp_to_int(w + m, -1, size - 1);
  if (!terrain->deform_locked) {
    for (int row = row0; row <= row1; row++) {
      for (int column = col0; column <= col1; column++) {
        double dx = fx - column, dz = fz - row;
        double d = std::sqrt(dx * dx + dz * dz);
        double weight = 0;
        // rs is above 0 here, because a radius of 0 or less leaves both loops empty.
        if (d <= rs) {
          double t = d / rs;
          // Halfway out, t is 0.5 and the weight is 1 - 0.75 + 0.25 = 0.5.
          weight = 1 - 3 * t * t + 2 * t * t * t;
        }
        float* h = &terrain->heights[(size_t)row * size + column];
        float value = (float)(*h + amount * weight);
        terrain->modified = 3;
        // The range only widens, so lowering a peak leaves max_height as it was. terrain_draw_node
        // culls with these limits, and a range too wide only makes it cull less.
        if (value > terrain->max_height) terrain->max_height = value;
        if (value < terrain->min_height) terrain->min_height = value;
        *h = value;
      }
    }
  }
  // Every sample next to a changed one has a new normal: the rectangle
  // reaches one sample past the changed square on each side.
  terrain_reshade(terrain, clamp_to_int(w - m, -1, size), clamp_to_int(v - m, -1, size),
                  clamp_to_int(w + m + 1, -1, size), clamp_to_int(v + m + 1, -1, size));
  // terrain_lod_error_step compares this count with the version it last finished and starts a new
  // pass when they differ.
  terrain->lod_changes++;
}
