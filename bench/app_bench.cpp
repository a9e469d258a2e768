// The frame loop's own cost, with every neighbour's hook empty and a fake
// clock: one frame pass at 1/60 s (two or three sub-steps, the twelve
// controls, 160 empty slots); the sub-step's work for a local rider with
// every control bound to an axis, beside that rider's physics step; and
// track and demo discovery over 1,000 track folders and 1,000 demos.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "app/discovery.h"
#include "app/frame.h"
#include "app/frame_timing.h"
#include "app/loop_hooks.h"
#include "app/main_loop.h"
#include "app/substep.h"
#include "core/app_state.h"
#include "core/race_state.h"
#include "files/index.h"
#include "platform/window.h"
#include "race/track.h"
#include "support/app_fixture.h"
#include "support/physics_harness.h"
#include "support/temp_home.h"
#include "ui/bindings.h"

namespace {

int64_t fake_now_us = 1000000;
ZentFrame fake_frame = {1024, 768, nullptr, 0};

int fake_time_now(int* seconds, int* microseconds) {
  *seconds = static_cast<int>(fake_now_us / 1000000);
  *microseconds = static_cast<int>(fake_now_us % 1000000);
  return 1;
}
void fake_sleep(int seconds, int microseconds) { fake_now_us += int64_t{seconds} * 1000000 + microseconds + 1; }
int no_event(ZentWindow*, ZentEventCode*, int*) { return 0; }
int no_event_until(ZentWindow*, ZentEventCode*, int*, int, int) { return 0; }
int no_close(ZentWindow*) { return 0; }
int axis_half(ZentAxis*) { return 16384; }
int axis_half_until(ZentAxis*, int, int) { return 16384; }
void axis_close(ZentAxis*) {}
ZentFrame* frame_begin(ZentWindow*) { return &fake_frame; }
int frame_end(ZentWindow*) { return 1; }
int audio_update(ZentAudio*) { return 1; }

void fake_platform() {
  app_records_reset();
  loop_platform = {
      .time_now = fake_time_now,
      .sleep = fake_sleep,
      .next_event = no_event,
      .next_event_until = no_event_until,
      .close_pending = no_close,
      .axis_read = axis_half,
      .axis_read_until = axis_half_until,
      .axis_close = axis_close,
      .frame_begin = frame_begin,
      .frame_end = frame_end,
      .audio_update = audio_update,
  };
  loop_controls_reset();
  for (int i = 0; i < BINDING_COUNT; i++) key_bindings[i].key_code = 0x1001 + i;
  frame_timing_start();
}

void FramePass(benchmark::State& state) {
  fake_platform();
  track.folder_name = "bench";
  app_state.watched_slot = 0;  // empty: the trackside view
  int64_t frames = 0;
  for (auto _ : state) {
    fake_now_us += 16667;
    frame_pass();
    frames++;
  }
  state.counters["sub_steps_per_frame"] = frame_timing.step_clock * 128 / static_cast<double>(frames);
  track.folder_name = nullptr;
  app_records_reset();
}
BENCHMARK(FramePass);

// One sub-step of a local rider whose twelve controls all read axes.
void SubStepOwnWork(benchmark::State& state) {
  PhysicsHarness harness;
  Rider* rider = harness.add_rider(0, "crf450(2013)", 64, 64);
  fake_platform();
  track.folder_name = "bench";
  race_state.riders[0] = rider;
  race_state.kinds[0] = RIDER_LOCAL;
  for (int i = 0; i < BINDING_COUNT; i++) key_bindings[i].axis = reinterpret_cast<ZentAxis*>(&key_bindings[i]);
  watched_rider_refresh();
  for (auto _ : state) {
    frame_timing.step_target += TICK_SECONDS;
    substeps_run();
  }
  for (int i = 0; i < BINDING_COUNT; i++) key_bindings[i].axis = nullptr;
  race_state.riders[0] = nullptr;
  track.folder_name = nullptr;
  app_records_reset();
}
BENCHMARK(SubStepOwnWork);

// The same rider's tick of physics, for comparison.
void RiderPhysicsTick(benchmark::State& state) {
  PhysicsHarness harness;
  Rider* rider = harness.add_rider(0, "crf450(2013)", 64, 64);
  (void)rider;
  harness.run(128);
  for (auto _ : state) harness.step();
}
BENCHMARK(RiderPhysicsTick);

void Discovery(benchmark::State& state) {
  TempHome home(false);
  for (int i = 0; i < 1000; i++) {
    std::string folder = "track" + std::to_string(i) + "/";
    home.write(folder + "terrain.hf", "1 2 0 1\n");
    home.write(folder + "desc", "Track number " + std::to_string((i * 7919) % 1000) + "\n");
    home.write("demos/race" + std::to_string(i) + ".vldemo", "VL06");
  }
  file_index_build();
  for (auto _ : state) {
    const char* const* names = file_index_names();
    tracks_discover(names);
    demos_discover(names);
  }
  state.counters["tracks"] = track_list.count;
  state.counters["demos"] = demo_list.count;
  discovery_reset();
}
BENCHMARK(Discovery)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
