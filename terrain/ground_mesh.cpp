#include "terrain/ground_mesh.h"

#include <cmath>
#include <cstring>

#include "terrain/deform.h"
#include "terrain/lod_error.h"

namespace {

const int RING[8][2] = {{0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}};

void split_set(Terrain* t, size_t index) { t->split_bits[index >> 3] = (uint8_t)(t->split_bits[index >> 3] | (1 << (index & 7))); }

int half_side(const Terrain* t, int level) { return (t->size - 1) >> (level + 1); }

// The cell of a camera coordinate. Far outside the terrain every window is
// pushed to the edge anyway, so the cell is limited to a range that keeps
// the window arithmetic in int and never reads as "no previous window".
int camera_cell_of(float position, float spacing) {
  float inverse = 1.0f / spacing;
  double cell = std::floor((double)(position * inverse));
  if (!(cell >= -999999.0)) return -999999;
  if (cell > 999999999.0) return 999999999;
  return (int)cell;
}

// Children by the camera's quadrant of the node: near, side A, side B, far,
// and the ring position where the near child's quarter starts.
const int CHILD_ORDER[4][5] = {
    {0, 1, 2, 3, 0},
    {1, 3, 0, 2, 6},
    {2, 0, 3, 1, 2},
    {3, 2, 1, 0, 4},
};

enum { NEAR = 0, SIDE_A = 1, SIDE_B = 2, FAR = 3 };

// One step of a partly split node: a fan (start from the near quarter,
// count) or a child by its role.
struct DrawStep {
  int fan;  // 1 fan, 0 child
  int a, b;
};

// By the set of split children (bit 0 near, 1 side A, 2 side B, 3 far):
// the far parts first, the near child last.
const DrawStep STEPS[15][4] = {
    {{0, 0, 0}},
    {{1, 2, 7}, {0, NEAR, 0}},
    {{1, 3, 4}, {0, SIDE_A, 0}, {1, 0, 4}},
    {{1, 2, 5}, {0, SIDE_A, 0}, {0, NEAR, 0}},
    {{1, 4, 4}, {0, SIDE_B, 0}, {1, 7, 4}},
    {{1, 4, 5}, {0, SIDE_B, 0}, {0, NEAR, 0}},
    {{1, 4, 3}, {0, SIDE_A, 0}, {0, SIDE_B, 0}, {1, 0, 3}},
    {{1, 4, 3}, {0, SIDE_B, 0}, {0, SIDE_A, 0}, {0, NEAR, 0}},
    {{0, FAR, 0}, {1, 6, 7}},
    {{0, FAR, 0}, {1, 6, 3}, {1, 2, 3}, {0, NEAR, 0}},
    {{0, FAR, 0}, {0, SIDE_A, 0}, {1, 0, 5}},
    {{0, FAR, 0}, {0, SIDE_A, 0}, {1, 2, 3}, {0, NEAR, 0}},
    {{0, FAR, 0}, {0, SIDE_B, 0}, {1, 6, 5}},
    {{0, FAR, 0}, {0, SIDE_B, 0}, {1, 6, 3}, {0, NEAR, 0}},
    {{0, FAR, 0}, {0, SIDE_B, 0}, {0, SIDE_A, 0}, {1, 0, 3}},
};
const int STEP_COUNT[15] = {0, 2, 3, 3, 3, 3, 4, 4, 2, 4, 3, 4, 3, 4, 4};

// The forced windows of split nodes around the camera, one per level from
// the finest up: each is the window of the texture level whose textures
// are that level's nodes, widened to reach past the finer window's edges.
void camera_windows(Terrain* t) {
  int n = t->n;
  int previous[4] = {-1, -1, -1, -1};
  for (int i = n; i >= 1; i--) {
    int k = n - i;
    int x0 = texture_window_origin(t, k, t->camera_cell[0]);
    int z0 = texture_window_origin(t, k, t->camera_cell[1]);
    int x1 = x0 + 4, z1 = z0 + 4;
    if (2 * x0 == previous[0]) x0--;
    if (2 * z0 == previous[1]) z0--;
    if (2 * x1 == previous[2]) x1++;
    if (2 * z1 == previous[3]) z1++;
    int side = 1 << i;
    if (x0 < 0) x0 = 0;
    if (z0 < 0) z0 = 0;
    if (x1 > side) x1 = side;
    if (z1 > side) z1 = side;
    previous[0] = x0;
    previous[1] = z0;
    previous[2] = x1;
    previous[3] = z1;
    for (int z = z0; z < z1; z++) {
      for (int x = x0; x < x1; x++) split_set(t, lod_node_index(i, x, z));
    }
  }
}

void full_fan(Terrain* t, int level, int x, int z, const GroundMeshSink* sink) {
  int texture_level = node_texture_level(t, level, x, z);
  sink->bind(t, level, x, z, texture_level);
  sink->fan(t, level, x, z, 1, 9, texture_level);
}

}  // namespace

