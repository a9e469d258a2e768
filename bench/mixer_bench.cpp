// The software mixer at work: 16 looping voices at assorted rates, volumes
// and pans rendered into one second of 44100 Hz stereo, in the 1/64 s
// fragments of the audio thread. The time of one iteration, in seconds, is
// the fraction of one core that the mixer takes in real time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/mixer.h"

namespace {

void mixer_second(benchmark::State& state) {
  const int rate = 44100, frames = rate / 64, renders = 64;
  std::vector<int32_t> left(frames), right(frames);
  std::vector<unsigned char> bytes(2 * frames);
  ZentMixerOutput out = {bytes.data(), left.data(), right.data(), static_cast<int>(state.range(0)), 1, rate, frames};
  std::vector<unsigned char> wave(32768);
  for (size_t k = 0; k < wave.size(); k++) wave[k] = static_cast<unsigned char>((k * 13) ^ (k >> 3));
  std::vector<ZentVoice*> voices;
  for (int i = 0; i < 16; i++) {
    ZentVoice* v = zent_mixer_sound_create(&out, 32768, wave.data(), 0);
    zent_mixer_sound_set_loop(v, 1);
    zent_mixer_sound_set_rate(v, 22050 + 3000 * i);  // every one resampled but one
    zent_mixer_sound_set_volume(v, 0x7FFF - 0x600 * i);
    zent_mixer_sound_set_pan(v, -0x7000 + 0xE00 * i);
    zent_mixer_sound_play(v);
    voices.push_back(v);
  }
  for (auto _ : state) {
    for (int r = 0; r < renders; r++) zent_mixer_render(&out);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["audio_seconds"] =
      benchmark::Counter(double(renders) * frames / rate, benchmark::Counter::kIsIterationInvariantRate);
  for (ZentVoice* v : voices) zent_mixer_sound_free(v);
}

}  // namespace

// The game's voice budget of 16 halves, and every one of the 32 halves audible.
BENCHMARK(mixer_second)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
