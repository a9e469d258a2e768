// The default engine sounds: one ".braap" profile per engine class, and for
// the bigger classes a "SOUNDTABLE" of recordings with its sample files. The
// recordings are made here from a model of a single-cylinder engine's
// firing (the combustion pulse, the ring of the exhaust, the roughness of
// the charge, the valve train), cycle by cycle with a deterministic spread,
// so every sample is our own and the same on every build. They go into the
// archive "sound.saf".
#pragma once

#include <string>
#include <vector>

#include "tools/databuild/build.h"

extern const char SOUND_ARCHIVE[];

// One engine as the recordings model it.
struct EngineVoiceModel {
  const char* word;  // the file names: "@sounds/<word>.table", "@sounds/<word>/r<row>c<column>.raw"
  int two_stroke;    // one firing per revolution, else one per two
  float pulse_ms;    // rise time of the combustion pulse
  float body_hz;     // the exhaust's main ring
  float body_ms;     // its decay time
  float bark_hz;     // a higher ring
  float bark;        // its share
  float rough;       // share of the charge's broadband roughness
  float tick;        // share of the valve train's tick (four-strokes)
  std::vector<float> rpm_keys;
  std::vector<float> load_keys;
  unsigned seed;
};

enum { ENGINE_RECORDING_RATE = 22050, ENGINE_RECORDING_CYCLES = 8 };

// The samples of one recording: cycles firing cycles at the engine speed and
// load, in -1..1 before the table's common scaling.
std::vector<float> engine_recording(const EngineVoiceModel& model, float rpm, float load, int cycles, unsigned seed);
// Signed 16-bit little-endian bytes of samples scaled by gain, clamped.
std::string engine_recording_bytes(const std::vector<float>& samples, float gain);

int engine_sounds_step(DataBuild* build);
