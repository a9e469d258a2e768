#include "terrain/ground_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "lod_fixture.h"
#include "terrain/deform.h"
#include "terrain/lod_error.h"

namespace {

float rough(int c, int r) {
  return 8.0f * std::sin(c * 0.11f) * std::cos(r * 0.05f) + 3.0f * std::sin((c + 2 * r) * 0.37f) +
         0.5f * (float)((c * 31 + r * 17) % 7);
}
float flat(int, int) { return 0.0f; }

// One recorded fan: the node, its texture level and its vertices in
// samples (column, row).
struct RecordedFan {
  int level, x, z, start, count, texture_level;
  std::vector<std::pair<int, int>> vertices;
};

std::vector<RecordedFan> recorded;
std::vector<int> bound_levels;

void record_bind(Terrain*, int, int, int, int texture_level) { bound_levels.push_back(texture_level); }

void record_fan(Terrain* t, int level, int x, int z, int start, int count, int texture_level) {
  GroundFanVertex v[GROUND_FAN_MAX];
  int written = terrain_fan_vertices(t, level, x, z, start, count, texture_level, v);
  RecordedFan f = {level, x, z, start, count, texture_level, {}};
  for (int k = 0; k < written; k++) {
    f.vertices.push_back({(int)std::lround(v[k].position[0] / t->spacing), (int)std::lround(v[k].position[2] / t->spacing)});
  }
  recorded.push_back(f);
}

const GroundMeshSink RECORDER = {record_bind, record_fan};

void draw_recorded(Terrain* t) {
  recorded.clear();
  bound_levels.clear();
  terrain_mesh_prepare(t);
  terrain_draw_node(t, 0, 0, 0, &RECORDER);
}

struct Triangle {
  std::pair<int, int> a, b, c;
};

std::vector<Triangle> triangles_of(const std::vector<RecordedFan>& fans) {
  std::vector<Triangle> out;
  for (const RecordedFan& f : fans) {
    for (size_t k = 1; k + 1 < f.vertices.size(); k++) out.push_back({f.vertices[0], f.vertices[k], f.vertices[k + 1]});
  }
  return out;
}

double twice_area(const Triangle& t) {
  return std::fabs((double)(t.b.first - t.a.first) * (t.c.second - t.a.second) -
                   (double)(t.c.first - t.a.first) * (t.b.second - t.a.second));
}

// The mesh has no crack when no vertex lies inside another triangle's edge
// (a T-junction) and the triangles tile the area exactly.
void expect_watertight(const std::vector<Triangle>& tris, double expected_twice_area) {
  std::set<std::pair<int, int>> vertices;
  double area = 0;
  for (const Triangle& t : tris) {
    vertices.insert(t.a);
    vertices.insert(t.b);
    vertices.insert(t.c);
    area += twice_area(t);
  }
  EXPECT_DOUBLE_EQ(area, expected_twice_area);
  int t_junctions = 0;
  for (const Triangle& t : tris) {
    const std::pair<int, int>* corners[3] = {&t.a, &t.b, &t.c};
    for (int e = 0; e < 3; e++) {
      auto p = *corners[e], q = *corners[(e + 1) % 3];
      int dx = q.first - p.first, dz = q.second - p.second;
      int steps = std::max(std::abs(dx), std::abs(dz));
      for (int k = 1; k < steps; k++) {
        if (vertices.count({p.first + dx / steps * k, p.second + dz / steps * k})) t_junctions++;
      }
    }
  }
  EXPECT_EQ(t_junctions, 0);
}

void set_camera(Terrain* t, float x, float y, float z, float vx = 0, float vy = 0, float vz = 0) {
  t->camera_position[0] = x;
  t->camera_position[1] = y;
  t->camera_position[2] = z;
  t->view_direction[0] = vx;
  t->view_direction[1] = vy;
  t->view_direction[2] = vz;
}

struct GroundDetailGuard {
  GroundDetail saved = ground_detail;
  ~GroundDetailGuard() { ground_detail = saved; }
};

TEST(GroundMesh, ForcedSplitsReachLevelNMinusFive) {
  for (int n : {9, 10}) {
    LodTerrainPtr t = lod_terrain_make(n, 2.0f, flat);
    // The camera beyond the far corner: its windows sit at the far edges.
    set_camera(t.get(), 1e6f, 0, 1e6f);
    terrain_mesh_prepare(t.get());
    for (int level = 0; level <= n - 6; level++) {
      for (int z = 0; z < (1 << level); z++) {
        for (int x = 0; x < (1 << level); x++) ASSERT_TRUE(terrain_node_split(t.get(), level, x, z)) << level;
      }
    }
    // Node (0, 0) of level n - 5 is split too (the next entry), its
    // neighbours are not.
    EXPECT_TRUE(terrain_node_split(t.get(), n - 5, 0, 0));
    EXPECT_FALSE(terrain_node_split(t.get(), n - 5, 1, 0));
    EXPECT_FALSE(terrain_node_split(t.get(), n - 5, 0, 1));
    EXPECT_FALSE(terrain_node_split(t.get(), n - 4, 0, 0));
  }
}

// The split windows around the camera: 4 x 4 tiles at the finest level, at
// each coarser level the parents of the finer window and at least one more
// node beyond each of its edges, pushed inside the terrain at its borders.
TEST(GroundMesh, CameraWindowsNestAndClampAtTheBorders) {
  struct Case {
    float x, z;
    int tile_x0, tile_z0;  // the level-n window's first tile
  };
  const Case cases[] = {
      {1030.0f, 770.0f, 256, 191},  // cells 515, 385
      {-5000.0f, 900.0f, 0, 223},
      {3e7f, -3e7f, 512 - 4, 0},
  };
  for (const Case& c : cases) {
    LodTerrainPtr t = lod_terrain_make(9, 2.0f, flat);
    // No error anywhere: only the forced splits and the windows remain.
    set_camera(t.get(), c.x, 50, c.z);
    terrain_mesh_prepare(t.get());
    int n = t->n;
    for (int z = 0; z < 512; z++) {
      for (int x = 0; x < 512; x++) {
        bool inside = x >= c.tile_x0 && x < c.tile_x0 + 4 && z >= c.tile_z0 && z < c.tile_z0 + 4;
        ASSERT_EQ(terrain_node_split(t.get(), n, x, z), inside) << x << "," << z;
      }
    }
    for (int level = n - 1; level >= 1; level--) {
      int side = 1 << level;
      int finer_x0 = 1 << 30, finer_x1 = -1, finer_z0 = 1 << 30, finer_z1 = -1;
      for (int z = 0; z < 2 * side; z++) {
        for (int x = 0; x < 2 * side; x++) {
          if (!terrain_node_split(t.get(), level + 1, x, z)) continue;
          // Forced nodes are no part of the window.
          if (level + 1 == n - 5 && x == 0 && z == 0) continue;
          ASSERT_TRUE(terrain_node_split(t.get(), level, x >> 1, z >> 1)) << level << ": " << x << "," << z;
          finer_x0 = std::min(finer_x0, x);
          finer_x1 = std::max(finer_x1, x);
          finer_z0 = std::min(finer_z0, z);
          finer_z1 = std::max(finer_z1, z);
        }
      }
      if (level + 1 <= n - 6) continue;
      // Beyond each edge of the finer window that is not the terrain's own
      // edge, the coarser window reaches at least one more finer node.
      auto split_at = [&](int fx, int fz) { return terrain_node_split(t.get(), level, fx >> 1, fz >> 1); };
      if (finer_x0 > 0) { EXPECT_TRUE(split_at(finer_x0 - 1, finer_z0)) << level; }
      if (finer_z0 > 0) { EXPECT_TRUE(split_at(finer_x0, finer_z0 - 1)) << level; }
      if (finer_x1 < 2 * side - 1) { EXPECT_TRUE(split_at(finer_x1 + 1, finer_z1)) << level; }
      if (finer_z1 < 2 * side - 1) { EXPECT_TRUE(split_at(finer_x1, finer_z1 + 1)) << level; }
    }
  }
}

// A node splits exactly while the camera is nearer (horizontally) than the
// square root of its error; the camera height changes nothing.
TEST(GroundMesh, RefinementFollowsTheErrorAndIgnoresHeight) {
  LodTerrainPtr t = lod_terrain_make(6, 2.0f, rough);
  terrain_lod_error_step(t.get(), LOD_BUDGET_ALL);
  set_camera(t.get(), 97.0f, 10.0f, 160.0f);
  memset(t->split_bits, 0, (lod_node_count(6) + 7) / 8);
  terrain_refine(t.get(), 0, 0, 0);
  std::vector<uint8_t> low(t->split_bits, t->split_bits + (lod_node_count(6) + 7) / 8);
  int split = 0;
  for (int level = 0; level <= 6; level++) {
    int h = 128 >> (level + 1);
    for (int z = 0; z < (1 << level); z++) {
      for (int x = 0; x < (1 << level); x++) {
        float cx = (float)((2 * x + 1) * h) * 2.0f - 97.0f, cz = (float)((2 * z + 1) * h) * 2.0f - 160.0f;
        bool expected = t->lod_error[lod_node_index(level, x, z)] > cx * cx + cz * cz;
        // Children of an unsplit parent are never visited.
        bool parent = level == 0 || terrain_node_split(t.get(), level - 1, x >> 1, z >> 1);
        ASSERT_EQ(terrain_node_split(t.get(), level, x, z), expected && parent) << level << ": " << x << "," << z;
        split += expected && parent;
      }
    }
  }
  EXPECT_GT(split, 20);
  t->camera_position[1] = 5000.0f;
  memset(t->split_bits, 0, low.size());
  terrain_refine(t.get(), 0, 0, 0);
  EXPECT_EQ(std::vector<uint8_t>(t->split_bits, t->split_bits + low.size()), low);
}

// Every combination of split children and camera quadrant: the fans and
// the children tile the node with no T-junction, far parts come first and
// the near child last.
TEST(GroundMesh, FanTableTilesEveryPartlySplitNode) {
  LodTerrainPtr t = lod_terrain_make(6, 2.0f, flat);
  set_camera(t.get(), 0, 0, 0);  // view direction 0: nothing is culled
  const int level = 4, x = 5, z = 6, h = 128 >> (level + 1);
  const int cx = (2 * x + 1) * h, cz = (2 * z + 1) * h;
  for (int q = 0; q < 4; q++) {
    for (int w = 0; w < 16; w++) {
      size_t bytes = (lod_node_count(6) + 7) / 8;
      memset(t->split_bits, 0, bytes);
      // The node and its four neighbours split, as the error bounds make
      // them around a node with split children; then the chosen children.
      auto set = [&](int l, int nx, int nz) {
        size_t k = lod_node_index(l, nx, nz);
        t->split_bits[k >> 3] |= (uint8_t)(1 << (k & 7));
      };
      for (int l = 0; l <= level; l++) set(l, x >> (level - l), z >> (level - l));
      set(level, x - 1, z);
      set(level, x + 1, z);
      set(level, x, z - 1);
      set(level, x, z + 1);
      t->camera_cell[0] = (q & 1) ? cx + 3 : cx - 3;
      t->camera_cell[1] = (q & 2) ? cz + 3 : cz - 3;
      int near_child = q;  // the child on the camera's side
      // Roles by bit: near, side A, side B, far, as the quadrant orders them.
      static const int ORDER[4][4] = {{0, 1, 2, 3}, {1, 3, 0, 2}, {2, 0, 3, 1}, {3, 2, 1, 0}};
      for (int role = 0; role < 4; role++) {
        if (w & (1 << role)) set(level + 1, 2 * x + (ORDER[q][role] & 1), 2 * z + (ORDER[q][role] >> 1));
      }
      recorded.clear();
      bound_levels.clear();
      terrain_draw_node(t.get(), level, x, z, &RECORDER);
      std::vector<Triangle> tris = triangles_of(recorded);
      expect_watertight(tris, 2.0 * (2 * h) * (2 * h));
      // Each fan is preceded by its bind.
      EXPECT_EQ(bound_levels.size(), recorded.size());
      if (w & 1) {
        const RecordedFan& last = recorded.back();
        EXPECT_EQ(last.level, level + 1);
        EXPECT_EQ(last.x, 2 * x + (near_child & 1));
        EXPECT_EQ(last.z, 2 * z + (near_child >> 1));
      }
      if (w & 8) {
        const RecordedFan& first = recorded.front();
        EXPECT_EQ(first.level, level + 1);
        EXPECT_EQ(first.x, 2 * x + 1 - (near_child & 1));
        EXPECT_EQ(first.z, 2 * z + 1 - (near_child >> 1));
      }
    }
  }
}

// A whole frame over rough ground from several cameras: the drawn mesh has
// no T-junction, tiles the terrain, neighbouring drawn nodes differ by at
// most one level, and every unsplit quarter folds along the diagonal that
// the error pass measures.
TEST(GroundMesh, WholeMeshIsWatertightAndFoldsAsTheErrorPassMeasures) {
  // Rolling hills with a rough patch in one corner.
  auto ground = [](int c, int r) {
    float h = 8.0f * std::sin(c * 0.11f) * std::cos(r * 0.05f) + 3.0f * std::sin((c + 2 * r) * 0.37f);
    return c < 30 && r < 40 ? h + 0.5f * (float)((c * 31 + r * 17) % 7) : h;
  };
  LodTerrainPtr t = lod_terrain_make(6, 2.0f, ground, 0.05f);
  terrain_lod_error_step(t.get(), LOD_BUDGET_ALL);
  const float cameras[][3] = {{128, 40, 128}, {3, 10, 250}, {-400, 80, 60}, {200, 5, 201}};
  for (const auto& c : cameras) {
    set_camera(t.get(), c[0], c[1], c[2]);
    draw_recorded(t.get());
    std::vector<Triangle> tris = triangles_of(recorded);
    expect_watertight(tris, 2.0 * 128 * 128);
    int polygons = 0;
    std::set<int> levels;
    for (const RecordedFan& f : recorded) {
      polygons += (int)f.vertices.size() - 1;
      levels.insert(f.level);
      int h = 128 >> (f.level + 1);
      int fx = (2 * f.x + 1) * h, fz = (2 * f.z + 1) * h;
      for (size_t k = 1; k < f.vertices.size(); k++) {
        int dx = f.vertices[k].first - fx, dz = f.vertices[k].second - fz;
        if (dx == 0 || dz == 0) continue;  // an edge middle
        // The corner's quarter is child (2x + (dx > 0), 2z + (dz > 0)); the
        // edge centre-corner is its main diagonal when dx and dz agree.
        int child_x = 2 * f.x + (dx > 0), child_z = 2 * f.z + (dz > 0);
        EXPECT_EQ(lod_node_folds_main_diagonal(child_x, child_z), (dx > 0) == (dz > 0));
      }
    }
    EXPECT_EQ(t->ground_polygon_count, polygons);
    EXPECT_GT(levels.size(), 2u);
  }
}

// A ridge across a tile's drawn fold makes the mesh split down to it from
// far away; without it the same camera keeps the tile coarse.
TEST(GroundMesh, ARidgeAcrossTheFoldIsRefined) {
  // Tile (40, 40) of n = 6 folds along its main diagonal (even, even); the
  // ridge runs along the other one.
  auto ridge = [](int c, int r) -> float {
    int u = c - 80, v = r - 80;
    if (u < 0 || v < 0 || u > 2 || v > 2) return 0;
    return 1.0f - std::abs(u + v - 2) * 0.5f;
  };
  for (bool with_ridge : {false, true}) {
    LodTerrainPtr t = lod_terrain_make(6, 2.0f, with_ridge ? std::function<float(int, int)>(ridge) : flat);
    terrain_lod_error_step(t.get(), LOD_BUDGET_ALL);
    set_camera(t.get(), 20, 30, 20);  // about 200 ft away, outside the camera windows
    draw_recorded(t.get());
    bool tile_drawn = false;
    for (const RecordedFan& f : recorded) tile_drawn |= f.level == 6 && f.x == 40 && f.z == 40;
    EXPECT_EQ(tile_drawn, with_ridge);
  }
}

TEST(GroundMesh, BorderNodesEmitTheirBorderMiddles) {
  LodTerrainPtr t = lod_terrain_make(6, 2.0f, flat);
  memset(t->split_bits, 0, (lod_node_count(6) + 7) / 8);
  GroundFanVertex v[GROUND_FAN_MAX];
  // Node (0, 0) of level 2: its left and top edges are the terrain's, its
  // right and bottom neighbours are not split.
  int written = terrain_fan_vertices(t.get(), 2, 0, 0, 1, 9, 6, v);
  std::set<std::pair<int, int>> ring;
  for (int k = 1; k < written; k++) ring.insert({(int)v[k].position[0] / 2, (int)v[k].position[2] / 2});
  const int h = 16;
  EXPECT_TRUE(ring.count({h, 0}));       // middle of the top edge (row 0)
  EXPECT_TRUE(ring.count({0, h}));       // middle of the left edge
  EXPECT_FALSE(ring.count({2 * h, h}));  // right neighbour unsplit
  EXPECT_FALSE(ring.count({h, 2 * h}));
  EXPECT_EQ(written, 1 + 4 + 2 + 1);  // centre, corners, two middles, the first corner again
  EXPECT_EQ(t->ground_polygon_count, written - 1);
  // Texture coordinates run over the base texture's 128 samples.
  EXPECT_FLOAT_EQ(v[0].texcoord[0], 16.0f / 128);
  EXPECT_FLOAT_EQ(v[0].texcoord[1], 16.0f / 128);
  EXPECT_EQ(terrain_fan_vertices(t.get(), 2, 0, 0, 1, 0, 6, v), 0);
}

TEST(GroundMesh, CullingKeepsWhatLiesAheadOfTheCamera) {
  LodTerrainPtr t = lod_terrain_make(6, 2.0f, rough);
  terrain_lod_error_step(t.get(), LOD_BUDGET_ALL);
  // Looking along +x from the middle: nothing drawn lies wholly behind.
  set_camera(t.get(), 128, 20, 128, 1, 0, 0);
  draw_recorded(t.get());
  size_t ahead = recorded.size();
  for (const RecordedFan& f : recorded) {
    int h = 128 >> (f.level + 1);
    EXPECT_GE((2 * f.x + 2) * h * 2.0f, 128.0f);
  }
  set_camera(t.get(), 128, 20, 128, 0, 0, 0);
  draw_recorded(t.get());
  EXPECT_GT(recorded.size(), ahead);
  expect_watertight(triangles_of(recorded), 2.0 * 128 * 128);
}

TEST(GroundMesh, TextureLevelIsTheFinestComposedWindow) {
  GroundDetailGuard guard;
  LodTerrainPtr t = lod_terrain_make(9, 2.0f, flat);
  set_camera(t.get(), 1024, 0, 1024);
  terrain_camera_cell(t.get(), t->camera_cell);
  ground_detail.first_window_level = 1;
  int ox1 = texture_window_origin(t.get(), 1, t->camera_cell[0]);
  int oz1 = texture_window_origin(t.get(), 1, t->camera_cell[1]);
  int ox3 = texture_window_origin(t.get(), 3, t->camera_cell[0]);
  int oz3 = texture_window_origin(t.get(), 3, t->camera_cell[1]);
  // A tile inside window 1 whose level-1 slot is not composed yet falls back
  // to the composed level-3 slot, then to the base.
  int tx = (ox1 + 1) * 2, tz = (oz1 + 2) * 2;
  EXPECT_EQ(node_texture_level(t.get(), 9, tx, tz), 6);
  t->window_valid[3][(tz >> 3) - oz3][(tx >> 3) - ox3] = 1;
  EXPECT_EQ(node_texture_level(t.get(), 9, tx, tz), 3);
  t->window_valid[1][2][1] = 1;
  EXPECT_EQ(node_texture_level(t.get(), 9, tx, tz), 1);
  // Level 0 is below the first window level and never used.
  t->window_valid[0][0][0] = 1;
  EXPECT_EQ(node_texture_level(t.get(), 9, texture_window_origin(t.get(), 0, t->camera_cell[0]),
                               texture_window_origin(t.get(), 0, t->camera_cell[1])),
            6);
  // A level-6 node spans 8 tiles: level 3 is the finest that holds it.
  EXPECT_EQ(node_texture_level(t.get(), 6, tx >> 3, tz >> 3), 3);
  ground_detail.first_window_level = 6;
  EXPECT_EQ(node_texture_level(t.get(), 9, tx, tz), 6);
}

TEST(GroundMesh, FrameStampNeverReturnsToZero) {
  LodTerrainPtr t = lod_terrain_make(6, 2.0f, flat);
  t->frame_stamp = 0;
  terrain_frame_stamp_advance(t.get());
  EXPECT_EQ(t->frame_stamp, 1u);
  t->frame_stamp = 2147483646u;
  terrain_frame_stamp_advance(t.get());
  EXPECT_EQ(t->frame_stamp, 2147483647u);
  terrain_frame_stamp_advance(t.get());
  EXPECT_EQ(t->frame_stamp, 1u);
}

}  // namespace
