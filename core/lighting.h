// The record of the current track's light: where the sun is, its colour and
// the ambient light, the sky box and the environment map, the fog and the
// lens flares. The ground is shaded from it, the models are lit by it;
// race/lighting.h reads it from the track's "lighting" file.
#pragma once

#include <cstdint>

#include "platform/vector.h"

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
inline constexpr Lighting LIGHTING_DEFAULTS = {
    {1, 1, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}, 0.25f, 5000.0f, 0,
};

// The lighting of the track being raced or edited.
inline Lighting track_lighting = LIGHTING_DEFAULTS;

enum { FLARE_ELEMENTS_MAX = 8 };

struct FlareElement {
  float offset[2];  // where along the line through the screen centre
  float colour[3];
  float size;
  unsigned texture;  // 0: none
};

// A bright source throwing glows across the screen.
struct Flare {
  float source[3];      // a world point (kind 0) or a direction (kind 1)
  float screen[2];      // written by the flare drawing every frame
  FlareElement elements[FLARE_ELEMENTS_MAX];
  int element_count;
  int kind;
  float visibility;  // written by the flare drawing every frame
};

enum { SKY_NORTH = 0, SKY_EAST = 1, SKY_SOUTH = 2, SKY_WEST = 3, SKY_UP = 4, SKY_FACES = 5 };

// What the lighting file gives beside the Lighting record.
struct TrackSky {
  unsigned faces[SKY_FACES];  // 0 on a track without a "lighting" file
  unsigned environment;
  float fog_colour[4];  // RGBA
  float fog_density;    // 0: no fog
  ZentVector flares;    // Flare; made by lighting_read, freed by track_free
};

inline TrackSky track_sky = {{}, 0, {1, 1, 1, 1}, 0, {nullptr, 0, 0, 0}};
