// The editor's speed on the sample track, in a 1024 x 768 view at Zoom 1
// with the default brush: one application of each brush and of Snap,
// Smooth with running sums against the whole-disc sums, the push and the
// undo of a stroke, a stroke with its push on grounds up to the largest,
// and the whole-grid brush on the largest ground with the undo ring's peak
// bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bench/bench_sample_track.h"
#include "core/app_state.h"
#include "editor/brushes.h"
#include "editor/editor.h"
#include "editor/editor_state.h"
#include "editor/gradients.h"
#include "editor/tool_settings.h"
#include "editor/undo.h"
#include "files/index.h"
#include "files/paths.h"
#include "files/util.h"
#include "race/track.h"
#include "terrain/ground_assets.h"
#include "terrain/ground_fixture.h"
#include "terrain/terrain_files.h"
#include "ui/widgets.h"

namespace {

// The default tools in a 1024 x 768 view, the pointer in its middle.
void editor_view_reset() {
  tool_settings_reset();
  app_state.view_width = 1024;
  app_state.view_height = 768;
  pointer_x = 512;
  pointer_y = 384;
}

// The editor set up on the sample track with the default tools, the pointer
// in the middle of the view and a shaped gradient selected.
Terrain* editor_on_sample_track() {
  Terrain* t = sample_track();
  if (editor_state.terrain != t) {
    track.folder_name = string_intern("quarnridge");
    editor_track_load(t);
  }
  editor_view_reset();
  editor_state.centre_x = editor_state.centre_z = t->world_size / 2;
  if (!gradient_selected()) {
    gradient_new();
    Gradient* g = gradient_selected();
    g->points.count = g->types.count = 0;
    gradient_point_append(g, 0, 0, SEGMENT_CURVE);
    gradient_point_append(g, 20, 6, SEGMENT_CURVE);
    gradient_point_append(g, 50, 0, SEGMENT_LINE);
  }
  return t;
}

size_t samples(const Terrain* t) { return (size_t)t->size * t->size; }

// The live heights back to the baseline, outside the timing, so that every
// application has the same work to do.
void heights_restore(benchmark::State& state, Terrain* t) {
  state.PauseTiming();
  memcpy(t->heights, editor_state.baseline, samples(t) * sizeof(float));
  state.ResumeTiming();
}

void BM_BrushApplication(benchmark::State& state) {
  Terrain* t = editor_on_sample_track();
  editor_state.mode = (int)state.range(0);
  editor_strength_slider.value = (double)state.range(1);
  for (auto _ : state) {
    heights_restore(state, t);
    editor_state.stroke_x = editor_state.stroke_z = -1;
    float c[2];
    editor_cursor_world(c);
    editor_state.smudge_x = c[0] + 5;
    editor_state.smudge_z = c[1];
    if (editor_state.mode == MODE_SNAP) {
      editor_snap_apply();
    } else {
      editor_brush_apply();
    }
  }
  state.SetLabel(EDITOR_MODE_CAPTIONS[editor_state.mode]);
  memcpy(t->heights, editor_state.baseline, samples(t) * sizeof(float));
  editor_state.undo_pending = 0;
}
BENCHMARK(BM_BrushApplication)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {3}})
    ->Args({MODE_SMOOTH, 5})
    ->Unit(benchmark::kMillisecond);

// Smooth at Strength 5 summing the whole disc for every sample.
void BM_SmoothWholeDisc(benchmark::State& state) {
  Terrain* t = editor_on_sample_track();
  editor_state.mode = MODE_SMOOTH;
  editor_strength_slider.value = 5;
  brush_smooth_whole_disc = 1;
  for (auto _ : state) {
    heights_restore(state, t);
    editor_state.stroke_x = editor_state.stroke_z = -1;
    editor_brush_apply();
  }
  brush_smooth_whole_disc = 0;
  memcpy(t->heights, editor_state.baseline, samples(t) * sizeof(float));
  editor_state.undo_pending = 0;
}
BENCHMARK(BM_SmoothWholeDisc)->Unit(benchmark::kMillisecond);

