// The robots' costs: the driver per robot and tick while 10 and 40 robots
// race a lap of the sample track from the gate, against the physics of one
// rider (its own work and its share of the world step); the 8-segment chain
// search a line pick makes over full rows; and the restart's load, prune
// and plan of a full store, on the loading screen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_headless.h"
#include "files/stream.h"
#include "physics/rider.h"
#include "race/race_step.h"
#include "robots/line_plan.h"
#include "robots/lines.h"

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// A race of n robots of the expert skill on the sample track, at the gate.
bool robot_race(int n) {
  int lineup[RACE_SLOTS] = {};
  for (int i = 0; i < n; i++) lineup[i] = LINEUP_ROBOT;
  track_choice.selected = 1;
  race_state.tick = 0;
  return race_restart(lineup, 0, 0, 0, 1, 2) == 1;
}

// The shipped expert lines of the sample track as the restart reads them,
// every row filled to 45 lines with copies shifted across by up to a foot
// either side.
bool full_store() {
  if (!robot_race(1) || !line_store) return false;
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
  Headless headless;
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
}

BENCHMARK(line_graph_8)->ArgName("cost_type")->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

// The store saved once, then read, pruned and planned as a restart does.
void restart_lines(benchmark::State& state) {
  Headless headless;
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
}

BENCHMARK(restart_lines)->Unit(benchmark::kMillisecond)->Iterations(5);

// The time of the race step's stages, per slot where the step names one.
struct RobotClock {
  double robot_tick = 0, worst_tick = 0, robots = 0, physics = 0;
  int stage = -1;
  std::chrono::steady_clock::time_point since;
  static RobotClock*& current() {
    static RobotClock* clock = nullptr;
    return clock;
  }
  static void observe(int stage, int) {
    RobotClock* c = current();
    auto now = std::chrono::steady_clock::now();
    if (c->stage >= 0) {
      double spent = std::chrono::duration<double>(now - c->since).count();
      if (c->stage == STAGE_ROBOT) c->robot_tick += spent;
      // A rider's physics: its contacts, its share of the world step, its own step.
      if (c->stage == STAGE_CONTACTS || c->stage == STAGE_WORLD_STEP || c->stage == STAGE_PHYSICS) c->physics += spent;
    }
    c->stage = stage;
    c->since = now;
  }
};

// n robots race one lap from the gate; per robot and tick the driving (its
// mean and the worst tick's mean, when several pick lines at once) against
// one rider's physics.
void robots_racing(benchmark::State& state) {
  int n = (int)state.range(0);
  Headless headless;
  RobotClock clock;
  RobotClock::current() = &clock;
  double ticks = 0;
  for (auto _ : state) {
    if (!robot_race(n)) {
      state.SkipWithError("the sample track did not load");
      return;
    }
    race_step_observer = RobotClock::observe;
    bool racing = true;
    while (racing && race_state.tick < 200 * 128) {
      clock.robot_tick = 0;
      clock.stage = -1;
      race_step();
      RobotClock::observe(-1, -1);
      clock.robots += clock.robot_tick;
      if (clock.robot_tick > clock.worst_tick) clock.worst_tick = clock.robot_tick;
      ticks++;
      racing = false;
      for (int i = 0; i < n; i++) racing = racing || !race_state.riders[i]->finished;
    }
    race_step_observer = nullptr;
  }
  double per = 1e6 / (ticks * n);
  state.counters["drive_us"] = clock.robots * per;
  state.counters["worst_tick_drive_us"] = clock.worst_tick * 1e6 / n;
  state.counters["worst_tick_all_us"] = clock.worst_tick * 1e6;
  state.counters["physics_us"] = clock.physics * per;
  state.counters["ticks"] = ticks / (double)state.iterations();
}

BENCHMARK(robots_racing)->ArgName("robots")->Arg(10)->Arg(40)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
