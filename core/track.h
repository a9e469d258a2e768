// The record of the loaded track: the ground, the start gates, the timing
// gates with the lap layout, the billboards (the first 2000 carry the roost
// particles), the statues (the start-gate statues first), the flaggers, the
// statue grid, the trackside cameras and the map. One track at a time;
// race/track.h loads and frees it, and its light, sky, fog and flares are
// in core/lighting.h.
#pragma once

#include <cstdint>

#include "platform/vector.h"

struct Shape;
struct Model;
struct Terrain;

enum {
  TIMING_GATES_MAX = 256,
  LAP_LIST_MAX = 256,
  LAP_ENTRIES_MAX = 2 * LAP_LIST_MAX,
  START_GATES_MAX = 160,
  PARTICLE_BILLBOARDS = 2000,
  STATUE_GRID_SIDE = 8,
  STATUE_GRID_CELLS = STATUE_GRID_SIDE * STATUE_GRID_SIDE,
  TRACK_DIGEST_SIZE = 20,
};

// A lap entry of this value or more is the gate entry - 100000 and no
// racing-line segment boundary.
enum { LAP_ENTRY_NO_SEGMENT = 100000 };

// A checkpoint: a rider has crossed it when its front wheel is within the
// radius horizontally and on the positive side of the horizontal direction.
struct TimingGate {
  float x, y, z;
  float dx, dy, dz;
  float radius;
  int incident;  // written by the world drawing each frame for the waving flaggers
};

struct LapLayout {
  int first_count;   // n, gates of the first lap
  int normal_count;  // m, gates of every later lap
  // n entries of the first lap, then m of a normal lap: a checkpoint index,
  // plus LAP_ENTRY_NO_SEGMENT when the gate is no segment boundary.
  int entries[LAP_ENTRIES_MAX];
  int first_segments;   // first-lap entries below LAP_ENTRY_NO_SEGMENT
  int normal_segments;  // the same for a normal lap
};

// Where riders line up: the rows run behind the start position, away from
// the gate statue, which stands 3 ft ahead of it.
struct StartGate {
  float x, y, z;  // y: height above the ground
  float angle;    // the riders' heading, within [-pi, pi]
  int statue;     // index of its gate statue
  float swing;    // 1 up, 0 down
};

// A camera-facing sprite standing on its bottom centre.
struct Billboard {
  float x, y, z;
  float width_factor;  // width = width factor x height
  float y_offset;      // of the bottom above the ground
  float height;
  int sort_key;      // written by the billboard drawing every frame
  unsigned texture;  // 0: not drawn
  unsigned char tint[4];
  const char* texture_name;  // interned, as the file gave it (tint cut off); null for none
};

// A placed model with its collision shape.
struct Statue {
  Model* model;
  Shape* shape;  // a private copy, freed by track_free
  unsigned texture, normal_map, specular_map;
  float x, y, z;
  float y_offset;
  float angle;  // yaw; 3.25 or more: no rotation at all
  float orientation[3][3];
  float facing_distance;  // not 0: drawn turned toward the camera beyond it
  int last_contact_tick;
  int last_push_tick;  // touched by a driving rider: a start gate stays up
  // The names as the file gave them, interned; null for none.
  const char* model_name;
  const char* texture_name;
  const char* shape_name;
};

enum { START_FLAGGER_TEXTURES = 5, FINISH_FLAGGER_TEXTURES = 4, FLAGGER_GATES = 4 };

struct StartFlagger {
  int billboard;  // -1 when the track has none
  unsigned textures[START_FLAGGER_TEXTURES];
  float a[3], b[3];    // walks from A to B
  float walk_seconds;  // 1 unless the file says otherwise
};

struct FinishFlagger {
  int billboard;  // -1 when the track has none
  unsigned textures[FINISH_FLAGGER_TEXTURES];  // normal, halfway, last lap, chequered
};

// A corner flagger waving while a rider with an incident has one of its
// gates ahead.
struct Flagger {
  int billboard;
  unsigned resting, waving;
  int gates[FLAGGER_GATES];  // checkpoint indices, -1 for none
};

struct Track {
  const char* folder_name;   // null while no track is loaded
  const char* display_name;  // the discovered long name, else the folder name
  Terrain* terrain;          // the one ground, filled by terrain_load
  uint8_t digest[TRACK_DIGEST_SIZE];

  int timing_gate_count;  // 0: the track has no timing
  TimingGate timing_gates[TIMING_GATES_MAX];
  LapLayout lap_layout;
  int start_gate_count;
  StartGate start_gates[START_GATES_MAX];

  ZentVector billboards;   // Billboard
  ZentVector sort_buffer;  // int32: two entries per billboard
  int first_file_billboard;
  ZentVector statues;  // Statue
  int first_file_statue;
  StartFlagger start_flagger;
  FinishFlagger finish_flagger;
  ZentVector flaggers;  // Flagger

  // Cell r * 8 + c (rows along z, columns along x): increasing statue indices.
  ZentVector statue_grid[STATUE_GRID_CELLS];

  // The trackside cameras live for the whole run: cameras_read empties and
  // refills them, track_free leaves them.
  ZentVector cameras;  // TrackCamera (race/track_cameras.h)
  int camera_for_gate[TIMING_GATES_MAX];  // -1: none

  unsigned map_texture;  // "map.png", 0 when absent
};

inline Track track;
