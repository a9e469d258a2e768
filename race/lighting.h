// The light of the current track: where the sun is, its colour and the
// ambient light. The ground is shaded from it, the models are lit by it.
#pragma once

#include <cstdint>

struct Lighting {
  float sun_vector[3];  // toward the sun, unit length once the track's file is read
  float sun_color[3];
  float ambient[3];
  float global_ambient[3];
  float near_plane;
  float far_plane;
  int32_t dynamic_lighting;
};

// The defaults a track without a "lighting" file keeps.
extern const Lighting LIGHTING_DEFAULTS;

// The lighting of the track being raced or edited.
extern Lighting track_lighting;
