// The readback driver: the software mixer renders one stereo buffer into
// memory each time the game asks, so a recording of the game's sound follows
// simulated time. No device, no thread, no lock.
#pragma once

#include "platform/audio.h"
#include "platform/mixer.h"

// The driver's record: the mixer output over one block holding the left and
// right sums and the output bytes.
struct ZentReadback {
  ZentMixerOutput output;
  unsigned char* block;
};

extern const ZentAudioDriver zent_readback_driver;
