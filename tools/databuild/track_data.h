// The sample track "quarnridge": its course made into the track folder's
// files (long name, light, height field, shading, shadows, tiles and their
// textures, tile map, decals), packed into the archive "quarnridge.saf".
#pragma once

#include <string>

#include "tools/databuild/build.h"
#include "tools/databuild/track_course.h"

// The grid of the sample track: n = 9 (1025 samples a side) every 2 ft, a
// world 2048 ft across.
enum { TRACK_N = 9 };
constexpr float TRACK_SPACING = 2.0f;

int track_step(DataBuild* build);

// What the course is, one fact a line, for developers and the tests.
std::string track_course_facts(const Course* course);
