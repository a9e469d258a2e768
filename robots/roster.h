// The robot riders the game brings: a roster of 80 riders with their plate
// numbers, bikes and looks, and the five temperaments they drive with. Both
// tables are fixed data; the race restart shuffles its own order of the
// roster and creates robots from it, then gives each its personality by name.
#pragma once

struct Rider;

enum { ROBOT_ROSTER_SIZE = 80, PERSONALITY_COUNT = 5 };

// How a robot drives: the line-cost type it rides with while it does not
// lead by more than gap seconds (mode_near) and once it does (mode_far), and
// the range its reaction to the gate drop is drawn from.
struct Personality {
  const char* name;
  int mode_near;
  int mode_far;
  float gap;        // s
  float react_min;  // s
  float react_max;  // s
};

// Index 0 ("empty") is no robot; "vosk", "dowlen", "orsk", "tester" follow.
extern const Personality PERSONALITIES[PERSONALITY_COUNT];

// One roster rider. The looks are data names of textures, null for the
// bike's own.
struct RosterEntry {
  const char* number;
  const char* personality;
  const char* bike;
  const char* body_texture;
  const char* head_texture;
  const char* bike_texture;
  const char* wheels_texture;
};

extern const RosterEntry ROBOT_ROSTER[ROBOT_ROSTER_SIZE];

// Entry i of the roster, or null outside 0..79.
const RosterEntry* roster_entry(int i);
// The first entry with that plate number, or -1.
int roster_find_number(const char* number);

// The personality of index i (clamped to the table), the one robot_drive
// and the line choice read.
const Personality* personality_get(int i);

// The personality name the restart gives a robot of the entry: "tester"
// for every robot while robot practice ("--practice") is on.
const char* robot_personality_name(const RosterEntry* entry);

// Gives the rider the personality of that name (case-sensitive; "empty" is
// never matched). An unknown name logs a line and gives "vosk".
void robot_set_personality(Rider* rider, const char* name);
