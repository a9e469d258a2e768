#include "terrain/lod_error.h"

#include <cmath>

#include "terrain/shading_upload.h"

namespace {

// One right-angled half of a node: the corner V at the right angle, the
// direction toward the corner P along V's row and toward Q along V's column.
struct NodeTriangle {
  int vx, vz;
  int step_x, step_z;
};

// The two halves of node (x, z) in scanning order. Each row m of a half
// (m = 0 .. N) holds the samples k = 0 .. N - m away from V; both halves
// include the diagonal.
void node_triangles(int x, int z, int x0, int z0, int x1, int z1, NodeTriangle out[2]) {
  if (lod_node_folds_main_diagonal(x, z)) {
    out[0] = {x0, z1, 1, -1};
    out[1] = {x1, z0, -1, 1};
  } else {
    out[0] = {x0, z0, 1, 1};
    out[1] = {x1, z1, -1, -1};
  }
}

float max_float(float a, float b) { return a > b ? a : b; }

// The node's value once its deviation is known: its own error, raised to
// the values of its children and, with the distance to them added, of the
// children of its edge neighbours. Children were finished by the level
// below, so lod_error_next already holds them.
float node_value(const Terrain* t, int level, int x, int z, float deviation) {
  float half_diagonal = (t->world_size * 0.7071067811865476f) * std::ldexp(1.0f, -level);
  float own = deviation / t->detail + half_diagonal;
  own = own * own;
  if (level >= t->n) return own;
  static const int NEIGHBOURS[8][2] = {{0, -1}, {1, -1}, {2, 0}, {2, 1}, {1, 2}, {0, 2}, {-1, 1}, {-1, 0}};
  static const int CHILDREN[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  int child_level = level + 1, side = 1 << child_level;
  const float* next = t->lod_error_next;
  float around = 0;
  for (const auto& o : NEIGHBOURS) {
    int cx = 2 * x + o[0], cz = 2 * z + o[1];
    if (cx < 0 || cz < 0 || cx >= side || cz >= side) continue;
    around = max_float(around, next[lod_node_index(child_level, cx, cz)]);
  }
  float reach = std::sqrt(around) + std::ldexp(1.0f, -child_level) * t->world_size * 3.1622776985168457f * 0.50048828125f;
  float bound = reach * reach;
  for (const auto& o : CHILDREN) bound = max_float(bound, next[lod_node_index(child_level, 2 * x + o[0], 2 * z + o[1])]);
  return max_float(own, bound);
}

// Scans node (x, z) of level from the saved phase and row on. 1 when the
// node is finished (its value written), 0 when the budget ran out.
int node_examine(Terrain* t, int level, int x, int z) {
  TerrainLodPass* p = &t->lod_pass;
  int h = (t->size - 1) >> (level + 1), n = 2 * h, s = t->size;
  int x0 = 2 * x * h, z0 = 2 * z * h;
  NodeTriangle halves[2];
  node_triangles(x, z, x0, z0, x0 + n, z0 + n, halves);
  const float* heights = t->heights;
  float inverse = 1.0f / (float)n;
  for (; p->phase < 2; p->phase++) {
    const NodeTriangle& tri = halves[p->phase];
    float hv = heights[(size_t)tri.vz * s + tri.vx];
    float hp = heights[(size_t)tri.vz * s + tri.vx + tri.step_x * n];
    float hq = heights[(size_t)(tri.vz + tri.step_z * n) * s + tri.vx];
    float along_row = (hp - hv) * inverse, along_column = (hq - hv) * inverse;
    float deviation = p->max_deviation;
    p->budget -= 10;
    while (p->row <= n) {
      int m = p->row;
      const float* line = heights + (size_t)(tri.vz + tri.step_z * m) * s + tri.vx;
      float base = hv + (float)m * along_column;
      int count = n - m + 1;
      for (int k = 0; k < count; k++) {
        float d = std::fabs(line[k * tri.step_x] - (base + (float)k * along_row));
        if (d > deviation) deviation = d;
      }
      p->row = m + 1;
      p->budget -= count - 2;
      if (p->budget < 0) {
        p->max_deviation = deviation;
        return 0;
      }
    }
    p->max_deviation = deviation;
    p->row = 0;
  }
  t->lod_error_next[lod_node_index(level, x, z)] = node_value(t, level, x, z, p->max_deviation);
  p->phase = 0;
  p->max_deviation = 0;
  return 1;
}

}  // namespace

size_t lod_node_count(int n) { return (((size_t)1 << (2 * (n + 1))) - 1) / 3; }

size_t lod_node_index(int level, int x, int z) {
  return (((size_t)1 << (2 * level)) - 1) / 3 + ((size_t)z << level) + (size_t)x;
}

// A node's parent centre is the corner of the node that faces the inside of
// the parent: (x1, z1) for an even-even child, (x0, z1) for odd-even and so
// on. The fold through it joins (x0, z0) and (x1, z1) exactly when x and z
// have the same parity.
int lod_node_folds_main_diagonal(int x, int z) { return ((x ^ z) & 1) == 0; }

int terrain_lod_error_step(Terrain* terrain, int budget) {
  TerrainLodPass* p = &terrain->lod_pass;
  if (!terrain->heights || !terrain->lod_error || !terrain->lod_error_next) return 1;
  if (p->version >= 0) {
    if (p->version == terrain->lod_changes) return 1;
    p->version = -terrain->lod_changes;
  }
  p->budget = budget;
  for (; p->level >= 0; p->level--) {
    int side = 1 << p->level;
    for (; p->node_z < side; p->node_z++) {
      for (; p->node_x < side; p->node_x++) {
        if (!node_examine(terrain, p->level, p->node_x, p->node_z)) return 0;
      }
      p->node_x = 0;
    }
    p->node_z = 0;
  }
  p->version = -p->version;
  p->level = terrain->n;
  p->node_x = 0;
  p->node_z = 0;
  float* finished = terrain->lod_error_next;
  terrain->lod_error_next = terrain->lod_error;
  terrain->lod_error = finished;
  return 1;
}

void terrain_idle_update(Terrain* terrain) {
  terrain_lod_error_step(terrain, LOD_BUDGET_PER_FRAME);
  shading_textures_upload(terrain, 1);
}

void terrain_refresh(Terrain* terrain) {
  terrain_lod_error_step(terrain, LOD_BUDGET_ALL);
  shading_textures_upload(terrain, 1);
  terrain->camera_cell[0] = -1000000;
}
