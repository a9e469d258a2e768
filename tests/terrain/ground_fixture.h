// A small in-memory ground for the terrain tests: heights from a function,
// full light, no files and no GL.
#pragma once

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "terrain/terrain.h"

struct TerrainFree {
  void operator()(Terrain* t) const {
    free(t->heights);
    free(t->shading);
    free(t->shadows);
    free(t->normal_map);
    free(t->tile_map);
    free(t->split_bits);
    free(t->lod_error);
    free(t->lod_error_next);
    free(t->base_texture_stamps);
    free(t->shading_block_dirty);
    free(t->base_textures);
    free(t);
  }
};

using TerrainPtr = std::unique_ptr<Terrain, TerrainFree>;

// A terrain of n levels with the given spacing; height(column, row) fills
// the samples.
inline TerrainPtr ground_make(int n, float spacing, const std::function<float(int, int)>& height) {
  Terrain* t = (Terrain*)calloc(1, sizeof(Terrain));
  terrain_set_grid(t, n, spacing);
  size_t s = t->size;
  t->heights = (float*)calloc(s * s, sizeof(float));
  t->shading = (uint8_t*)calloc(s * s * 3, 1);
  t->shadows = (uint8_t*)calloc(s * s, 1);
  int r = 1 << n;
  t->tile_map = (uint8_t*)calloc((size_t)r * r, 1);
  t->camera_cell[0] = t->camera_cell[1] = -1000000;
  float lo = 1e30f, hi = -1e30f;
  for (size_t row = 0; row < s; row++) {
    for (size_t c = 0; c < s; c++) {
      float h = height((int)c, (int)row);
      t->heights[row * s + c] = h;
      if (h < lo) lo = h;
      if (h > hi) hi = h;
    }
  }
  t->min_height = lo;
  t->max_height = hi;
  return TerrainPtr(t);
}
