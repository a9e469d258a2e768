// The racing lines a sample track ships with: "lines_novice",
// "lines_amateur" and "lines_expert", made from the same course as the
// ground and from the same layout as the track's timing gates, so that the
// robots have lines to ride out of the box.
//
// Each skill rides a few lateral variants of the lap (inside, middle and
// outside of the turns), straight over the middle of every jump. Speeds are
// what the ground's grip allows in each turn with the skill's margin, with
// braking before the turns and the bikes' acceleration out of them; every
// skill takes off at the speed each double needs. Segment 0 has a line from
// every first-row start position into the variants.
#pragma once

#include <string>
#include <vector>

#include "tools/databuild/track_course.h"

struct Terrain;

// What the lines need of the track's timing: the start positions of the
// riders' first row (the frame's x, z and the angle it faces), and the
// course distance of every segment's end boundary, first lap then normal
// lap. The last first-lap boundary and the last normal-lap boundary are the
// same place, the line the normal lap starts from.
struct LineTiming {
  struct Start {
    float x, z, angle;
  };
  std::vector<Start> starts;
  std::vector<float> first_ends;   // course s of the end of first-lap segment r
  std::vector<float> normal_ends;  // course s of the end of normal-lap segment k
};

// One skill's lines file of the course over the built ground (its heights,
// its tile map and the first friction value of each tile). The lap time of
// the skill's main variant goes to lap_seconds. An empty text after a
// message on standard error when a double cannot be cleared.
std::string track_lines_text(const Course* course, const Terrain* terrain, const LineTiming& timing, int skill,
                             float* lap_seconds);

// The height of the bike frame over the ground for the lines: the roster
// bikes' frame above their tyres' lowest points in the catalogue pose.
float track_lines_frame_height();
