// The race clock and the slot table: the part of the race record that the
// lower subsystems read. One race at a time.
#pragma once

struct Rider;

enum { RACE_SLOTS = 160 };

enum RiderKind { RIDER_LOCAL = 0, RIDER_REPLAYED = 1, RIDER_ROBOT = 2 };

// What race_restart puts in a slot (the line-up, one code per slot).
enum LineupCode {
  LINEUP_EMPTY = 0,       // the next demo rider, or nobody
  LINEUP_HUMAN = 1,       // the local rider
  LINEUP_ROBOT = 2,
  LINEUP_ROBOT_125 = 3,   // a robot on a "125" bike
  LINEUP_ROBOT_250 = 4,   // a robot on a "250" bike
  LINEUP_REMOTE = 5,      // a rider of the race server
  LINEUP_ROSTER = 1000,   // + n: the roster robot numbered n
};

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
  int time_trial;  // the race was started without a line-up
};

extern RaceState race_state;
