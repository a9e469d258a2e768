// The 2D layer's speed. With a window (run under a display, at 1024 x 768,
// where the game's frame budget is 1/60 s): a console's worth of coloured
// text, 50 lines of 100 characters, and a 47-row screen of widgets, the size
// of the New Race screen, each timed to the finished frame; with the
// argument 1 the same through a sink that draws nothing, which is the
// layout, escapes and batching alone. Without a window:
// listing the bike graphics over the built data's index, as a key press on
// the "Bike" choice does, and painting a three-digit number plate against a
// plain copy of the plate.
#include <benchmark/benchmark.h>
#include <GL/gl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/number_text.h"
#include "bench/bench_window.h"
#include "core/app_state.h"
#include "files/index.h"
#include "files/paths.h"
#include "gfx/gl_caps.h"
#include "platform/window.h"
#include "ui/fonts.h"
#include "ui/gui.h"
#include "ui/gui_sink.h"
#include "ui/settings.h"
#include "ui/variants.h"
#include "ui/widget_draw.h"

extern float view_half_width;
extern float view_half_height;

namespace {

const double FRAME_BUDGET = 1.0 / 60;

// The window, with the fonts loaded and a 4:3 view; null without a display.
ZentWindow* ui_window() {
  static bool ready = false;
  ZentWindow* window = bench_window();
  if (window && !ready) {
    data_folders();
    fonts_load();
    view_half_width = 1, view_half_height = 0.75f;
    app_state.view_width = 1024, app_state.view_height = 768;
    ready = true;
  }
  return window;
}

// A sink that keeps the matrix calls and drops the drawing.
GuiSink layout_only_sink() {
  GuiSink sink = GUI_SINK_GL;
  sink.rects = [](const float*, const float (*)[4], int, int) {};
  sink.text_state = [](unsigned) {};
  sink.glyphs = [](const GuiGlyphBatch*) {};
  return sink;
}

void frame_start() {
  glViewport(0, 0, 1024, 768);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.5, 0.5, -0.375, 0.375, 0.5, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glClearColor(0.15f, 0.3f, 0.45f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void budget_counters(benchmark::State& state, double seconds) {
  double per_frame = seconds / double(state.iterations());
  state.counters["frame_ms"] = per_frame * 1000;
  state.counters["budget_pct"] = per_frame / FRAME_BUDGET * 100;
}



// The cleared frame alone, the floor under the two drawing benchmarks.
void BM_EmptyFrame(benchmark::State& state) {
  if (!ui_window()) {
    state.SkipWithError("no display");
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    frame_start();
    auto start = std::chrono::steady_clock::now();
    glFinish();
    seconds += seconds_since(start);
  }
  budget_counters(state, seconds);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_ConsoleText(benchmark::State& state) {
  if (!ui_window()) {
    state.SkipWithError("no display");
    return;
  }
  std::vector<std::string> lines;
  for (int i = 0; i < 50; i++) {
    std::string line = "\033[1;3" + std::to_string(i % 8) + "m" + std::to_string(i) + "\033[0m ";
    while (line.size() < 120) line += "Rider \033[32mthree\033[0m took the holeshot; ";
    lines.push_back(line.substr(0, 120));
  }
  int glyphs = 0;
  for (const std::string& l : lines)
    for (size_t k = 0; k < l.size(); k++) glyphs += l[k] > ' ' && l[k] != 27;
  double seconds = 0;
  for (auto _ : state) {
    frame_start();
    auto start = std::chrono::steady_clock::now();
    if (state.range(0)) gui_sink = layout_only_sink();
    gui_begin_lines(50);
    for (const std::string& l : lines) {
      text_draw_shadowed(0.9f, 0.9f, 0.9f, 1, l.c_str());
      gui_sink.translate(0, -1, 0);
    }
    gui_end();
    gui_sink = GUI_SINK_GL;
    glFinish();
    seconds += seconds_since(start);
  }
  budget_counters(state, seconds);
  state.counters["characters"] = glyphs;
}
BENCHMARK(BM_ConsoleText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_WidgetScreen(benchmark::State& state) {
  if (!ui_window()) {
    state.SkipWithError("no display");
    return;
  }
  MenuButton back = {"Back to Main Menu", RECT_NOT_DRAWN};
  MenuButton start_button = {"Start Race", RECT_NOT_DRAWN};
  const char* tracks[] = {"Quarn Ridge"};
  MenuChoice track = menu_choice("Track", tracks, 1, 0);
  double seconds = 0;
  for (auto _ : state) {
    frame_start();
    auto start = std::chrono::steady_clock::now();
    if (state.range(0)) gui_sink = layout_only_sink();
    GuiPen pen;
    GuiScale scale;
    gui_begin_menu(50, 0, 0, &pen, &scale);
    gui_move(&pen, 1, -1);
    widget_button_draw(&back, 0, pen, scale, 15, 0.5f);
    MenuChoice* choices[] = {&track, &record_choice, &skill_choice, &time_trial_abort_choice};
    MenuSlider* sliders[] = {&minutes_slider, &laps_slider, &ghost_fade_distance_slider};
    for (int row = 0; row < 45; row++) {
      gui_move(&pen, 0, -1);
      if (row < 4)
        widget_choice_draw(choices[row], row == 1, pen, scale, 30, 0, 0.5f);
      else if (row < 7)
        widget_slider_draw(sliders[row - 4], 0, pen, scale, 30, 0, 0.5f);
      else if (row < 7 + GATE_COUNT - 2)
        widget_choice_draw(&gate_choices[row - 7], 0, pen, scale, 30, 0, 0.5f);
    }
    gui_move(&pen, 0, -1);
    widget_label_draw(&start_button, pen, scale, 15, 0.5f, PAIR_GREEN_FAINT.text, PAIR_GREEN_FAINT.box);
    gui_end();
    gui_sink = GUI_SINK_GL;
    glFinish();
    seconds += seconds_since(start);
  }
  budget_counters(state, seconds);
}
BENCHMARK(BM_WidgetScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_TextureVariantsList(benchmark::State& state) {
  data_folders();
  file_index_names();  // the index is built once per run, before any key press
  TextureVariants list = {};
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) texture_variants_list(&list.names, &list.labels, "kx450f-");
  budget_counters(state, seconds_since(start));
  state.counters["variants"] = list.labels.count - 1;
  state.counters["index_names"] = file_index_count();
}
BENCHMARK(BM_TextureVariantsList)->Unit(benchmark::kMicrosecond);

std::vector<uint8_t> blank_plate() {
  std::vector<uint8_t> px(128 * 128 * 4);
  for (size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 1] = px[i + 2] = 255, px[i + 3] = 0;
  return px;
}

void BM_NumberPlate(benchmark::State& state) {
  data_folders();
  if (!font_numbers.pixels) {
    font_load(&font_numbers, "@numbers.png", "0123456789");
    font_load(&font_numbers_condensed, "@numbers-condensed.png", "0123456789");
  }
  if (!font_numbers.pixels) {
    state.SkipWithError("no digit fonts");
    return;
  }
  std::vector<uint8_t> blank = blank_plate(), px = blank;
  for (auto _ : state) {
    memcpy(px.data(), blank.data(), px.size());
    number_text_rasterise(px.data(), 128, 128, 1, 1, 1, 1, "527");
    benchmark::DoNotOptimize(px.data());
  }
}
BENCHMARK(BM_NumberPlate)->Unit(benchmark::kMicrosecond);

void BM_PlateCopy(benchmark::State& state) {
  std::vector<uint8_t> blank = blank_plate(), px = blank;
  for (auto _ : state) {
    memcpy(px.data(), blank.data(), px.size());
    benchmark::DoNotOptimize(px.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlateCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
