// The race on the sample track, headless:
//  - race_step against the physics harness's step for the same field (the
//    riders, places and fixed inputs of physics_bench), so the race's own
//    work (statue grid, gates, classification, gate swing) shows;
//  - race_step with the world step's islands on 1, 2, 4 and 8 threads;
//  - one rider's statue contacts through the grid against trying every
//    statue of the track;
//  - track_load, and race_restart with 40 riders on the same track and on
//    a new one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_field.h"
#include "bench/bench_headless.h"
#include "core/app_state.h"
#include "core/race_state.h"
#include "files/index.h"
#include "files/paths.h"
#include "files/util.h"
#include "physics/build.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "physics/rider_contact.h"
#include "physics/setters.h"
#include "physics/wheel_ground.h"
#include "physics/world.h"
#include "race/race_restart.h"
#include "race/race_step.h"
#include "race/statue_grid.h"
#include "race/track.h"
#include "support/physics_harness.h"
#include "terrain/ground_assets.h"
#include "terrain/terrain.h"
#include "ui/settings.h"

namespace {

constexpr int TICKS = 1024;
constexpr int WARM_UP = 128;

// The world step's islands on a pool of worker threads: for measuring only.
// The traces of 1 and 8 threads are not bit for bit the same (ODE splits the
// work inside an island between the threads too), so the game steps on its
// own thread.
struct StepThreads {
  dThreadingImplementationID implementation = nullptr;
  dThreadingThreadPoolID pool = nullptr;
  explicit StepThreads(int count) {
    if (count <= 1) return;
    implementation = dThreadingAllocateMultiThreadedImplementation();
    pool = dThreadingAllocateThreadPool((unsigned)count, 0, dAllocateFlagBasicData, nullptr);
    dThreadingThreadPoolServeMultiThreadedImplementation(pool, implementation);
    dWorldSetStepThreadingImplementation(physics_world.world, dThreadingImplementationGetFunctions(implementation),
                                         implementation);
    dWorldSetStepIslandsProcessingMaxThreadCount(physics_world.world, (unsigned)count);
  }
  ~StepThreads() {
    if (!implementation) return;
    dThreadingImplementationShutdownProcessing(implementation);
    dThreadingFreeThreadPool(pool);
    dWorldSetStepThreadingImplementation(physics_world.world, nullptr, nullptr);
    dThreadingFreeImplementation(implementation);
  }
};

bool start_line(float* x, float* z, float* heading, float* ax, float* az) {
  const Terrain* t = track_terrain();
  if (t->decals.count < 1) return false;
  const Decal& line = ((const Decal*)t->decals.items)[0];
  *x = line.x;
  *z = line.z;
  *ax = line.sin_angle;
  *az = line.cos_angle;
  *heading = std::atan2(-line.cos_angle, line.sin_angle);
  return true;
}

// The physics benchmark's field as race riders (local riders, so the race
// step drives nothing itself).
bool field_make(int count, bool bunched) {
  float x, z, heading, ax, az;
  if (!start_line(&x, &z, &heading, &ax, &az)) return false;
  std::vector<BenchRider> field = bench_field(count, bunched, x, z, heading, ax, az, track_terrain()->world_size);
  for (int i = 0; i < count; i++) {
    const BenchRider& b = field[i];
    Rider* r = rider_create(b.bike, i, "1", nullptr, nullptr, nullptr, nullptr);
    rider_lift_place(r, b.x, b.z, b.heading);
    rider_enable(r);
    rider_set_auto_shift(r, 1);
    rider_set_clutch(r, 1);
    rider_set_throttle(r, b.throttle);
    rider_set_steer(r, b.steer);
    race_state.riders[i] = r;
    race_state.kinds[i] = RIDER_LOCAL;
  }
  dJointGroupEmpty(physics_world.contacts);
  return true;
}

// The time of each stage of the tick, as the race step names them.
struct StageClock {
  double seconds[STAGE_TRACE + 1] = {};
  int stage = -1;
  std::chrono::steady_clock::time_point since;
  static StageClock*& current() {
    static StageClock* clock = nullptr;
    return clock;
  }
  static void observe(int stage, int) {
    StageClock* c = current();
    auto now = std::chrono::steady_clock::now();
    if (c->stage >= 0) c->seconds[c->stage] += std::chrono::duration<double>(now - c->since).count();
    c->stage = stage;
    c->since = now;
  }
};

void race_step_field(benchmark::State& state) {
  int count = (int)state.range(0);
  bool bunched = state.range(1) != 0;
  int threads = (int)state.range(2);
  bool statues = state.range(3) != 0;
  Headless headless;
  if (!headless.load("quarnridge") || !field_make(count, bunched)) {
    state.SkipWithError("the sample track did not load");
    return;
  }
  if (!statues) {
    // The harness's bare ground: no statue to meet, the gates' swing idle.
    for (int i = 0; i < track.statues.count; i++) free(((Statue*)track.statues.items)[i].shape);
    track.statues.count = 0;
    statue_grid_rebuild();
  }
  StepThreads pool(threads);
  race_state.drop_tick = 0;
  for (int i = 0; i < WARM_UP; i++) race_step();
  StageClock clock;
  StageClock::current() = &clock;
  race_step_observer = threads == 1 ? StageClock::observe : nullptr;
  auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    race_step();
    clock.stage = -1;
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  race_step_observer = nullptr;
  state.counters["sim_s_per_wall_s"] = (double)state.iterations() / 128.0 / wall;
  if (threads == 1) {
    double per = 1e6 / (double)state.iterations();
    state.counters["world_us"] = clock.seconds[STAGE_WORLD_STEP] * per;
    state.counters["contacts_us"] = clock.seconds[STAGE_CONTACTS] * per;
    state.counters["gates_us"] = clock.seconds[STAGE_GATES] * per;
    state.counters["swing_us"] = clock.seconds[STAGE_GATE_SWING] * per;
  }
}

void harness_step_field(benchmark::State& state) {
  int count = (int)state.range(0);
  bool bunched = state.range(1) != 0;
  PhysicsHarness harness("@quarnridge");
  float x, z, heading, ax, az;
  if (!harness.loaded || !harness.start_line(&x, &z, &heading, &ax, &az)) {
    state.SkipWithError("the sample track did not load");
    return;
  }
  std::vector<BenchRider> field = bench_field(count, bunched, x, z, heading, ax, az, harness.terrain->world_size);
  for (int i = 0; i < count; i++) {
    const BenchRider& b = field[i];
    Rider* r = harness.add_rider(i, b.bike, b.x, b.z, b.heading);
    rider_set_auto_shift(r, 1);
    rider_set_clutch(r, 1);
    rider_set_throttle(r, b.throttle);
    rider_set_steer(r, b.steer);
  }
  harness.run(WARM_UP);
  auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) harness.step();
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  state.counters["sim_s_per_wall_s"] = (double)state.iterations() / 128.0 / wall;
}

