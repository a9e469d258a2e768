// Every rider's engine is heard through one looping platform sound of its own
// (32768 8-bit samples), which the game keeps filled with freshly synthesised
// samples 4410 (0.1 s) ahead of the play position, at 44100 Hz.
//
// Each firing cycle of the engine starts four voices, each playing one
// recorded cycle from a cell of the profile's sound table, blended by where
// the cycle's engine speed falls between two rows and the load between two
// columns; the sum is fed back through the 16 taps of the exhaust pipe and
// kept in a ring of floats indexed like the sound's samples.
//
// Once per frame, engine_sound_synth writes what the player consumed since
// the last call (at most 8820 samples) and places the sound against the
// SoundListener: volume by distance, pan by direction, playback rate by the
// Doppler effect. Main thread only.
#pragma once

#include <cstdint>

#include "core/race_state.h"
#include "sound/engine_profile.h"

struct Rider;
struct SoundListener;
struct ZentSound;

enum {
  ENGINE_RING = 32768,
  ENGINE_VOICES = 4,
  ENGINE_SOUND_LEAD = 4410,       // samples ahead of the play position
  ENGINE_SOUND_BLOCK_MAX = 8820,  // samples written by one call at most
  ENGINE_SOUND_START = 11025,     // where the writer starts after set-up
};

// One cycle player: a recorded cycle stretched or squeezed to last one firing
// cycle. phase and step are sample positions with 10 fraction bits.
struct EngineVoice {
  const float* samples;
  int sample_count;
  float weight;
  uint32_t phase;
  uint32_t step;
};

// The engine-sound state of one rider slot. The ring is held only while the
// slot has a rider, so that slots the lineup no longer uses cost no memory.
struct EngineSynth {
  ZentSound* stream;  // null without audio
  EngineProfile profile;
  float* ring;        // ENGINE_RING samples from set-up to engine_sound_free; null outside
  float cycle_hz;     // firing cycles per second, fixed at each cycle's start
  float gain;         // 1; the demo reader sets 0 while a replayed rider's records are missing
  float last_rpm;     // engine speed at the end of the previous call
  int32_t write_pos;  // next sample of the ring and the stream to write, 0..32767
  int32_t cycle_phase;  // in the current firing cycle, 2^24 = one cycle
  int32_t cycle_count;  // firing cycles since set-up, wrapping to 0
  EngineVoice voices[ENGINE_VOICES];
};

extern EngineSynth engine_synths[RACE_SLOTS];

// What one call reads of a rider.
struct EngineSoundSource {
  float rpm;
  float torque;
  float position[3];  // ft
  float velocity[3];  // ft/s
};

// The platform settings of a placed sound.
struct EnginePlacement {
  int rate;    // Hz, 100..1000000
  int volume;  // 0..32767
  int pan;     // -32767..32767
};

// Prepares a slot's synth for a new rider: a fresh stream when there is audio
// (the slot's old one freed first), a silent ring, the state reset, the
// profile of the rider's engine class, then the ".braap" derived from name
// (the bike look's texture name; null takes the rider's own) or the class
// default.
void engine_sound_setup(EngineSynth* synth, const Rider* rider, const char* name);
// The same from an engine class and a look name, without a rider.
void engine_sound_setup_class(EngineSynth* synth, const char* engine_class, const char* look_name);

// One frame's sound of a rider at the loudness 0..1 the frame loop chose.
// Nothing for a synth without a stream.
void engine_sound_synth(const Rider* rider, EngineSynth* synth, float volume);
// The same from values already read.
void engine_sound_render(EngineSynth* synth, const EngineSoundSource* source, const SoundListener* listener,
                         float volume);
// Synthesises n samples into the ring from write_pos on (no stream needed).
void engine_sound_generate(EngineSynth* synth, int n, float rpm, float torque);
// A ring sample as the stream's 8-bit sample: s x 127 + 127, rounded, in 0..255.
unsigned char engine_sound_byte(float s);
// The load 0..1 of an engine torque in the profile's torque range.
float engine_sound_load(const EngineProfile* profile, float torque);
// Rate, volume and pan of a source heard from the listener.
EnginePlacement engine_sound_place(const EngineSoundSource* source, const SoundListener* listener, float volume,
                                   float gain);

// Frees the slot's stream and ring (the race, when its rider goes).
void engine_sound_free(EngineSynth* synth);
// Frees every slot's stream and ring (shut-down).
void engine_sounds_free();
