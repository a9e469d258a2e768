// The race files of a sample track, made from its course: the start gates
// across the start straight, the checkpoints with the lap lists, the
// trackside objects (statues, billboards, flaggers), the cameras and the
// map. Each file is written exactly as the game's own writer
// would write it back, so a track saved from the editor is unchanged.
#pragma once

#include <string>
#include <vector>

#include "tools/databuild/art_image.h"
#include "tools/databuild/track_course.h"

struct Terrain;

struct PlannedGate {
  float x, z, angle;
};

struct PlannedCheckpoint {
  float s;  // along the course on the first pass
  float x, y, z;  // y: the ground of the centre line
  float dx, dz;
  float radius;
  int boundary;  // a racing-line segment begins here
};

// What the builder decided for a track's race, kept for the files and for
// the checks of its constraints.
struct RacePlan {
  std::vector<PlannedGate> start_gates;
  std::vector<PlannedCheckpoint> checkpoints;  // in the order of the file
  std::vector<int> first_lap, normal_lap;      // indices into checkpoints
  float finish_s, runup_s;
};

// Where the riders of a field of `riders` stand before the start, as the
// race places them: behind gate p mod G in row p / G.
std::vector<PlannedGate> race_plan_rows(const RacePlan& plan, int riders);

// Distance from (x, z) to the nearest track edge: negative on the track.
// Samples within `skip_s` of s_near (when >= 0) along the loop are left out.
float course_edge_distance(const Course* course, float x, float z, float s_near = -1, float skip_s = 0);

// Plans the start gates and checkpoints of a course. 0 with a message when
// a constraint cannot be met.
int race_plan_make(const Course* course, RacePlan* plan, std::string* error);

std::string timing_gates_text(const RacePlan& plan);

// What the shipped racing lines need of the plan: the first row's places
// and the course distance of every segment's end boundary, first lap then
// normal lap, counted along the lap from the start.
struct LineTiming;
LineTiming race_plan_line_timing(const Course* course, const RacePlan& plan);

// One generated file of a track: its name in the folder and its bytes.
struct TrackFile {
  std::string name;
  std::string bytes;
};

// The statues, billboards, flaggers and cameras of the
// track on the loaded ground, with the textures they name ("@<folder>/...").
int race_scenery_make(const Course* course, const RacePlan& plan, const Terrain* ground,
                      std::vector<TrackFile>* files, std::string* error);

// The 512 x 512 RGBA map: the whole world, x to the right, z downward.
ArtImage track_map_image(const Course* course, const Terrain* ground);
