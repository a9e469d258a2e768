// The sample track "quarnridge": its course made into the track folder's
// files (long name, light, height field, shading, shadows, tiles and their
// textures, tile map, decals, the race's gates, objects, cameras and map),
// packed into the archive "quarnridge.saf"; and the tests' small track.
#pragma once

#include <string>

#include "tools/databuild/build.h"
#include "tools/databuild/track_course.h"

// The grid of the sample track: n = 9 (1025 samples a side) every 2 ft, a
// world 2048 ft across.
enum { TRACK_N = 9 };
constexpr float TRACK_SPACING = 2.0f;

// The small level track of the tests, "flatloop": n = 6 (a world 256 ft
// across), packed apart from the game's data. Its archive is no ".saf", so
// the game never finds it in its own folder; tests copy it into their home
// folder as "flatloop.saf".
enum { TEST_TRACK_N = 6 };
constexpr const char* TEST_TRACK_ARCHIVE = "testdata/flatloop.testsaf";

int track_step(DataBuild* build);

// What the course is, one fact a line, for developers and the tests.
std::string track_course_facts(const Course* course);
// The lap time of each skill's shipped lines along their main variant:
// "lap_time novice <seconds>" and so on; empty when the lines cannot be
// laid out.
std::string track_lap_facts(Course* course, int n);
// The course for the tests' checks: "start", "finish", "runup" and
// "feature <kind> <start> <length>" lines, then one "<s> <x> <z> <tx> <tz>
// <width> <leg>" line per foot of the centre line.
std::string track_course_centreline(const Course* course);
