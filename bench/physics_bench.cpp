// The cost of the physics per rider and tick, split into the game's own work
// (contacts, roost, ruts, the riders' steps) and ODE's world step, for 1, 10,
// 40 and 160 riders on the sample track with fixed inputs: spread out over
// the ground, and bunched at the start line so that neighbours touch.
// Reports the simulated seconds per wall-clock second of each. Then the
// wheel's ground contact alone, for a wheel upright on the ground, leaned
// 45 degrees on it, and leaned 60 degrees and sunk under it.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/game_hooks.h"
#include "bench/bench_field.h"
#include "physics/rider.h"
#include "physics/setters.h"
#include "physics/wheel_ground.h"
#include "support/physics_harness.h"
#include "terrain/terrain.h"

namespace {

constexpr int TICKS = 1024;  // 8 s of riding per run
constexpr int WARM_UP = 128;

// The sample track's start line, where every benchmark here rides.
struct StartLine {
  float x, z, heading, ax, az;
};

// False, with the benchmark skipped, when the sample track did not load.
bool start_line_found(benchmark::State& state, PhysicsHarness& harness, StartLine* line) {
  if (harness.loaded && harness.start_line(&line->x, &line->z, &line->heading, &line->ax, &line->az)) return true;
  state.SkipWithError("the sample track did not load");
  return false;
}

void riders(benchmark::State& state) {
  int count = (int)state.range(0);
  bool bunched = state.range(1) != 0;
  game_hooks_install();
  PhysicsHarness harness("@quarnridge");
  StartLine line;
  if (!start_line_found(state, harness, &line)) return;
  const float gate_x = line.x, gate_z = line.z, heading = line.heading;
  std::vector<BenchRider> field = bench_field(count, bunched, gate_x, gate_z, heading, line.ax, line.az, harness.terrain->world_size);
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

// The front wheel's deepest ground contact at 64 points along the start
// straight, the wheel leaned about the travel direction and sunk into the
// ground by sink ft.
void wheel_contact(benchmark::State& state) {
  static const float LEAN[] = {0, 45, 60}, SINK[] = {0.05f, 0.05f, 1.6f};
  int pose = (int)state.range(0);
  game_hooks_install();
  PhysicsHarness harness("@quarnridge");
  StartLine line;
  if (!start_line_found(state, harness, &line)) return;
  const float gate_x = line.x, gate_z = line.z, heading = line.heading;
  Rider* rider = harness.add_rider(0, "crf450(2013)", gate_x, gate_z, heading);
  WheelContact* wheel = &rider->wheel[0];
  float forward[3] = {-std::sin(heading), 0, -std::cos(heading)};
  dMatrix3 lean, rotation;
  dRFromAxisAndAngle(lean, forward[0], forward[1], forward[2], LEAN[pose] * (float)M_PI / 180);
  dMultiply0_333(rotation, lean, dBodyGetRotation(wheel->body));
  float places[64][3];
  for (int k = 0; k < 64; k++) {
    float x = gate_x + forward[0] * (float)k, z = gate_z + forward[2] * (float)k;
    float lowest = wheel->major_radius * std::cos(LEAN[pose] * (float)M_PI / 180) + wheel->minor_radius;
    places[k][0] = x;
    places[k][1] = terrain_height(harness.terrain, x, z) + lowest - SINK[pose];
    places[k][2] = z;
  }
  dBodySetRotation(wheel->body, rotation);
  int k = 0, touched = 0;
  for (auto _ : state) {
    dBodySetPosition(wheel->body, places[k][0], places[k][1], places[k][2]);
    float point[3], normal[3], depth;
    touched += wheel_terrain_depth(harness.terrain, wheel, point, normal, &depth);
    k = (k + 1) & 63;
  }
  state.counters["touched_share"] = (double)touched / (double)state.iterations();
}

BENCHMARK(wheel_contact)->ArgName("upright_leaned_sunk")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