// The push that ends a stroke of one application of the default brush,
// and the undo of such a stroke, on the sample track; the bytes are those
// the level keeps.
void BM_UndoPush(benchmark::State& state) {
  editor_on_sample_track();
  editor_state.mode = MODE_RAISE;
  size_t kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    editor_state.stroke_x = editor_state.stroke_z = -1;
    editor_brush_apply();
    kept = editor_state.undo_ring.pending.bytes;
    state.ResumeTiming();
    editor_undo_push();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kept);
}
BENCHMARK(BM_UndoPush)->Unit(benchmark::kMillisecond);

void BM_Undo(benchmark::State& state) {
  editor_on_sample_track();
  editor_state.mode = MODE_RAISE;
  size_t kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    editor_undo_push_attempt();
    editor_state.stroke_x = editor_state.stroke_z = -1;
    editor_brush_apply();
    kept = editor_state.undo_ring.pending.bytes;
    editor_undo_push();
    state.ResumeTiming();
    editor_undo();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kept);
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond);

// The editor on a ground of n levels with a normal map, in a 1024 x 768
// view at Zoom 1 with the default Raise brush.
Terrain* editor_on_ground(TerrainPtr* ground, int n) {
  *ground = ground_make(n, 2, [](int c, int r) { return (float)((c * 7 + r * 3) % 17); });
  Terrain* t = ground->get();
  t->dynamic_lighting = 1;
  t->normal_map = (uint8_t*)calloc(samples(t) * 3, 1);
  track.folder_name = string_intern("bench-stroke");
  editor_track_load(t);
  editor_view_reset();
  editor_state.mode = MODE_RAISE;
  return t;
}

// One stroke of the default brush (a single application) and the push
// that ends it, on a ground of n levels (range 0): what every stroke
// boundary costs, whatever the ground's size; then the push alone. The
// counters are the ring's levels and the bytes it held at most.
void BM_StrokeAndPush(benchmark::State& state) {
  TerrainPtr ground;
  editor_on_ground(&ground, (int)state.range(0));
  for (auto _ : state) {
    editor_state.stroke_x = editor_state.stroke_z = -1;
    editor_brush_apply();
    editor_undo_push_attempt();
  }
  state.counters["levels"] = editor_state.undo_ring.levels;
  state.counters["ring_peak_MB"] = (double)editor_state.undo_ring.peak_bytes / 1e6;
  editor_track_free();
}
BENCHMARK(BM_StrokeAndPush)->Arg(9)->Arg(11)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_PushAfterStroke(benchmark::State& state) {
  TerrainPtr ground;
  editor_on_ground(&ground, (int)state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    editor_state.stroke_x = editor_state.stroke_z = -1;
    editor_brush_apply();
    state.ResumeTiming();
    editor_undo_push_attempt();
  }
  state.counters["levels"] = editor_state.undo_ring.levels;
  editor_track_free();
}
BENCHMARK(BM_PushAfterStroke)->Arg(9)->Arg(11)->Arg(12)->Unit(benchmark::kMillisecond);

// The whole-grid brush on the largest ground (n 12, 8193 samples a side) at
// Zoom -3 and Radius 128, nine strokes, with the ring's peak bytes.
void BM_WholeGridStrokeLargestGround(benchmark::State& state) {
  TerrainPtr ground = ground_make(12, 1, [](int c, int r) { return (float)((c * 7 + r * 3) % 17); });
  free(ground->shadows);
  ground->shadows = nullptr;
  Terrain* t = ground.get();
  track.folder_name = string_intern("bench-largest");
  editor_track_load(t);
  editor_view_reset();
  editor_zoom_slider.value = -3;
  editor_radius_slider.value = 128;
  editor_strength_slider.value = 0;
  editor_state.mode = MODE_RAISE;
  int strokes = 0;
  for (auto _ : state) {
    editor_undo_push_attempt();  // the press
    editor_state.stroke_x = editor_state.stroke_z = -1;
    editor_brush_apply();
    editor_undo_push_attempt();  // the release
    strokes++;
  }
  state.counters["strokes"] = strokes;
  state.counters["ring_peak_MB"] = (double)editor_state.undo_ring.peak_bytes / 1e6;
  state.counters["budget_MB"] = (double)undo_budget / 1e6;
  state.counters["levels"] = editor_state.undo_ring.levels;
  editor_track_free();
}
BENCHMARK(BM_WholeGridStrokeLargestGround)->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
