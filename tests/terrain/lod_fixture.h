// An in-memory ground with what the mesh and the texture cache need on top
// of the heights: the error arrays and the error pass at its start, the
// split bits, the base texture stamps and a tile map. No files and no GL.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>

#include "terrain/lod_error.h"
#include "terrain/terrain.h"

struct LodTerrainFree {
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

using LodTerrainPtr = std::unique_ptr<Terrain, LodTerrainFree>;

// A terrain of n levels; height(column, row) fills the samples. The error
// pass is left at its start with lod_changes 1 (call it to fill lod_error).
inline LodTerrainPtr lod_terrain_make(int n, float spacing, const std::function<float(int, int)>& height,
                                      float detail = 0.0025f) {
  Terrain* t = (Terrain*)calloc(1, sizeof(Terrain));
  terrain_set_grid(t, n, spacing);
  size_t s = t->size;
  t->heights = (float*)calloc(s * s, sizeof(float));
  t->shading = (uint8_t*)calloc(s * s * 3, 1);
  t->shadows = (uint8_t*)calloc(s * s, 1);
  size_t r = (size_t)1 << n;
  t->tile_map = (uint8_t*)calloc(r * r, 1);
  size_t nodes = lod_node_count(n);
  t->split_bits = (uint8_t*)calloc((nodes + 7) / 8, 1);
  t->lod_error = (float*)calloc(nodes, sizeof(float));
  t->lod_error_next = (float*)calloc(nodes, sizeof(float));
  size_t bases = n >= 6 ? (r / 64) * (r / 64) : 1;
  t->base_texture_stamps = (int32_t*)calloc(bases, sizeof(int32_t));
  t->base_textures = (unsigned*)calloc(bases, sizeof(unsigned));
  t->camera_cell[0] = t->camera_cell[1] = -1000000;
  t->detail = detail;
  t->lod_changes = 1;
  t->lod_pass.level = n;
  t->texture_size = 128;
  t->tile_count = 1;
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
  return LodTerrainPtr(t);
}