int terrain_node_split(const Terrain* terrain, int level, int x, int z) {
  size_t index = lod_node_index(level, x, z);
  return (terrain->split_bits[index >> 3] >> (index & 7)) & 1;
}

void terrain_frame_stamp_advance(Terrain* terrain) {
  terrain->frame_stamp = terrain->frame_stamp >= 2147483647u ? 1u : terrain->frame_stamp + 1;
}

void terrain_camera_cell(const Terrain* terrain, int out[2]) {
  out[0] = camera_cell_of(terrain->camera_position[0], terrain->spacing);
  out[1] = camera_cell_of(terrain->camera_position[2], terrain->spacing);
}

void terrain_mesh_prepare(Terrain* t) {
  terrain_camera_cell(t, t->camera_cell);
  t->ground_polygon_count = 0;
  t->view_octant = (t->view_direction[0] >= 0 ? 1 : 0) | (t->view_direction[1] >= 0 ? 2 : 0) |
                   (t->view_direction[2] >= 0 ? 4 : 0);
  int n = t->n;
  size_t nodes = lod_node_count(n);
  memset(t->split_bits, 0, (nodes + 7) / 8);
  // Every level down to n - 6 is split, and node (0, 0) of level n - 5
  // with it (its bit is the next one in entry order).
  size_t forced = n >= 5 ? lod_node_index(n - 5, 0, 0) : 0;
  for (size_t k = 0; k <= forced; k++) split_set(t, k);
  camera_windows(t);
  terrain_refine(t, 0, 0, 0);
}

void terrain_refine(Terrain* t, int level, int x, int z) {
  int h = half_side(t, level);
  float cx = (float)((2 * x + 1) * h) * t->spacing, cz = (float)((2 * z + 1) * h) * t->spacing;
  float dx = cx - t->camera_position[0], dz = cz - t->camera_position[2];
  float distance = dx * dx + dz * dz;
  size_t index = lod_node_index(level, x, z);
  if (!(t->lod_error[index] > distance)) return;
  split_set(t, index);
  if (level >= t->n) return;
  terrain_refine(t, level + 1, 2 * x, 2 * z);
  terrain_refine(t, level + 1, 2 * x + 1, 2 * z);
  terrain_refine(t, level + 1, 2 * x, 2 * z + 1);
  terrain_refine(t, level + 1, 2 * x + 1, 2 * z + 1);
}

