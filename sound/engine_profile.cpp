/*
 * Builds the engine profiles that need no sound file and works out the exhaust filter's taps. The
 * first request fills one static block in turn with waveforms, the tables that point at them and
 * the profiles that point at the tables; later requests return the same block. The synthesizer
 * copies a profile and may then replace its taps through engine_pipe_taps.
 */
#include "sound/engine_profile.h"

#include <cmath>
#include <cstring>

const EnginePipe FOUR_STROKE_PIPE = {5.0f, 0.9182072f, -0.85f, 0, 15};
const EnginePipe TWO_STROKE_PIPE = {1.75f, 0.3f, -0.75f, 0, 15};

namespace {

const float PI = 3.14159265358979f;
// Must equal the synthesizer's ENGINE_RING, which recovers each delay by subtracting the offset
// from it.
const int RING_LENGTH = 32768;

EngineBuiltins builtins;
bool builtins_ready = false;

// x = i / 1023 in single precision, so the last sample lies at x = 1.
float wave_x(int i) { return static_cast<float>(i) / 1023.0f; }

// The factor 1 - 4x fades the opening burst to zero at x = 0.25, so it joins the rest of the wave
// without a step.
void waveforms_make(EngineBuiltins* b) {
  for (int i = 0; i < ENGINE_WAVE_SAMPLES; i++) {
    float x = wave_x(i);
    float e = 0.5f * (fabsf(sinf(3 * PI * x + 0.5246f)) - 0.5f);
    b->four_stroke[i] = x < 0.25f ? e + sinf(16 * PI * x) * (1 - 4 * x) : e;
    b->two_stroke[i] = x < 0.25f ? sinf(8 * PI * x) * (1 - 4 * x) : 0.0f;
    b->four_stroke_quarter[i] = b->four_stroke[i] * 0.25f;
    b->two_stroke_quarter[i] = b->two_stroke[i] * 0.25f;
  }
}

// One row, two columns: load 0 the quarter-amplitude wave, load 1 the full.
void table_make(SoundTable* table, SoundCell cells[2], const char* name, const float* quarter, const float* full) {
  const float* waves[2] = {quarter, full};
  for (int c = 0; c < 2; c++) {
    cells[c] = SoundCell{waves[c], ENGINE_WAVE_SAMPLES, 1, nullptr, 0, 0.0f, static_cast<float>(c)};
  }
  *table = SoundTable{nullptr, name, cells, 1, 2};
}

void profile_make(EngineProfile* p, const SoundTable* table, float cycles, float low, float high,
                  const EnginePipe& pipe) {
  memset(p, 0, sizeof *p);
  p->table = table;
  p->cycles_per_revolution = cycles;
  p->lowtorque = low;
  p->hightorque = high;
  p->minrpm = 1000;
  engine_pipe_apply(p, pipe);
  p->bias[0] = 0;
  p->bias_count = 1;
  // The synthesizer takes the cycle count modulo these list lengths, so each list needs at least
  // one entry; 0 and 1 leave the speed unchanged.
  p->scale[0] = 1;
  p->scale_count = 1;
}

int clamp_int(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

}  // namespace

const EngineBuiltins* engine_profiles_builtin() {
  if (builtins_ready) return &builtins;
  EngineBuiltins* b = &builtins;
  waveforms_make(b);
  table_make(&b->four_stroke_table, b->four_stroke_cells, "default_four_stroke", b->four_stroke_quarter,
             b->four_stroke);
  table_make(&b->two_stroke_table, b->two_stroke_cells, "default_two_stroke", b->two_stroke_quarter, b->two_stroke);
  profile_make(&b->four_stroke_profile, &b->four_stroke_table, 0.5f, -2.5f, 2.5f, FOUR_STROKE_PIPE);
  profile_make(&b->two_stroke_profile, &b->two_stroke_table, 1.0f, -3.5f, 3.5f, TWO_STROKE_PIPE);
  // Shares the two-stroke sound but reaches full load at torque 1.5, where the ordinary two-stroke
  // is at 5 / 7, about 0.71.
  profile_make(&b->class50_profile, &b->two_stroke_table, 1.0f, -3.5f, 1.5f, TWO_STROKE_PIPE);
  builtins_ready = true;
  return b;
}

const EngineProfile* engine_profile_for_class(const char* engine_class) {
  const EngineBuiltins* b = engine_profiles_builtin();
  if (engine_class && strcmp(engine_class, "50") == 0) return &b->class50_profile;
  // The length check keeps an empty class from reading before its first character. "250f" is a
  // four-stroke, "250" a two-stroke.
  size_t n = engine_class ? strlen(engine_class) : 0;
  if (n > 0 && engine_class[n - 1] == 'f') return &b->four_stroke_profile;
  return &b->two_stroke_profile;
}

void engine_pipe_taps(EngineProfile* profile, float length, float spread, float gain, int first, int last) {
  first = clamp_int(first, 0, ENGINE_PIPE_TAPS - 1);
  last = clamp_int(last, first, ENGINE_PIPE_TAPS - 1);
  int n = last - first + 1;
  int k = n - 1;
  float m = length < spread ? length : spread;
  for (int i = first; i <= last; i++) {
    float j = static_cast<float>(i - first);
    float tap_length = length;
    if (k > 0) {
      float q = j / static_cast<float>(k);
      // At the last tap j + q * q equals n, so exactly m is taken off. The four-stroke pipe runs
      // from 5 ft to about 4.08 ft.
      tap_length = length - m * (j + q * q) / static_cast<float>(n);
    }
    // The time for a pressure wave to run down the pipe and back. A long
    // pipe would reach past the ring, a negative or broken one before now.
    float samples = 2 * tap_length / SPEED_OF_SOUND * ENGINE_SOUND_RATE;
    // Zero also stands for a NaN, which fails both tests. For 5 ft the delay is 386 samples and
    // the offset 32382.
    int delay = 0;
    if (samples >= RING_LENGTH - 1) delay = RING_LENGTH - 1;
    else if (samples > 0) delay = static_cast<int>(samples);
    profile->tap_offsets[i] = RING_LENGTH - delay;
    profile->tap_gains[i] = gain / static_cast<float>(n);
  }
}

void engine_pipe_apply(EngineProfile* profile, const EnginePipe& pipe) {
  engine_pipe_taps(profile, pipe.length, pipe.spread, pipe.gain, pipe.first, pipe.last);
}
