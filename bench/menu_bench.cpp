// The menus' and the HUD's speed under a display (Xvfb with Mesa's
// llvmpipe) at 1024 x 768, where the game's frame budget is 1/60 s: the
// drawing of every menu screen, the riding HUD with the race overlay over a
// race of 40 riders on the sample track (all 40 on the map, a results table
// of 40 rows, the status lines and the render statistics on), and a whole
// race frame from the bike with and without the HUD, whose rates should
// stay within a tenth of each other. Each figure is finished with glFinish
// and reported as milliseconds and as a share of the budget.
#include <benchmark/benchmark.h>
#include <GL/gl.h>

#include <chrono>

#include "app/game_hooks.h"
#include "assets/textures.h"
#include "bench/bench_window.h"
#include "core/app_state.h"
#include "core/main_loop.h"
#include "core/race_state.h"
#include "core/run_options.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "race/race_restart.h"
#include "race/race_step.h"
#include "render/camera_views.h"
#include "render/projection.h"
#include "ui/bike_setup.h"
#include "ui/chooser.h"
#include "ui/fonts.h"
#include "ui/gui_sink.h"
#include "ui/hud.h"
#include "ui/hud_textures.h"
#include "ui/menu_state.h"
#include "ui/menus.h"
#include "ui/overlay.h"
#include "ui/settings.h"

namespace {

const double FRAME_BUDGET = 1.0 / 60;
const char* FOLDERS[1] = {"quarnridge"};
const char* NAMES[1] = {"Quarn Ridge"};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The window, the fonts and HUD images, and a race of 40 riders a few
// seconds after the drop, everyone counted as finished so that the
// results table has 40 rows. False without a display.
bool race_ready() {
  static int ready = -1;
  if (ready >= 0) return ready;
  ready = 0;
  data_folders();
  ZentWindow* window = bench_window();
  if (!window || !physics_world_open()) return false;
  main_loop.window = window;
  app_state.view_width = 1024, app_state.view_height = 768;
  fonts_load();
  hud_textures = {texture_load("!@tach.png"), texture_load("!@shifter.png"), texture_load("!@pitboard.png"),
                  texture_load("!@title.png")};
  track_list = {FOLDERS, NAMES, 1};
  track_choice.options = NAMES;
  track_choice.option_count = 1;
  game_hooks_install();
  int lineup[RACE_SLOTS] = {};
  lineup[0] = LINEUP_HUMAN;
  for (int i = 1; i < 40; i++) lineup[i] = LINEUP_ROBOT;
  if (!race_restart(lineup, 0, 0, 0, 3, 0)) return false;
  race_state.tick = race_state.drop_tick - 32;
  for (int i = 0; i < 128 * 3; i++) race_step();
  for (int slot = 0; slot < RACE_SLOTS; slot++)
    if (race_state.riders[slot]) race_state.riders[slot]->finished = 1;
  app_state.watched_slot = 0;
  run_options.show_render_stats = 1;
  draw_fps = draw_time = 1;
  lean_indicator_choice.selected = 1;
  ready = 1;
  return true;
}

void view_begin() {
  projection_setup(1024, 768, float(fov_slider.value));
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void budget_counters(benchmark::State& state, double seconds) {
  double per_frame = seconds / double(state.iterations());
  state.counters["ms"] = per_frame * 1000;
  state.counters["budget_pct"] = per_frame / FRAME_BUDGET * 100;
}

void BM_MenuScreen(benchmark::State& state) {
  if (!race_ready()) {
    state.SkipWithError("no display");
    return;
  }
  int id = int(state.range(0));
  if (id == MENU_CHOOSER) {
    menu_state = {MENU_NEW_RACE, 2, 0};
    chooser_open(&bike_choice, "Choose Bike", nullptr);  // a full page of 20
  }
  double seconds = 0;
  for (auto _ : state) {
    view_begin();
    menu_state.id = id;
    glFinish();
    auto start = std::chrono::steady_clock::now();
    menu_draw();
    glFinish();
    seconds += seconds_since(start);
  }
  menu_state = MenuState();
  budget_counters(state, seconds);
}
BENCHMARK(BM_MenuScreen)
    ->ArgName("menu")
    ->DenseRange(0, 3)
    ->DenseRange(6, 13)
    ->Arg(18)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

void BM_HudAndOverlay(benchmark::State& state) {
  if (!race_ready()) {
    state.SkipWithError("no display");
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    view_begin();
    glFinish();
    auto start = std::chrono::steady_clock::now();
    hud_race_overlay(0);
    hud_overlay(0);
    glFinish();
    seconds += seconds_since(start);
  }
  budget_counters(state, seconds);
  state.counters["table_rows"] = race_state.class_count;
}
BENCHMARK(BM_HudAndOverlay)->Unit(benchmark::kMillisecond)->MinTime(1);

// Race frames from the bike, alternately without and with the HUD.
void BM_RaceFrame(benchmark::State& state) {
  if (!race_ready()) {
    state.SkipWithError("no display");
    return;
  }
  double plain = 0, with_hud = 0;
  for (auto _ : state) {
    for (int hud = 0; hud < 2; hud++) {
      glFinish();
      auto start = std::chrono::steady_clock::now();
      projection_setup(1024, 768, float(fov_slider.value));
      bike_camera_view(rider_torso_body(race_state.riders[0]), 0, view_settings_current());
      if (hud) {
        hud_race_overlay(0);
        hud_overlay(0);
      }
      glFinish();
      (hud ? with_hud : plain) += seconds_since(start);
    }
  }
  double n = double(state.iterations());
  state.counters["fps_without_hud"] = n / plain;
  state.counters["fps_with_hud"] = n / with_hud;
  state.counters["ratio"] = plain / with_hud;
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
