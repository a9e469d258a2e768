// The loaded track as far as the lower subsystems see it: its billboards
// (the first 2000 carry the roost particles), its statues, its timing gates
// and the lap layout built from them.
#pragma once

#include "platform/log.h"

struct Shape;
struct Model;

enum { TIMING_GATES_MAX = 256, LAP_ENTRIES_MAX = 512 };

// A lap entry of this value or more is the gate entry - 100000 and no
// racing-line segment boundary.
enum { LAP_ENTRY_NO_SEGMENT = 100000 };

struct TimingGate {
  float x, y, z;
  float dx, dy, dz;
  float radius;
  int incident;
};

struct LapLayout {
  int first_count;   // gates of the first lap
  int normal_count;  // gates of every later lap
  int entries[LAP_ENTRIES_MAX];
  int first_segments;
  int normal_segments;
};

struct Billboard {
  float x, y, z;
  float width_factor;
  float y_offset;
  float height;
  int sort_key;
  unsigned texture;  // 0: not drawn
  unsigned char tint[4];
};

struct Statue {
  Model* model;
  Shape* shape;
  unsigned texture, normal_map, specular_map;
  float x, y, z;
  float y_offset;
  float angle;
  float orientation[3][3];
  float facing_distance;  // not 0: drawn turned toward the camera
  int last_contact_tick;
};

struct Track {
  const char* folder_name;  // null while no track is loaded
  ZentVector billboards;    // Billboard
  ZentVector statues;       // Statue
  int timing_gate_count;    // 0: the track has no timing
  TimingGate timing_gates[TIMING_GATES_MAX];
  LapLayout lap_layout;
};

extern Track track;

// Racing-line segment boundaries among the first c gates passed; periodic
// after the first lap.
int segments_passed(int c);
