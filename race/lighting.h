// The light of the current track: where the sun is, its colour and the
// ambient light, the sky box and the environment map, the fog and the lens
// flares (the record is in core/lighting.h). The ground is shaded from it,
// the models are lit by it. All of it comes from the track's "lighting" file:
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

#include "core/lighting.h"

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