// One rider's statue contacts at points along the course, through the grid
// or against every statue.
void statue_contacts(benchmark::State& state) {
  bool grid = state.range(0) != 0;
  Headless headless;
  if (!headless.load("quarnridge")) {
    state.SkipWithError("the sample track did not load");
    return;
  }
  Rider* r = rider_create("crf450(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
  race_state.riders[0] = r;
  // Beside the statues of the file, one after another.
  int first = track.first_file_statue, count = track.statues.count - first, k = 0;
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (auto _ : state) {
    state.PauseTiming();
    const Statue& near = ((const Statue*)track.statues.items)[first + (k++ % count)];
    rider_lift_place(r, near.x + 4, near.z + 4, 0);
    dJointGroupEmpty(physics_world.contacts);
    state.ResumeTiming();
    if (grid) {
      rider_statue_contacts(r);
    } else {
      rider_terrain_contacts(r);
      Statue* all = (Statue*)track.statues.items;
      for (int i = 0; i < track.statues.count; i++) {
        Statue& s = all[i];
        const float p[3] = {s.x, s.y, s.z};
        const float* o = s.facing_distance == 0 ? &s.orientation[0][0] : identity;
        if (rider_statue_collide(r, s.shape, nullptr, p, o)) s.last_contact_tick = race_state.tick;
      }
    }
    dJointGroupEmpty(physics_world.contacts);
  }
  state.counters["statues"] = track.statues.count;
}

void track_load_quarnridge(benchmark::State& state) {
  Headless headless;
  for (auto _ : state) {
    if (!headless.load("quarnridge")) state.SkipWithError("the sample track did not load");
  }
}

void restart_40(benchmark::State& state) {
  bool change = state.range(0) != 0;
  Headless headless;
  int lineup[RACE_SLOTS] = {};
  lineup[0] = LINEUP_HUMAN;
  for (int i = 1; i < 40; i++) lineup[i] = LINEUP_ROBOT;
  int which = 1;
  track_choice.selected = which;
  race_restart(lineup, 0, 0, 0, 3, 0);
  for (auto _ : state) {
    if (change) which = 1 - which;
    track_choice.selected = which;
    if (!race_restart(lineup, 0, 0, 0, 3, 0)) state.SkipWithError("no race");
  }
}

BENCHMARK(harness_step_field)
    ->ArgNames({"riders", "bunched"})
    ->Args({40, 0})
    ->Args({40, 1})
    ->Iterations(TICKS)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(race_step_field)
    ->ArgNames({"riders", "bunched", "threads", "statues"})
    ->ArgsProduct({{10, 40, 160}, {0, 1}, {1, 2, 4, 8}, {1}})
    ->Args({40, 0, 1, 0})
    ->Args({40, 1, 1, 0})
    ->Iterations(TICKS)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(statue_contacts)->ArgNames({"grid"})->Arg(1)->Arg(0)->Iterations(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(track_load_quarnridge)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(restart_40)->ArgNames({"new_track"})->Arg(0)->Arg(1)->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