void terrain_draw_node(Terrain* t, int level, int x, int z, const GroundMeshSink* sink) {
  int h = half_side(t, level);
  int octant = t->view_octant;
  float px = (float)((2 * x + ((octant & 1) ? 2 : 0)) * h) * t->spacing;
  float pz = (float)((2 * z + ((octant & 4) ? 2 : 0)) * h) * t->spacing;
  float py = (octant & 2) ? t->max_height : t->min_height;
  const float* c = t->camera_position;
  const float* v = t->view_direction;
  float along = (px - c[0]) * v[0] + (py - c[1]) * v[1] + (pz - c[2]) * v[2];
  if (!(along >= 0)) return;
  if (level >= t->n) {
    full_fan(t, level, x, z, sink);
    return;
  }
  int q = (t->camera_cell[0] >= (2 * x + 1) * h ? 1 : 0) | (t->camera_cell[1] >= (2 * z + 1) * h ? 2 : 0);
  const int* order = CHILD_ORDER[q];
  int r = order[4];
  int child_x[4], child_z[4];
  int w = 0;
  for (int role = 0; role < 4; role++) {
    int child = order[role];
    child_x[role] = 2 * x + (child & 1);
    child_z[role] = 2 * z + (child >> 1);
    w |= terrain_node_split(t, level + 1, child_x[role], child_z[role]) << role;
  }
  if (w == 15) {
    static const int FAR_TO_NEAR[4] = {FAR, SIDE_B, SIDE_A, NEAR};
    for (int role : FAR_TO_NEAR) terrain_draw_node(t, level + 1, child_x[role], child_z[role], sink);
    return;
  }
  if (w == 0) {
    full_fan(t, level, x, z, sink);
    return;
  }
  int texture_level = node_texture_level(t, level, x, z);
  for (int k = 0; k < STEP_COUNT[w]; k++) {
    const DrawStep& step = STEPS[w][k];
    if (step.fan) {
      sink->bind(t, level, x, z, texture_level);
      sink->fan(t, level, x, z, (r + step.a) & 7, step.b, texture_level);
    } else {
      terrain_draw_node(t, level + 1, child_x[step.a], child_z[step.a], sink);
    }
  }
}

int node_texture_level(const Terrain* t, int level, int x, int z) {
  int n = t->n;
  int first = ground_detail.first_window_level;
  int l = n - level > first ? n - level : first;
  if (l < 0) l = 0;
  if (l >= 6) return 6;
  int tx = x << (n - level), tz = z << (n - level);
  for (; l <= 5; l++) {
    int ox = texture_window_origin(t, l, t->camera_cell[0]);
    int oz = texture_window_origin(t, l, t->camera_cell[1]);
    if (tx < (ox << l) || tx >= ((ox + 4) << l) || tz < (oz << l) || tz >= ((oz + 4) << l)) continue;
    if (t->window_valid[l][(tz >> l) - oz][(tx >> l) - ox]) return l;
  }
  return 6;
}

int terrain_fan_vertices(Terrain* t, int level, int x, int z, int start, int count, int texture_level,
                         GroundFanVertex out[GROUND_FAN_MAX]) {
  if (count < 1) return 0;
  if (count > GROUND_FAN_MAX - 1) count = GROUND_FAN_MAX - 1;
  int h = half_side(t, level), s = t->size, side = 1 << level;
  int cx = (2 * x + 1) * h, cz = (2 * z + 1) * h;
  int span = 2 << texture_level;
  int ox = cx - cx % span, oz = cz - cz % span;
  float inverse = 1.0f / (float)span;
  auto emit = [&](GroundFanVertex* v, int column, int row) {
    v->position[0] = (float)column * t->spacing;
    v->position[1] = t->heights[(size_t)row * s + column];
    v->position[2] = (float)row * t->spacing;
    v->texcoord[0] = (float)(column - ox) * inverse;
    v->texcoord[1] = (float)(row - oz) * inverse;
  };
  emit(&out[0], cx, cz);
  int written = 1;
  for (int i = 0; i < count; i++) {
    int k = (start + i) & 7;
    int dx = RING[k][0], dz = RING[k][1];
    if ((k & 1) == 0) {
      int nx = x + dx, nz = z + dz;
      bool outside = nx < 0 || nz < 0 || nx >= side || nz >= side;
      if (!outside && !terrain_node_split(t, level, nx, nz)) continue;
    }
    emit(&out[written++], (2 * x + 1 + dx) * h, (2 * z + 1 + dz) * h);
    t->ground_polygon_count++;
  }
  return written;
}
