// The editor's tools on the sample track's ground, headless: one stroke of
// tile painting with the default brush (Radius 64 pixels at Zoom 1 in a
// 768-pixel window), placing a decal that carries 100 selected decals with
// it, and deleting with the largest brush over 1000 decals. Each should stay
// a small part of one 1/128 s physics step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_sample_track.h"
#include "editor/decal_tools.h"
#include "editor/tilemap_paint.h"
#include "files/index.h"
#include "files/paths.h"
#include "platform/vector.h"
#include "terrain/decals.h"
#include "terrain/ground_assets.h"
#include "terrain/terrain_files.h"

namespace {

// Feet of a brush of `pixels` at Zoom 1 in a 768-pixel window.
float brush_feet(const Terrain* t, float pixels) { return pixels * t->world_size / (2.0f * 768); }

void BM_TileStroke(benchmark::State& state) {
  Terrain* t = sample_track();
  float r = brush_feet(t, 64), c = t->world_size / 2;
  int k = 0;
  for (auto _ : state) {
    // A stroke of 32 steps' travel, alternating two plain tiles.
    tilemap_stroke(t, (k & 1) ? 0 : 2, c, c, c + r / 2, c + r / 4, r);
    k++;
  }
}
BENCHMARK(BM_TileStroke)->Unit(benchmark::kMicrosecond);

// The same stroke on a locked ground: only the relighting of its box.
void BM_TileStrokeRelightOnly(benchmark::State& state) {
  Terrain* t = sample_track();
  float r = brush_feet(t, 64), c = t->world_size / 2;
  t->deform_locked = 1;
  for (auto _ : state) tilemap_stroke(t, 2, c, c, c + r / 2, c + r / 4, r);
  t->deform_locked = 0;
  state.counters["world_size"] = t->world_size;
  state.counters["radius_ft"] = r;
}
BENCHMARK(BM_TileStrokeRelightOnly)->Unit(benchmark::kMicrosecond);

// A field of decals on its own storage over the sample ground.
struct DecalField {
  Terrain* t = sample_track();
  ZentVector saved_decals = t->decals;
  ZentVector saved_grid[TERRAIN_DECAL_GRID * TERRAIN_DECAL_GRID];
  ZentVector saved_scratch[2];
  int current = 0, drag = 0;
  ZentVector selection = {};
  DecalTool tool = {};

  DecalField() {
    memcpy(saved_grid, t->decal_grid, sizeof saved_grid);
    memcpy(saved_scratch, t->decal_query_scratch, sizeof saved_scratch);
    if (!decal_storage_create(t)) abort();
    zent_vector_init(&selection, sizeof(int));
    tool = {t, &current, &selection, &drag, 0, 0, 1, 0.75f, DECAL_ORIENT_FLOW, 0, DECAL_LEVEL_OVER_CURRENT};
  }
  ~DecalField() {
    zent_vector_free(&selection);
    decal_storage_free(t);
    t->decals = saved_decals;
    memcpy(t->decal_grid, saved_grid, sizeof saved_grid);
    memcpy(t->decal_query_scratch, saved_scratch, sizeof saved_scratch);
  }
  void add(float x, float z, float angle) {
    static const uint8_t pixel[4] = {255, 255, 255, 255};
    Decal d = {};
    d.pixels = pixel;
    d.width = d.height = 1;
    d.x = x, d.z = z, d.size = 6, d.aspect = 0.5f;
    d.angle = angle, d.sin_angle = std::sin(angle), d.cos_angle = std::cos(angle);
    decal_append(t, &d);
    decal_grid_insert(t, t->decals.count - 1);
  }
};

void BM_DecalPlaceWith100Selected(benchmark::State& state) {
  DecalField f;
  float c = f.t->world_size / 2;
  for (auto _ : state) {
    state.PauseTiming();
    while (f.t->decals.count > 0) decal_delete(f.t, f.t->decals.count - 1);
    for (int k = 0; k <= 100; k++) f.add(c + 3.0f * (k % 10), c + 3.0f * (k / 10), 0.01f * k);
    f.current = 0;
    f.selection.count = 0;
    for (int k = 1; k <= 100; k++) zent_vector_append(&f.selection, &k);
    f.tool.cursor_x = c + 40;
    f.tool.cursor_z = c + 25;
    state.ResumeTiming();
    decal_place(&f.tool, 0);
  }
}
BENCHMARK(BM_DecalPlaceWith100Selected)->Unit(benchmark::kMicrosecond);

void BM_DecalsDeleteLargestBrushOver1000(benchmark::State& state) {
  DecalField f;
  float c = f.t->world_size / 2, r = brush_feet(f.t, 128);
  for (auto _ : state) {
    state.PauseTiming();
    while (f.t->decals.count > 0) decal_delete(f.t, f.t->decals.count - 1);
    // 1000 decals over a square twice the brush's width: most under it.
    for (int k = 0; k < 1000; k++) f.add(c - r + 2 * r * (k % 32) / 32, c - r + 2 * r * (k / 32) / 32, 0.3f);
    f.current = 999;
    f.tool.cursor_x = f.tool.cursor_z = c;
    state.ResumeTiming();
    decals_delete(&f.tool, r);
  }
}
BENCHMARK(BM_DecalsDeleteLargestBrushOver1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
