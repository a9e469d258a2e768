// The ground's speed on the sample track: height and normal queries (the
// physics asks several per wheel per tick for up to 160 riders), a
// rut-sized deformation with its reshading, loading the whole ground, and
// the editor's save of it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_sample_track.h"
#include "files/index.h"
#include "files/paths.h"
#include "terrain/deform.h"
#include "terrain/ground_assets.h"
#include "terrain/terrain_files.h"

namespace {

// Points spread over the track's world in a fixed order.
std::vector<float> query_points(const Terrain* t, int count) {
  std::vector<float> points((size_t)count * 2);
  uint32_t state = 12345;
  for (float& p : points) {
    state = state * 1664525u + 1013904223u;
    p = (state >> 8) / 16777216.0f * t->world_size;
  }
  return points;
}

void BM_TerrainHeight(benchmark::State& state) {
  Terrain* t = sample_track();
  std::vector<float> points = query_points(t, 4096);
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(terrain_height(t, points[k], points[k + 1]));
    k = (k + 2) & 8191;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainHeight);

void BM_TerrainNormal(benchmark::State& state) {
  Terrain* t = sample_track();
  std::vector<float> points = query_points(t, 4096);
  size_t k = 0;
  float normal[3];
  for (auto _ : state) {
    terrain_normal(t, points[k], points[k + 1], normal);
    benchmark::DoNotOptimize(normal);
    k = (k + 2) & 8191;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainNormal);

// A rut: a 4 ft radius lowered by a fiftieth of a foot, relit.
void BM_TerrainDeformRut(benchmark::State& state) {
  Terrain* t = sample_track();
  std::vector<float> points = query_points(t, 256);
  size_t k = 0;
  float sign = -1;
  for (auto _ : state) {
    terrain_deform(t, points[k], points[k + 1], 4.0f, 0.02f * sign);
    k = (k + 2) & 511;
    if (k == 0) sign = -sign;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainDeformRut);

void BM_TerrainLoadSampleTrack(benchmark::State& state) {
  sample_track();
  Terrain* t = (Terrain*)calloc(1, sizeof(Terrain));
  for (auto _ : state) {
    if (!terrain_load(t, "@quarnridge", GROUND_TEXTURE_COPY)) abort();
    terrain_free(t);
  }
  free(t);
}
BENCHMARK(BM_TerrainLoadSampleTrack)->Unit(benchmark::kMillisecond);

// The editor's save of the whole ground (height image and header, both
// shadings, tile map, decals) into a folder of its own in the home folder,
// so that the saved copy never stands in for the sample track's own files.
// The folder goes afterwards: the tests' file index walks the build tree.
void BM_TerrainSaveSampleTrack(benchmark::State& state) {
  Terrain* t = sample_track();
  for (auto _ : state) {
    if (!terrain_save(t, "bench-saved")) abort();
  }
  std::filesystem::remove_all(std::string(search_folder(0)) + "bench-saved");
}
BENCHMARK(BM_TerrainSaveSampleTrack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
