// The camera of the frame being drawn, stored by the world drawing: the
// engine sounds are heard from it and the model levels of detail are
// measured from it.
#pragma once

struct SoundListener {
  float position[3];  // world x, y, z in feet
};

extern SoundListener sound_listener;
