// The robots' costs: the driver per robot and tick while 10 and 40 robots
// race a lap of the sample track from the gate, against the physics of one
// rider (its own work and its share of the world step); the 8-segment chain
// search a line pick makes over full rows; and the restart's load, prune
// and plan of a full store, on the loading screen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "files/stream.h"
#include "robots/line_plan.h"
#include "robots/lines.h"
#include "support/physics_harness.h"

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The shipped expert lines of the sample track, every row filled to 45
// lines with copies shifted across by up to a foot either side.
bool full_store() {
  line_store_make(8, 8);
  robot_lines_load("@quarnridge/lines_expert");
  for (int r = 0; r < line_store_rows; r++) {
    LineSlot* row = line_row(r);
    int have = 0;
    while (have < LINE_SLOTS && row[have].count > 0) have++;
    if (have == 0) return false;
    for (int i = have; i < LINE_SLOTS; i++) {
      const LineSlot& from = row[i % have];
      LineSlot& to = row[i];
      to = from;
      to.samples = (LineSample*)malloc(sizeof(LineSample) * from.count);
      float shift = 0.05f * (float)(i - have + 1) * (i % 2 ? 1 : -1);
      for (int k = 0; k < from.count; k++) {
        to.samples[k] = from.samples[k];
        to.samples[k].x += shift;
      }
      to.id = ++line_id_counter;
    }
  }
  return true;
}

void line_graph_8(benchmark::State& state) {
  PhysicsHarness harness("@quarnridge");
  if (!full_store()) {
    state.SkipWithError("the shipped lines did not load");
    return;
  }
  static LineChainCosts W;
  int type = (int)state.range(0);
  for (auto _ : state) {
    robot_line_graph(nullptr, W, 3, 8, type);
    benchmark::DoNotOptimize(W[0][0]);
  }
  line_store_free();
}

BENCHMARK(line_graph_8)->ArgName("cost_type")->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

// The store saved once, then read, pruned and planned as a restart does.
void restart_lines(benchmark::State& state) {
  PhysicsHarness harness("@quarnridge");
  if (!full_store()) {
    state.SkipWithError("the shipped lines did not load");
    return;
  }
  std::string name = "@quarnridge/lines_bench";
  Stream* out = stream_open(name.c_str(), "wb");
  if (!out) {
    state.SkipWithError("no home folder to write to");
    return;
  }
  stream_printf(out, LINES_HEADER_FORMAT, line_store_rows);
  for (int r = 0; r < line_store_rows; r++) {
    stream_printf(out, LINES_ROW_FORMAT, LINE_SLOTS);
    for (int i = 0; i < LINE_SLOTS; i++) {
      const LineSlot& s = line_row(r)[i];
      stream_printf(out, LINES_STATS_FORMAT, s.count, s.mid_ticks, s.end_ticks, 3, 900, 1900, 2800, 5900, 1);
      for (int k = 0; k < s.count; k++)
        stream_printf(out, LINES_SAMPLE_FORMAT, s.samples[k].x, s.samples[k].y, s.samples[k].z, s.samples[k].speed,
                      s.samples[k].lean);
    }
  }
  stream_close(out);
  double load = 0, prune = 0, plan = 0;
  for (auto _ : state) {
    line_store_clear();
    double a = now();
    robot_lines_load(name.c_str());
    double b = now();
    robot_lines_prune();
    double c = now();
    robot_lines_plan();
    double d = now();
    load += b - a;
    prune += c - b;
    plan += d - c;
  }
  double n = (double)state.iterations();
  state.counters["load_ms"] = load / n * 1e3;
  state.counters["prune_ms"] = prune / n * 1e3;
  state.counters["plan_ms"] = plan / n * 1e3;
  line_store_free();
}

BENCHMARK(restart_lines)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
