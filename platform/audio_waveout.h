// The waveOut driver: an audio thread renders the software mixer's output in
// fragments of 1/64 s and queues them on an 8-bit output device, keeping the
// "sound-mixahead" milliseconds queued ahead of playback. Every sound
// operation takes the audio lock so that it never meets a render half-way.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/audio.h"
#include "platform/mixer.h"
#include "platform/mutex.h"

struct SDL_Thread;

const int ZENT_WAVEOUT_FRAGMENTS = 64;

// One queued fragment of the output device.
struct ZentWaveFragment {
  unsigned char* data;
  int bytes;
  bool done;     // played, or discarded by a reset
  uint64_t end;  // the device's byte count when it is played
};

// The driver's record; one per process.
struct ZentWaveout {
  uint32_t device;  // 0: closed
  std::atomic<int> fragments_sent;
  int mixahead;  // fragments kept queued, 1..32
  std::atomic<bool> stop;
  unsigned char* block;  // the fragments back to back
  ZentWaveFragment fragments[ZENT_WAVEOUT_FRAGMENTS];
  uint64_t bytes_queued;
  bool thread_started;
  SDL_Thread* thread;
  ZentMutex* lock;
  ZentMixerOutput output;
};

extern const ZentAudioDriver zent_waveout_driver;
