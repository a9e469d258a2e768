// The editor's top view of the sample track under a display (Xvfb with
// Mesa's llvmpipe), at 1024 x 768: the frame time of editor_draw at Zoom 0,
// 1 and 3 in the modes Raise (0), Gradient Edit with a profile of 200
// points (10), Timing Gate (11), Billboards (12), Statues with "Show
// Collidable" (13) and Decals (15). Compare with render_bench's chase view
// (BM_Frame/1/0/0) at the same size; every mode should stay below 1/30 s.
// Also, headless, the POV-Ray export of the sample track: its time and size.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "app/detail.h"
#include "app/game_hooks.h"
#include "assets/model_cache.h"
#include "bench/bench_window.h"
#include "core/app_state.h"
#include "editor/editor.h"
#include "editor/editor_state.h"
#include "editor/gradients.h"
#include "editor/pov_scene.h"
#include "editor/tool_settings.h"
#include "physics/world.h"
#include "race/track.h"
#include "render/projection.h"
#include "ui/fonts.h"
#include "ui/settings.h"

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The sample track loaded for editing once, with a gradient of 200 curved
// profile points selected, the view on the start.
bool editor_track() {
  static int loaded = -1;
  if (loaded >= 0) return loaded;
  data_folders();
  ground_detail_slider.value = 70;
  ground_texture_detail_slider.value = 9;
  detail_params_derive();
  app_state.view_width = 1024;
  app_state.view_height = 768;
  app_state.editor_enabled = 1;
  game_hooks_install();
  static const char* folders[1] = {"quarnridge"};
  static const char* names[1] = {"Quarn Ridge"};
  track_list = {folders, names, 1};
  physics_world_open();
  track.folder_name = "quarnridge";
  loaded = track_load() == 1;
  if (!loaded) return false;
  if (track.timing_gate_count > 0) {
    editor_state.centre_x = track.timing_gates[0].x;
    editor_state.centre_z = track.timing_gates[0].z;
  }
  if (gradient_new()) {
    Gradient* g = gradient_selected();
    g->points.count = g->types.count = 0;
    for (int k = 0; k < 200; k++) gradient_point_append(g, 2.0f * k, 10 + 8 * std::sin(k * 0.2f), SEGMENT_CURVE);
    editor_state.selected_point = 100;
  }
  return true;
}

void BM_EditorFrame(benchmark::State& state) {
  ZentWindow* window = bench_window();
  if (!window) {
    state.SkipWithError("no display");
    return;
  }
  static bool fonts = false;
  if (!fonts) fonts = (fonts_load(), true);
  if (!editor_track()) {
    state.SkipWithError("the sample track did not load");
    return;
  }
  int mode = int(state.range(0));
  double zoom = double(state.range(1));
  editor_state.mode = mode;
  editor_state.selected_gate = 0;
  editor_state.selected_statue = track.first_file_statue;
  editor_zoom_slider.value = zoom;
  show_collidable_choice.selected = mode == MODE_STATUES;
  pointer_x = 600;
  pointer_y = 400;
  for (int k = 0; k < 8; k++) editor_draw();  // the textures composed around the view
  glFinish();
  int frames = 0;
  double total = 0;
  for (auto _ : state) {
    double t0 = now();
    projection_setup(1024, 768, 90);
    editor_draw();
    glFinish();
    total += now() - t0;
    zent_frame_end(window);
    zent_frame_begin(window);
    frames++;
  }
  state.counters["frame_ms"] = total / frames * 1e3;
  state.SetLabel("mode " + std::to_string(mode) + " zoom " + std::to_string((int)zoom));
}
BENCHMARK(BM_EditorFrame)
    ->ArgsProduct({{0, 10, 11, 12, 13, 15}, {0, 1, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

void BM_PovExport(benchmark::State& state) {
  if (!editor_track()) {
    state.SkipWithError("the sample track did not load");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(pov_export());
  char* name = track_file_name("track.pov");
  struct stat st = {};
  std::string path = std::string(search_folder(0) ? search_folder(0) : "") + (name + 1);
  if (stat(path.c_str(), &st) == 0) state.counters["bytes"] = double(st.st_size);
  free(name);
}
BENCHMARK(BM_PovExport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
