// An in-memory ground with what the mesh and the texture cache need on top
// of the heights: the error arrays and the error pass at its start, the
// split bits, the base texture stamps and a tile map. No files and no GL.
#pragma once

#include <functional>

#include "ground_fixture.h"
#include "terrain/lod_error.h"
#include "terrain/terrain.h"

using LodTerrainPtr = TerrainPtr;

// A terrain of n levels; height(column, row) fills the samples. The error
// pass is left at its start with lod_changes 1 (call it to fill lod_error).
inline LodTerrainPtr lod_terrain_make(int n, float spacing, const std::function<float(int, int)>& height,
                                      float detail = 0.0025f) {
  TerrainPtr ground = ground_make(n, spacing, height);
  Terrain* t = ground.get();
  size_t r = (size_t)1 << n;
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
  return ground;
}
