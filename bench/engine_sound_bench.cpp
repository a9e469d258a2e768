// The engine sounds at work. engine_sound_synth of 1, 10, 40 and 160 riders
// for one frame at 60 frames per second (735 samples each), against the
// frame budget of 1/60 s; one rider's second of sound against one second;
// and the readback render of one physics tick (690 frames at 88320 Hz) with
// 40 engine streams playing, against the tick budget of 1/128 s. The
// riders' engines sweep their speed and load so that firing cycles start
// at every rate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/main_loop.h"
#include "gfx/listener.h"
#include "platform/audio.h"
#include "sound/engine_synth.h"

namespace {

EngineSoundSource source_of(int rider, int frame) {
  float sweep = 0.5f + 0.5f * std::sin(0.05f * static_cast<float>(frame) + static_cast<float>(rider));
  EngineSoundSource s = {1500 + 10000 * sweep, -4 + 28 * sweep, {static_cast<float>(rider * 7 % 300), 2, 40}, {30, 0, -5}};
  return s;
}

struct Streams {
  ZentAudio* audio;
  std::vector<EngineSynth*> synths;
  Streams(int riders, int rate, int frames) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ZENT_LOGFILE", "/dev/null", 0);
    audio = zent_audio_open_readback(nullptr, rate, frames);
    main_loop.audio = audio;
    const char* classes[] = {"450f", "250f", "250", "125", "50"};
    for (int i = 0; i < riders; i++) {
      EngineSynth* s = &engine_synths[i];
      engine_sound_setup_class(s, classes[i % 5], nullptr);
      synths.push_back(s);
    }
    sound_listener.rotation[0] = sound_listener.rotation[4] = sound_listener.rotation[8] = 1;
  }
  ~Streams() {
    engine_sounds_free();
    zent_audio_close(audio);
    main_loop.audio = nullptr;
  }
  void frame(int f) {
    for (size_t i = 0; i < synths.size(); i++) {
      EngineSoundSource s = source_of(static_cast<int>(i), f);
      engine_sound_render(synths[i], &s, &sound_listener, 1);
    }
  }
};

// One frame of every rider's sound. The player consumes 735 samples a
// frame: the readback renders 735 frames at 44100 Hz between frames.
void synth_frame(benchmark::State& state) {
  Streams streams(static_cast<int>(state.range(0)), 44100, 735);
  int f = 0;
  for (int warm = 0; warm < 8; warm++, f++) {
    streams.frame(f);
    zent_audio_render(streams.audio);
  }
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    streams.frame(f++);
    auto end = std::chrono::steady_clock::now();
    double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
    zent_audio_render(streams.audio);
  }
  // The manual time is the synthesis alone; rate counters would take the
  // process time, renders included.
  state.counters["frame_budget_share"] = total / static_cast<double>(state.iterations()) * 60;
}

// One rider's second of sound: 60 blocks of 735 samples.
void synth_second(benchmark::State& state) {
  auto synth = std::make_unique<EngineSynth>();
  engine_sound_setup_class(synth.get(), "450f", nullptr);
  int f = 0;
  for (auto _ : state) {
    for (int block = 0; block < 60; block++, f++) {
      EngineSoundSource s = source_of(0, f);
      engine_sound_generate(synth.get(), 735, s.rpm, s.torque);
    }
    benchmark::DoNotOptimize(synth->ring);
  }
  state.counters["times_real_time"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

// One tick of the audio recording with 40 engine streams.
void readback_tick(benchmark::State& state) {
  Streams streams(static_cast<int>(state.range(0)), 88320, 690);
  int f = 0;
  for (int warm = 0; warm < 8; warm++, f++) {
    streams.frame(f);
    for (int t = 0; t < 4; t++) zent_audio_render(streams.audio);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(zent_audio_render(streams.audio));
  }
  state.counters["tick_budget_share"] =
      benchmark::Counter(1.0 / 128, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(synth_frame)->Arg(1)->Arg(10)->Arg(40)->Arg(160)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(synth_second)->Unit(benchmark::kMicrosecond);
BENCHMARK(readback_tick)->Arg(40)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
