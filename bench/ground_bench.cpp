// The ground drawing's speed on the sample track. Without a window: the
// whole error pass and one frame's slice of it, the refinement, and the
// software compositor per window and base texture with the fast and the
// plain pixel spans. With a window (run under a display, at 1024 x 768):
// frames drawn by each ground texture method from a camera going round the
// course, with the time split into compose, refine and draw, and the
// texture memory of the cache at each ground texture size.
#include <benchmark/benchmark.h>
#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "assets/textures.h"
#include "bench/bench_window.h"
#include "files/index.h"
#include "files/paths.h"
#include "gfx/gl_caps.h"
#include "platform/window.h"
#include "terrain/compose_sw.h"
#include "terrain/ground_assets.h"
#include "terrain/ground_mesh.h"
#include "terrain/lod_error.h"
#include "terrain/pixel_spans.h"
#include "terrain/terrain_files.h"
#include "terrain/texture_cache.h"

namespace {

unsigned no_texture(const char*) { return 0; }

int image_from_cache(const char* name, GroundImage* out) {
  uint8_t* pixels = nullptr;
  if (!image_load(name, &pixels, &out->width, &out->height)) return 0;
  out->pixels = pixels;
  return 1;
}

// The sample track for the software method, its images in memory and no
// GL, loaded once.
Terrain* software_track() {
  static Terrain* terrain = nullptr;
  if (terrain) return terrain;
  data_folders();
  GroundAssetLoader saved = ground_assets;
  ground_assets = {no_texture, image_from_cache};
  terrain = (Terrain*)calloc(1, sizeof(Terrain));
  if (!terrain_load(terrain, "@quarnridge", GROUND_TEXTURE_SOFTWARE)) abort();
  ground_assets = saved;
  return terrain;
}

void BM_GroundErrorPassWhole(benchmark::State& state) {
  Terrain* t = software_track();
  for (auto _ : state) {
    t->lod_changes++;
    benchmark::DoNotOptimize(terrain_lod_error_step(t, LOD_BUDGET_ALL));
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)t->size * t->size);
}
BENCHMARK(BM_GroundErrorPassWhole)->Unit(benchmark::kMillisecond);

// One frame's slice: 8000 units.
void BM_GroundErrorPassSlice(benchmark::State& state) {
  Terrain* t = software_track();
  for (auto _ : state) {
    if (terrain_lod_error_step(t, LOD_BUDGET_PER_FRAME)) t->lod_changes++;
  }
}
BENCHMARK(BM_GroundErrorPassSlice)->Unit(benchmark::kMicrosecond);

void BM_GroundRefine(benchmark::State& state) {
  Terrain* t = software_track();
  terrain_lod_error_step(t, LOD_BUDGET_ALL);
  float k = 0;
  for (auto _ : state) {
    t->camera_position[0] = 1000 + 200 * std::sin(k);
    t->camera_position[1] = 20;
    t->camera_position[2] = 1000 + 200 * std::cos(k);
    k += 0.01f;
    terrain_mesh_prepare(t);
  }
}
BENCHMARK(BM_GroundRefine)->Unit(benchmark::kMicrosecond);

