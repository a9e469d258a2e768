// The DirectSound-style driver, first choice of zent_audio_open: every sound
// is a buffer of its own on our buffer device (platform/sound_buffers.h),
// which mixes them itself. The driver keeps a copy of each sound's samples,
// turns the layer's linear volume and pan into attenuations in hundredths of
// a decibel, and streams by writing into the kept copy and the buffer.
#pragma once

#include "platform/audio.h"
#include "platform/mixer.h"
#include "platform/sound_buffers.h"

struct ZentDsound {
  ZentBufferDevice* device;
};

// The driver's sound.
struct ZentDsoundSound {
  ZentDsound* driver;
  ZentBuffer* buffer;
  ZentSampleBlock* kept;  // shared by duplicates
  int volume;             // 0..0x7FFF as given, not clamped
  int pan;                // -0x7FFF..0x7FFF
  bool loop;              // applies at the next play
};

extern const ZentAudioDriver zent_dsound_driver;

// A linear level 0..0x7FFF as an attenuation: -10000 (silent) .. 0.
int zent_dsound_millibels(int level);
