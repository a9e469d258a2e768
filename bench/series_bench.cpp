// The points series at the largest size the loader takes: 159 robots and
// 40 events, every second one ending a round, all raced. Timed: the
// standings screen's work for one frame without GL (the totals and the
// round walk of every block, the sort of the 160 entries and every cell's
// text; then the same through a drawing sink that draws nothing, which adds
// the layout and the glyph batching), reading the series file, and the
// round rankings recomputed after a result. The frame share is against the
// 1/60 s frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "files/stream.h"
#include "platform/vector.h"
#include "race/series.h"
#include "ui/gui_sink.h"
#include "ui/menu_state.h"
#include "ui/series_menu.h"

namespace {

const double FRAME_SECONDS = 1.0 / 60;

int track_find(const char* folder) { return strcmp(folder, "quarnridge") == 0 ? 0 : -1; }

std::string largest_series_text() {
  std::string out = "\"The Long Season\"\n159 Expert\n";
  for (int k = 0; k < 159; k++) out += std::to_string(1000 + k) + " ";
  out += "\n40\n";
  for (int e = 0; e < 40; e++) {
    out += "\"Moto " + std::to_string(e + 1) + "\" quarnridge 20 2\n";
    for (int i = 0; i < 40; i++) out += std::to_string(40 - i) + " ";
    out += "\n";
    for (int i = 0; i < 40; i++) out += std::to_string(e % 2 ? 100 - 2 * i : 0) + " ";
    out += "\n";
  }
  return out;
}

// The series with every event raced: participant p finished (p + 7e) mod 160.
Series* largest_series() {
  static Series series;
  static bool made = false;
  if (made) return &series;
  made = true;
  std::string text = largest_series_text();
  Stream* s = stream_open_memory(text.data(), text.size());
  series_read(s, &series, track_find, nullptr);
  stream_close(s);
  for (int e = 0; e < series.event_count; e++)
    for (int p = 0; p < 160; p++) series.events[e].results[p] = (p + 7 * e) % 160;
  series.completed = series.event_count;
  series_rankings_compute(&series);
  return &series;
}

void frame_share(benchmark::State& state) {
  state.counters["frame_share"] =
      benchmark::Counter(FRAME_SECONDS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_StandingsFrameWork(benchmark::State& state) {
  const Series* series = largest_series();
  static SeriesBlock block;
  char cell[64];
  for (auto _ : state) {
    size_t characters = 0;
    for (int b = 0;; b++) {
      series_block_compute(series, b, &block);
      for (int i = 0; i < block.count; i++) {
        const SeriesStanding& entry = block.entries[i];
        characters += snprintf(cell, sizeof cell, "%d", entry.rider < series->robot_count ? series->robot_numbers[entry.rider] : 0);
        for (int k = 0; k < block.round_count; k++) {
          series_round_cell(series, block.round_start[k], block.round_end[k], entry.rider, cell, sizeof cell);
          characters += strlen(cell);
        }
        characters += snprintf(cell, sizeof cell, "%lld", entry.total);
      }
      if (block.last) break;
    }
    benchmark::DoNotOptimize(characters);
  }
  frame_share(state);
}
BENCHMARK(BM_StandingsFrameWork);

void BM_StandingsDrawnToNothing(benchmark::State& state) {
  Series* series = largest_series();
  series_unload_all();
  zent_vector_init(&series_state.list, int(sizeof(Series)));
  Series copy = *series;
  copy.events = static_cast<SeriesEvent*>(malloc(sizeof(SeriesEvent) * copy.event_count));
  memcpy(copy.events, series->events, sizeof(SeriesEvent) * copy.event_count);
  zent_vector_append(&series_state.list, &copy);
  series_state.selected = 0;
  GuiSink saved = gui_sink;
  gui_sink = {[] {}, [] {}, [] {}, [](float, float, float) {}, [](float, float, float) {},
              [](const float*, const float (*)[4], int, int) {}, [](unsigned) {}, [](const GuiGlyphBatch*) {}};
  menu_state.id = MENU_STANDINGS;
  for (auto _ : state) series_standings_draw();
  gui_sink = saved;
  series_unload_all();
  frame_share(state);
}
BENCHMARK(BM_StandingsDrawnToNothing);

void BM_SeriesFileRead(benchmark::State& state) {
  std::string text = largest_series_text();
  for (auto _ : state) {
    Stream* s = stream_open_memory(text.data(), text.size());
    Series series;
    int ok = series_read(s, &series, track_find, nullptr);
    stream_close(s);
    benchmark::DoNotOptimize(ok);
    series_free(&series);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SeriesFileRead);

void BM_RoundRankingsAfterAResult(benchmark::State& state) {
  Series* series = largest_series();
  for (auto _ : state) {
    series_rankings_compute(series);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RoundRankingsAfterAResult);

}  // namespace

BENCHMARK_MAIN();
