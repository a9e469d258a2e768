// What a bike's engine sounds like. An EngineProfile names a sound table of
// recorded engine cycles keyed by engine speed (rows, rpm ascending) and load
// (columns, ascending), how many firing cycles the engine makes per
// revolution, the torque range that maps to load 0..1, the lowest speed a
// cycle is played at, the 16 taps of the exhaust-pipe filter and two short
// lists that vary the speed from one firing cycle to the next.
//
// Three profiles are built in: the four-stroke, the two-stroke and the 50 cc
// class, over two synthetic waveforms of 1024 samples (one cycle), each at
// full and at a quarter of its amplitude (load columns 1 and 0). They are
// made once, by engine_profiles_builtin, and stay for the run.
#pragma once

#include <cstdint>

enum {
  ENGINE_PIPE_TAPS = 16,
  ENGINE_LIST_MAX = 100,  // entries of the bias and scale lists
  ENGINE_WAVE_SAMPLES = 1024,
};

// The speed of a pressure wave in the pipe and of the engine sound in the
// air, in ft/s.
constexpr float SPEED_OF_SOUND = 1140.63f;
constexpr int ENGINE_SOUND_RATE = 44100;

// One recording of a table: samples in -1..1 holding `cycles` firing cycles.
struct SoundCell {
  const float* samples;
  int sample_count;
  int cycles;      // at least 1
  int* remap;      // recorded cycle to play for each firing cycle, or null
  int remap_count;
  float row_key;     // rpm
  float column_key;  // load
};

struct SoundTable {
  SoundTable* next;  // the table cache's link
  const char* name;  // the file it was read from, or the built-in name
  SoundCell* cells;  // rows x columns, row by row
  int rows;
  int columns;
};

struct EngineProfile {
  const SoundTable* table;  // never null
  float cycles_per_revolution;  // 0.5 four-stroke, 1 two-stroke
  float lowtorque, hightorque;  // engine torque at load 0 and load 1
  float minrpm;
  int32_t tap_offsets[ENGINE_PIPE_TAPS];  // 32768 - the tap's delay in samples
  float tap_gains[ENGINE_PIPE_TAPS];
  float bias[ENGINE_LIST_MAX];   // added to the engine speed, cycle by cycle
  float scale[ENGINE_LIST_MAX];  // multiplies the biased speed, cycle by cycle
  int bias_count, scale_count;   // 1..100 once set up
};

// The pipe that a profile's taps model.
struct EnginePipe {
  float length;  // ft
  float spread;  // how much shorter the last tap's pipe is, at most length
  float gain;    // shared by the taps
  int first, last;
};

extern const EnginePipe FOUR_STROKE_PIPE;  // 5.0, 0.9182072, -0.85, taps 0..15
extern const EnginePipe TWO_STROKE_PIPE;   // 1.75, 0.3, -0.75, taps 0..15

struct EngineBuiltins {
  float four_stroke[ENGINE_WAVE_SAMPLES];
  float four_stroke_quarter[ENGINE_WAVE_SAMPLES];
  float two_stroke[ENGINE_WAVE_SAMPLES];
  float two_stroke_quarter[ENGINE_WAVE_SAMPLES];
  SoundCell four_stroke_cells[2];
  SoundCell two_stroke_cells[2];
  SoundTable four_stroke_table;  // "default_four_stroke"
  SoundTable two_stroke_table;   // "default_two_stroke"
  EngineProfile four_stroke_profile;
  EngineProfile two_stroke_profile;
  EngineProfile class50_profile;
};

// The built-in waveforms, tables and profiles, made on the first call.
const EngineBuiltins* engine_profiles_builtin();
// The built-in profile of an engine class: "50" the class-50 one, a class
// ending in "f" the four-stroke, any other (or none) the two-stroke.
const EngineProfile* engine_profile_for_class(const char* engine_class);

// Sets taps first..last (clamped into 0..15, last at least first) of a
// profile from a pipe of the length, spreading the taps' pipe lengths from
// length down to length - min(length, spread), each tap with gain / n; the
// other taps keep their values. Delays are kept within 0..32767 samples.
void engine_pipe_taps(EngineProfile* profile, float length, float spread, float gain, int first, int last);
void engine_pipe_apply(EngineProfile* profile, const EnginePipe& pipe);