// One texture composed in memory (the upload aside): range(0) tiles per
// side (1 a finest window texture, 64 a base texture), range(1) 1 for the
// fast spans, 0 for the plain ones. Over the start of the course, where
// decals lie.
void BM_GroundComposeSoftware(benchmark::State& state) {
  Terrain* t = software_track();
  int tiles = (int)state.range(0);
  int saved = mmx_enabled;
  cpu_detect_mmx();
  if (!state.range(1)) mmx_enabled = 0;
  const Decal* decals = (const Decal*)t->decals.items;
  int tx = t->decals.count ? (int)(decals[0].x / t->tile_size) : 200, tz = t->decals.count ? (int)(decals[0].z / t->tile_size) : 200;
  tx -= tx % tiles;
  tz -= tz % tiles;
  for (auto _ : state) {
    ground_texture_image_sw(t, tx, tz, tiles);
    benchmark::DoNotOptimize(t->compose_buffer[0]);
  }
  mmx_enabled = saved;
  state.SetLabel(state.range(1) ? "fast spans" : "plain spans");
}
BENCHMARK(BM_GroundComposeSoftware)->ArgsProduct({{1, 4, 64}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The shading multiply alone, one 128-pixel row.
void BM_GroundShadeRow(benchmark::State& state) {
  Terrain* t = software_track();
  std::vector<uint8_t> row(128 * 3, 200);
  int32_t step = (1 << 17) / 128;
  for (auto _ : state) {
    if (state.range(0)) {
      mmx_span_shade(row.data(), 128, t->shading, t->size, 300 << 17, 301 << 17, step);
    } else {
      shade_span_plain(row.data(), 128, t->shading, t->size, 300 << 17, 301 << 17, step);
    }
    benchmark::DoNotOptimize(row[0]);
  }
  state.SetLabel(state.range(0) ? "fast span" : "plain span");
}
BENCHMARK(BM_GroundShadeRow)->Arg(0)->Arg(1);

struct CameraPath {
  std::vector<float> x, z;
};

// A loop over the course: the centres of the 16 ft squares that are mostly
// dirt (the course's tiles), chained from square to nearest square ahead.
CameraPath course_path(const Terrain* t) {
  int r = 1 << t->n, cell = 4, side = r / cell;
  std::vector<int> dirt(256, 0);
  for (int k = 0; k < t->tile_count; k++) {
    const char* name = t->tile_textures[k] ? texture_name(t->tile_textures[k]) : image_name(t->tile_pixels[k]);
    dirt[k] = name && strstr(name, "dirt") != nullptr;
  }
  std::vector<std::pair<int, int>> squares;
  for (int cz = 0; cz < side; cz++) {
    for (int cx = 0; cx < side; cx++) {
      int count = 0;
      for (int j = 0; j < cell; j++) {
        for (int i = 0; i < cell; i++) count += dirt[t->tile_map[(size_t)(cz * cell + j) * r + cx * cell + i]];
      }
      if (count * 2 > cell * cell) squares.push_back({cx, cz});
    }
  }
  CameraPath path;
  if (squares.empty()) return path;
  std::vector<bool> used(squares.size(), false);
  size_t at = 0;
  used[0] = true;
  float dx = 1, dz = 0;
  for (size_t step = 1; step < squares.size(); step++) {
    float best = 1e30f;
    size_t next = squares.size();
    for (size_t k = 0; k < squares.size(); k++) {
      if (used[k]) continue;
      float ex = (float)(squares[k].first - squares[at].first), ez = (float)(squares[k].second - squares[at].second);
      float d = ex * ex + ez * ez;
      if (d > 8) continue;
      // Straight on is cheaper than a turn.
      float along = (ex * dx + ez * dz) / std::sqrt(d);
      float cost = d * (2 - along);
      if (cost < best) best = cost, next = k;
    }
    if (next == squares.size()) break;
    dx = (float)(squares[next].first - squares[at].first);
    dz = (float)(squares[next].second - squares[at].second);
    float l = std::sqrt(dx * dx + dz * dz);
    dx /= l, dz /= l;
    used[next] = true;
    at = next;
    path.x.push_back((squares[at].first + 0.5f) * cell * t->tile_size);
    path.z.push_back((squares[at].second + 0.5f) * cell * t->tile_size);
  }
  return path;
}

// The point d feet along the path (wrapping round).
void path_point(const CameraPath& path, float d, float* x, float* z) {
  size_t n = path.x.size();
  for (int round = 0; round < 2; round++) {
    for (size_t k = 0; k < n; k++) {
      size_t j = (k + 1) % n;
      float ex = path.x[j] - path.x[k], ez = path.z[j] - path.z[k], l = std::sqrt(ex * ex + ez * ez);
      if (d <= l) {
        *x = path.x[k] + ex * d / l;
        *z = path.z[k] + ez * d / l;
        return;
      }
      d -= l;
    }
  }
  *x = path.x[0];
  *z = path.z[0];
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Frames of the ground alone by method range(0), the camera 8 ft above the
// course looking 30 ft ahead along it, moving 2 ft per frame (120 ft/s at
// 60 frames a second).
void BM_GroundFrame(benchmark::State& state) {
  ZentWindow* window = bench_window();
  if (!window) {
    state.SkipWithError("no display");
    return;
  }
  static Terrain* terrain = (Terrain*)calloc(1, sizeof(Terrain));
  data_folders();
  textures_reset_for_test();
  if (!terrain_load(terrain, "@quarnridge", (int)state.range(0))) {
    state.SkipWithError("track did not load");
    return;
  }
  CameraPath path = course_path(terrain);
  if (path.x.size() < 8) {
    state.SkipWithError("no course found");
    terrain_free(terrain);
    return;
  }
  double compose = 0, refine = 0, draw = 0;
  size_t k = 0;
  int64_t polygons = 0;
  for (auto _ : state) {
    float x, z, ax, az;
    path_point(path, 2.0f * (float)k, &x, &z);
    path_point(path, 2.0f * (float)k + 30, &ax, &az);
    k++;
    float y = terrain_height(terrain, x, z) + 8;
    float fx = ax - x, fz = az - z, fy = terrain_height(terrain, ax, az) - y;
    float l = std::sqrt(fx * fx + fy * fy + fz * fz);
    fx /= l, fy /= l, fz /= l;
    terrain->camera_position[0] = x, terrain->camera_position[1] = y, terrain->camera_position[2] = z;
    terrain->view_direction[0] = fx, terrain->view_direction[1] = fy, terrain->view_direction[2] = fz;
    auto start = std::chrono::steady_clock::now();
    ground_textures_update(terrain);
    glFinish();
    compose += seconds_since(start);
    start = std::chrono::steady_clock::now();
    terrain_mesh_prepare(terrain);
    refine += seconds_since(start);
    glViewport(0, 0, 1024, 768);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.5 * 4 / 3 * 0.577, 0.5 * 4 / 3 * 0.577, -0.5 * 0.577, 0.5 * 0.577, 0.5, 5000);
    float sx = -fz, sz = fx, sl = std::sqrt(sx * sx + sz * sz);
    sx /= sl, sz /= sl;
    float ux = -sz * fy, uy = sz * fx - sx * fz, uz = sx * fy;
    float m[16] = {sx, ux, -fx, 0, 0, uy, -fy, 0, sz, uz, -fz, 0, 0, 0, 0, 1};
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m);
    glTranslatef(-x, -y, -z);
    glClearColor(0.4f, 0.6f, 0.9f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    start = std::chrono::steady_clock::now();
    terrain_draw(terrain);
    glFinish();
    draw += seconds_since(start);
    polygons += terrain->ground_polygon_count;
    terrain_idle_update(terrain);
  }
  // The refinement runs again inside the draw; the draw's share is what
  // remains.
  draw -= refine;
  double frames = (double)state.iterations();
  state.counters["fps"] = frames / (compose + refine + draw);
  state.counters["compose_ms"] = compose / frames * 1000;
  state.counters["refine_ms"] = refine / frames * 1000;
  state.counters["draw_ms"] = draw / frames * 1000;
  state.counters["polygons"] = (double)polygons / frames;
  static const char* const NAMES[] = {"", "software", "copy", "direct"};
  state.SetLabel(NAMES[state.range(0)]);
  terrain_free(terrain);
  textures_reset_for_test();
}
BENCHMARK(BM_GroundFrame)->Arg(1)->Arg(2)->Arg(3)->Iterations(1200)->Unit(benchmark::kMillisecond);

// The texture memory a loaded track's ground takes at each ground texture
// size (range(0) texels), by the direct method (which allows every size);
// 1024 takes four times the memory of 512 and is left out here.
void BM_GroundTextureMemory(benchmark::State& state) {
  ZentWindow* window = bench_window();
  if (!window) {
    state.SkipWithError("no display");
    return;
  }
  GroundDetail saved = ground_detail;
  ground_detail.texture_size = (int)state.range(0);
  static Terrain* terrain = (Terrain*)calloc(1, sizeof(Terrain));
  data_folders();
  int64_t bytes = 0;
  for (auto _ : state) {
    textures_reset_for_test();
    int64_t before = texture_memory_used;
    if (!terrain_load(terrain, "@quarnridge", GROUND_TEXTURE_DIRECT)) {
      state.SkipWithError("track did not load");
      break;
    }
    bytes = texture_memory_used - before;
    terrain_free(terrain);
  }
  textures_reset_for_test();
  ground_detail = saved;
  state.counters["MiB"] = (double)bytes / (1 << 20);
}
BENCHMARK(BM_GroundTextureMemory)->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
