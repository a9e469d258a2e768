// The camera of the frame being drawn, stored by the world drawing: the
// engine sounds are heard from it and the model levels of detail are
// measured from it. The sounds are rendered after the frame, so they hear
// the frame drawn last. The camera views set its velocity, for the Doppler
// shift.
#pragma once

struct SoundListener {
  float position[3];  // world x, y, z in feet
  float rotation[9];  // row-major 3 x 3; columns: the camera's right, up and backward axes
  float velocity[3];  // ft/s: the carrying body's on the bike, 0 from the trackside cameras
};

extern SoundListener sound_listener;
