// The ground of a sample track, shaped from its course: rolling hills and
// banks all round, the track bed laid into them along the centre line with
// its jumps, berms and off-camber turns, and the shadows the sun casts.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/databuild/track_course.h"

struct Terrain;

// Heights of the grid of n levels and the given spacing, row-major,
// S = 2^(n+1) + 1 per side. Sets the bed heights of the course samples.
void track_ground_heights(Course* course, int n, float spacing, std::vector<float>* heights);

// The shadow file's values (255 fully lit) of a loaded ground under a sun
// toward sun (unit vector), softened at the edges of the shadows.
void track_ground_shadows(const Terrain* terrain, const float sun[3], std::vector<uint8_t>* values);

// Height of the hills before the track is laid in.
float track_ground_hills(float x, float z, float world_size);
