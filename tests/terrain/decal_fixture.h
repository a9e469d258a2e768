// Decals for tests on a small ground: a one-pixel decal of a given place,
// angle and size, and the decal grid as it stands and as entering every
// decal afresh in index order builds it, for comparing the two after edits.
#pragma once

#include <cmath>
#include <vector>

#include "platform/vector.h"
#include "terrain/decals.h"
#include "terrain/ground_fixture.h"

inline Decal decal_at(float x, float z, float angle, float size, float aspect) {
  static const uint8_t pixel[4] = {255, 255, 255, 255};
  Decal d = {};
  d.pixels = pixel;
  d.width = d.height = 1;
  d.x = x;
  d.z = z;
  d.angle = angle;
  d.size = size;
  d.aspect = aspect;
  d.sin_angle = std::sin(angle);
  d.cos_angle = std::cos(angle);
  return d;
}

inline std::vector<std::vector<int>> grid_of(const Terrain* t) {
  std::vector<std::vector<int>> cells;
  for (const ZentVector& c : t->decal_grid) cells.emplace_back((int32_t*)c.items, (int32_t*)c.items + c.count);
  return cells;
}

inline std::vector<std::vector<int>> rebuilt_grid(const Terrain* t) {
  TerrainPtr copy = ground_make(t->n, t->spacing, [](int, int) { return 0.0f; });
  std::vector<std::vector<int>> cells;
  if (!decal_storage_create(copy.get())) return cells;
  for (int i = 0; i < t->decals.count; i++) {
    decal_append(copy.get(), &((const Decal*)t->decals.items)[i]);
    decal_grid_insert(copy.get(), i);
  }
  cells = grid_of(copy.get());
  decal_storage_free(copy.get());
  return cells;
}
