// The cost of replay against live riding, on the sample track's ground:
// playing a replayed rider from its history (on a frame, between frames,
// past the newest), the frame codec, recording 40 riders, reading a
// 20-minute 40-rider demo end to end against reading its bytes, seeking in
// it, and the classification with 40 and 160 riders. The shares are taken
// against a live rider's tick (the game's own work and ODE's world step)
// measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/game_hooks.h"
#include "core/app_state.h"
#include "files/paths.h"
#include "files/stream.h"
#include "net/client.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "physics/setters.h"
#include "race/classify.h"
#include "race/demo.h"
#include "race/history.h"
#include "race/track.h"
#include "support/physics_harness.h"
#include "terrain/terrain.h"

namespace {

constexpr int FIELD = 40;
constexpr int DEMO_TICKS = 20 * 60 * 128;
const char* TRACKS[] = {"quarnridge"};

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The sample track's ground with a field of riders spread over it, riding.
struct Field {
  PhysicsHarness harness{"@quarnridge"};
  explicit Field(int count, int kind = RIDER_LOCAL) {
    game_hooks_install();
    float world = harness.terrain->world_size;
    for (int i = 0; i < count; i++) {
      float x = world * (0.1f + 0.8f * (float)(i % 16) / 15);
      float z = world * (0.1f + 0.8f * (float)(i / 16 % 10) / 9);
      Rider* r = harness.add_rider(i, i % 3 ? "crf450(2013)" : "kx125", x + (float)(i / 160), z, 0.3f * (float)i, kind);
      rider_set_auto_shift(r, 1);
      rider_set_clutch(r, 1);
      rider_set_throttle(r, 0.4f + 0.1f * (float)(i % 4));
      rider_set_steer(r, 0.05f * (float)((i % 5) - 2));
    }
    track_list = {TRACKS, TRACKS, 1};
    track.folder_name = "quarnridge";
  }
};

// Microseconds of one live tick of a field (our work and the world step),
// measured once per field size.
double live_tick_us(int count) {
  static double cached[2] = {0, 0};
  double& c = cached[count > FIELD];
  if (c > 0) return c;
  Field field(count);
  field.harness.run(64);
  field.harness.timed = true;
  field.harness.timing = {0, 0};
  const int ticks = count > FIELD ? 64 : 256;
  field.harness.run(ticks);
  c = (field.harness.timing.own_seconds + field.harness.timing.world_seconds) * 1e6 / ticks;
  return c;
}

void live_rider_tick(benchmark::State& state) {
  Field field(FIELD);
  field.harness.run(64);
  field.harness.timed = true;
  field.harness.timing = {0, 0};
  int ticks = 0;
  for (auto _ : state) {
    field.harness.step();
    ticks++;
  }
  state.counters["us_per_rider_tick"] =
      (field.harness.timing.own_seconds + field.harness.timing.world_seconds) * 1e6 / ticks / FIELD;
}
BENCHMARK(live_rider_tick)->Iterations(512)->Unit(benchmark::kMicrosecond);

// Live riders recorded into their histories every 4th tick for 2 s, then
// replayed at a tick on a frame, between two, or 40 ticks past the newest.
void play_slot(benchmark::State& state) {
  int mode = (int)state.range(0);
  double live = live_tick_us(FIELD) / FIELD;
  Field field(FIELD);
  race_state.tick = 0;
  history_clear_all();
  field.harness.run(256, [](int tick) {
    if (tick % 4) return;
    for (int s = 0; s < FIELD; s++) {
      uint8_t f[STATE_FRAME_SIZE];
      state_frame_pack(race_state.riders[s], f);
      add_state_to_history(s, f, tick);
    }
  });
  for (int s = 0; s < FIELD; s++) {
    race_state.kinds[s] = RIDER_REPLAYED;
    rider_freeze(race_state.riders[s]);
  }
  int newest = history_newest_tick(0);
  int tick = mode == 0 ? newest - 8 : mode == 1 ? newest - 6 : newest + 40;
  double start = now();
  for (auto _ : state)
    for (int s = 0; s < FIELD; s++) history_play_slot(s, tick);
  double per = (now() - start) * 1e6 / (double)state.iterations() / FIELD;
  state.counters["us_per_rider_tick"] = per;
  state.counters["share_of_live_rider_tick"] = per / live;
}
BENCHMARK(play_slot)->ArgName("on_between_past")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void frame_pack(benchmark::State& state) {
  Field field(1);
  field.harness.run(64);
  uint8_t f[STATE_FRAME_SIZE];
  for (auto _ : state) {
    state_frame_pack(race_state.riders[0], f);
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(frame_pack)->Unit(benchmark::kNanosecond);

void frame_unpack(benchmark::State& state) {
  Field field(2);
  field.harness.run(64);
  uint8_t f[STATE_FRAME_SIZE];
  state_frame_pack(race_state.riders[0], f);
  for (auto _ : state) state_frame_unpack(race_state.riders[1], f, 6);
}
BENCHMARK(frame_unpack)->Unit(benchmark::kNanosecond);

// Recording a live field: a pack every 4th tick, a block every 16th.
void record_field(benchmark::State& state) {
  double live = live_tick_us(FIELD);
  Field field(FIELD);
  field.harness.run(64);
  race_state.time_trial = 0;
  race_state.tick = 0;
  history_clear_all();
  demo_write_open();
  if (!demo.write) {
    state.SkipWithError("no recording");
    return;
  }
  double start = now();
  for (auto _ : state) {
    race_state.tick++;
    demo_write_block(0);
  }
  double per = (now() - start) * 1e6 / (double)state.iterations();
  demo_write_close();
  state.counters["us_per_tick"] = per;
  state.counters["share_of_live_tick"] = per / live;
}
BENCHMARK(record_field)->Iterations(16384)->Unit(benchmark::kMicrosecond);

// The 20-minute, 40-rider demo, written once by the recorder from riders
// standing still.
std::string long_demo() {
  static std::string path;
  if (!path.empty()) return path;
  Field field(FIELD);
  race_state.time_trial = 0;
  race_state.duration_ticks = DEMO_TICKS;
  race_state.laps = 1;
  race_state.drop_tick = 1792;
  history_clear_all();
  demo_write_open();
  for (race_state.tick = 0; race_state.tick <= DEMO_TICKS; race_state.tick++) demo_write_block(0);
  demo_write_close();
  path = std::string(search_folder(0)) + "demos/long.vldemo";
  rename((std::string(search_folder(0)) + "demos/default.vldemo").c_str(), path.c_str());
  return path;
}

// The long demo opened with 40 replayed riders bound to its riders.
struct Playback {
  std::string path = long_demo();  // made before the field: one world at a time
  long long size = 0;
  Field field{FIELD, RIDER_REPLAYED};
  bool open() {
    FILE* f = fopen(path.c_str(), "rb");
    if (f) {
      fseek(f, 0, SEEK_END);
      size = ftell(f);
      fclose(f);
    }
    app_state.demo_path = path.c_str();
    race_state.tick = 0;
    history_clear_all();
    if (!demo_read_open()) return false;
    for (int s = 0; s < FIELD; s++) {
      rider_freeze(race_state.riders[s]);
      demo.riders[s].slot = s;
    }
    demo_read_blocks();
    return true;
  }
  // Reads ahead quickly to a minute of the demo.
  void skip_to(int tick) {
    while (race_state.tick < tick) {
      race_state.tick += race_state.tick + 1024 < tick ? 1024 : tick - race_state.tick;
      demo_read_blocks();
    }
  }
  ~Playback() {
    demo_read_close();
    app_state.demo_path = nullptr;
  }
};

void demo_read_through(benchmark::State& state) {
  Playback playback;
  double bytes_seconds = 0;
  for (auto _ : state) {
    if (!playback.open()) {
      state.SkipWithError("the long demo does not open");
      return;
    }
    for (race_state.tick = 0; race_state.tick < DEMO_TICKS; race_state.tick++) demo_read_blocks();
    state.PauseTiming();
    double start = now();
    Stream* s = stream_open(playback.path.c_str(), "rb");
    static char buffer[65536];
    while (stream_read(s, buffer, sizeof buffer) > 0) {
    }
    stream_close(s);
    bytes_seconds += now() - start;
    state.ResumeTiming();
  }
  state.counters["stream_read_ms"] = bytes_seconds * 1e3 / (double)state.iterations();
  state.counters["file_mb"] = (double)playback.size / 1e6;
}
BENCHMARK(demo_read_through)->Iterations(3)->Unit(benchmark::kMillisecond);

void seek_back(benchmark::State& state) {
  int minute = (int)state.range(0);
  Playback playback;
  if (!playback.open()) {
    state.SkipWithError("the long demo does not open");
    return;
  }
  int tick = minute * 60 * 128;
  for (auto _ : state) {
    state.PauseTiming();
    playback.skip_to(tick);
    state.ResumeTiming();
    demo_seek(-1);
  }
}
BENCHMARK(seek_back)->ArgName("minute")->Arg(1)->Arg(10)->Arg(19)->Iterations(20)->Unit(benchmark::kMillisecond);

void seek_forward(benchmark::State& state) {
  Playback playback;
  if (!playback.open()) {
    state.SkipWithError("the long demo does not open");
    return;
  }
  playback.skip_to(5 * 60 * 128);
  for (auto _ : state) demo_seek(1);
}
BENCHMARK(seek_forward)->Iterations(10)->Unit(benchmark::kMillisecond);

// A race under way: every rider 5 laps of 10 gates in, a few of them cut.
void gates_give(int count) {
  track.timing_gate_count = 10;
  track.lap_layout.first_count = 10;
  track.lap_layout.normal_count = 10;
  race_state.drop_tick = 1792;
  race_state.laps_to_complete = 10;
  race_state.laps = 10;
  race_state.duration_ticks = 0;
  for (int s = 0; s < count; s++) {
    Rider* r = race_state.riders[s];
    int gates = 50 + s % 7;
    for (int g = 0; g < gates; g++) rider_set_gate_time(r, g, s % 11 == 3 && g % 13 == 5 ? -1 : 1792 + g * 640 + s * 3);
    r->gates_passed = gates;
  }
  race_state.tick = 1792 + 60 * 640;
}

// The classification run again and again, as a share of a live tick of
// 160 riders.
void classify_timed(benchmark::State& state, double live) {
  double start = now();
  for (auto _ : state) {
    race_state.results_final = 0;
    race_classify();
  }
  double per = (now() - start) * 1e6 / (double)state.iterations();
  state.counters["share_of_160_tick"] = per / live;
}

void classify_running(benchmark::State& state) {
  int count = (int)state.range(0);
  double live = live_tick_us(160);
  Field field(count);
  gates_give(count);
  classify_timed(state, live);
}
BENCHMARK(classify_running)->ArgName("riders")->Arg(40)->Arg(160)->Unit(benchmark::kMicrosecond);

// The final order with the penalties of the cutters, with the results file
// (every rider finished) or without (replayed riders whose states ended).
void classify_final(benchmark::State& state) {
  bool file = state.range(0) != 0;
  double live = live_tick_us(160);
  Field field(160, file ? RIDER_LOCAL : RIDER_REPLAYED);
  gates_give(160);
  history_clear_all();
  for (int s = 0; s < 160; s++) race_state.riders[s]->finished = file;
  classify_timed(state, live);
}
BENCHMARK(classify_final)->ArgName("results_file")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
