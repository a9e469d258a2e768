// The race clock and the slot table: the part of the race record that the
// lower subsystems read. One race at a time.
#pragma once

struct Rider;

enum { RACE_SLOTS = 160 };

enum RiderKind { RIDER_LOCAL = 0, RIDER_REPLAYED = 1, RIDER_ROBOT = 2 };

struct ClassEntry {
  int slot;
  int gates_passed;
  int last_gate_tick;  // -1 when missing, 0 before the first gate
};

struct RaceState {
  int tick;              // 128 per second
  int drop_tick;         // when the start gates drop
  int laps_to_complete;  // 1000000 until fixed
  Rider* riders[RACE_SLOTS];
  int kinds[RACE_SLOTS];  // RiderKind
  ClassEntry class_table[RACE_SLOTS];
  int class_count;
};

extern RaceState race_state;
