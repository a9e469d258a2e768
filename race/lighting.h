// The light of the current track: where the sun is, its colour and the
// ambient light, the sky box and the environment map, the fog and the lens
// flares. The ground is shaded from it, the models are lit by it. All of it
// comes from the track's "lighting" file:
//
//   key value        one a line; blanks and tabs lead, empty lines are skipped
//   sun_vector, sun_color, ambient, global_ambient    [ r g b ]
//   sky_n, sky_e, sky_s, sky_w, sky_u, sky_env        texture name
//   flare_element    [ a b ] [ r g b ] size texture   (to the flare being built)
//   flare_point      [ x y z ]   ends the flare: a world point
//   flare_vector     [ x y z ]   ends the flare: a direction
//   fog              [ r g b ] density
//   dynamic_lighting integer; near_plane, far_plane   number
#pragma once

#include <cstdint>

#include "platform/log.h"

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

extern TrackSky track_sky;

// Reads the lighting file of a track (a data name): the defaults first, then
// the file's keys; an unknown key ends the reading. With a file, the planes
// are clamped, the sun vector made unit length, missing sky faces get the
// game's own sky and the fog is set. Without one the defaults stay as they
// are, the sun vector (1, 1, 1) included, and no texture or fog is touched.
void lighting_read(const char* name);
// The reading and the steps after it, from an open file, over the values
// already in place.
struct Stream;
void lighting_read_stream(Stream* stream);

// Frees the flare list.
void lighting_free();
