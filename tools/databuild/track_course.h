// The course of a sample track: one closed centre line through a list of
// legs, each with its width, the bank of its turn and the feature built on
// it (start straight, tabletop, double, rhythm section, whoops). Everything
// the builder makes of a track comes from this one description: the ground
// and its tiles now, and the timing gates, start gate, racing lines and
// trackside objects later.
//
// Positions are world feet (x, z); s is the distance along the centre line
// from the first leg point, the direction of travel.
#pragma once

#include <string>
#include <vector>

enum CourseFeatureKind {
  COURSE_PLAIN,
  COURSE_START,     // flat, level and wide: the start straight
  COURSE_TABLETOP,  // take-off face, flat top, landing
  COURSE_DOUBLE,    // take-off, a gap at ground level, landing
  COURSE_RHYTHM,    // a row of rollers
  COURSE_WHOOPS,    // many small bumps close together
};

// One leg ends at its point; the feature sits in the middle of the leg that
// leads to the point. bank is the turn's bank at the point in degrees:
// positive a berm (outside raised), negative off-camber (outside lower).
struct CourseLeg {
  float x, z;
  float width;
  float bank;
  int feature;
};

// The centre line every foot.
struct CourseSample {
  float s;
  float x, z;
  float tx, tz;       // unit direction of travel
  float width;
  float cross_slope;  // signed rise per foot toward +normal (-tz, tx); from the bank
  float berm;         // > 0: quadratic rise toward the outside of the turn
  float profile;      // height of the features above the bed
  float bed;          // height of the track bed (set by the ground builder)
  int leg;
  int feature;
};

struct CourseFeature {
  int kind;
  float start;   // s of the first foot
  float length;
};

struct Course {
  std::string folder;     // track folder name
  std::string long_name;  // first line of "desc"
  std::string description;  // the rest of "desc"
  std::vector<CourseLeg> legs;
  std::vector<CourseSample> samples;
  std::vector<CourseFeature> features;
  float lap_length;
  float start_s;      // where the start gate stands
  float start_width;  // room across the start straight
  float shoulder;     // feet beyond the track edge over which the ground returns to the hills
  int flat;           // a level ground at height 0, no hills, no features
  // The race: the start gates across the start straight at start_s, the
  // finish line on a straight with the run-up checkpoint before it, an
  // optional holeshot checkpoint counted on the first lap only, and the
  // places of the other checkpoints (none: one on every leg and one where
  // each rhythm section or row of whoops ends, chosen here).
  int start_gates;
  float finish_s;
  float runup_s;
  float holeshot_s;  // below 0: none
  std::vector<float> checkpoint_s;
};

// The course of "quarnridge", centred in a world of world_size feet.
void course_quarnridge(Course* course, float world_size);

// "flatloop": a small level oval of a few hundred feet for the tests.
void course_flatloop(Course* course, float world_size);

// Builds the samples and features from the legs.
void course_build(Course* course);

// The centre-line sample nearest to s (wrapped around the lap).
const CourseSample* course_at(const Course* course, float s);

// The centre-line samples near each square cell of the world: every sample
// within reach of some point of the cell, to find the track near a point
// without looking at the whole lap.
struct CourseGrid {
  float cell;
  int side;
  std::vector<std::vector<int>> near;
};

void course_grid_build(const Course* course, float world_size, float cell, float reach, CourseGrid* grid);
// The samples near the cell holding (x, z); none outside the world.
const std::vector<int>& course_grid_near(const CourseGrid* grid, double x, double z);

// Height of the features at lateral offset l (toward +normal) of a sample:
// the profile plus the turn's bank across the track.
float course_cross_height(const CourseSample* sample, float lateral);
