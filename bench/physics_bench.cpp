// The cost of the physics per rider and tick, split into the game's own work
// (contacts, roost, ruts, the riders' steps) and ODE's world step, for 1, 10,
// 40 and 160 riders on the sample track with fixed inputs: spread out over
// the ground, and bunched at the start line so that neighbours touch.
// Reports the simulated seconds per wall-clock second of each.
#include <benchmark/benchmark.h>

#include "bench/bench_field.h"
#include "physics/rider.h"
#include "physics/setters.h"
#include "support/physics_harness.h"
#include "terrain/terrain.h"

namespace {

constexpr int TICKS = 1024;  // 8 s of riding per run
constexpr int WARM_UP = 128;

void riders(benchmark::State& state) {
  int count = (int)state.range(0);
  bool bunched = state.range(1) != 0;
  PhysicsHarness harness("@quarnridge");
  float gate_x, gate_z, heading, ax, az;
  if (!harness.loaded || !harness.start_line(&gate_x, &gate_z, &heading, &ax, &az)) {
    state.SkipWithError("the sample track did not load");
    return;
  }
  std::vector<BenchRider> field = bench_field(count, bunched, gate_x, gate_z, heading, ax, az, harness.terrain->world_size);
  for (int i = 0; i < count; i++) {
    const BenchRider& b = field[i];
    Rider* r = harness.add_rider(i, b.bike, b.x, b.z, b.heading);
    rider_set_auto_shift(r, 1);
    rider_set_clutch(r, 1);
    rider_set_throttle(r, b.throttle);
    rider_set_steer(r, b.steer);
  }
  harness.run(WARM_UP);
  harness.timed = true;
  harness.timing = {0, 0};
  int ticks = 0;
  for (auto _ : state) {
    harness.step();
    ticks++;
  }
  double per = 1e6 / ((double)ticks * count);
  state.counters["own_us_per_rider_tick"] = harness.timing.own_seconds * per;
  state.counters["world_us_per_rider_tick"] = harness.timing.world_seconds * per;
  double wall = harness.timing.own_seconds + harness.timing.world_seconds;
  state.counters["sim_s_per_wall_s"] = (ticks / 128.0) / wall;
  state.counters["world_step_failures"] = harness.world_step_failures;
}

BENCHMARK(riders)
    ->ArgNames({"riders", "bunched"})
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({40, 0})
    ->Args({160, 0})
    ->Args({10, 1})
    ->Args({40, 1})
    ->Args({160, 1})
    ->Iterations(TICKS)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
