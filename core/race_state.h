// The race: its clock, its rules and its riders. One race at a time, in one
// static record that the race step advances and every other subsystem reads
// directly. race_restart sets every field.
#pragma once

#include <cstdint>

struct Rider;

enum { RACE_SLOTS = 160, ROSTER_SIZE = 80, TRACE_LENGTH = 1024 };

// Ticks of the race clock: 128 a second.
enum { TICKS_PER_SECOND = 128 };

enum RiderKind { RIDER_LOCAL = 0, RIDER_REPLAYED = 1, RIDER_ROBOT = 2 };

// What a slot asks of race_restart.
enum LineupCode {
  LINEUP_EMPTY = 0,       // the next rider of the demo being played, else nobody
  LINEUP_HUMAN = 1,       // the local rider; only the first such slot keeps it
  LINEUP_ROBOT = 2,       // the next robot of the shuffled roster
  LINEUP_ROBOT_125 = 3,   // a robot on a bike whose name holds "125"
  LINEUP_ROBOT_250 = 4,   // a robot on a bike whose name holds "250"
  LINEUP_REMOTE = 5,      // a rider of the race server
  LINEUP_ROSTER = 1000,   // + n: the roster robot numbered n, with n on its plate
};

// Which lines file the robots ride.
enum RobotSkill { SKILL_NOVICE = 0, SKILL_AMATEUR = 1, SKILL_EXPERT = 2 };

struct ClassEntry {
  int slot;
  int gates_passed;
  int last_gate_tick;  // -1 when missing, 0 before the first gate
};

struct RaceState {
  int32_t tick;          // 0 after a restart; 38400 (300 s) in a time trial
  int32_t starter_tick;  // 640: the start flagger and the robots count from it
  int32_t drop_tick;     // when the start gates drop
  int32_t duration_ticks;     // race time; 0 for a race of laps only
  int32_t laps;               // laps of a laps-only race, or laps after the race time
  int32_t halfway_lap;        // 1000000 while not fixed
  int32_t laps_to_complete;   // 1000000 while not fixed
  Rider* riders[RACE_SLOTS];  // null for an empty slot
  int32_t kinds[RACE_SLOTS];  // RiderKind
  ClassEntry class_table[RACE_SLOTS];  // running order, leader first
  int32_t class_count;
  ClassEntry final_table[RACE_SLOTS];  // final order with penalties
  int32_t results_final;
  int32_t time_trial;  // started without a lineup
  int32_t last_lap_ticks, best_lap_ticks;  // time trial; 0 for none
  int32_t false_start_ticks;  // on-line: ticks the local rider is still held
  float start_position[3];    // on-line: where the local rider's frame stood at the start
};

// As a restart leaves it, before the first race.
inline RaceState race_state = {0, 640, 0, 0, 0, 1000000, 1000000, {}, {}, {}, 0, {}, 0, 0, 0, 0, 0, {}};

// The watched rider's fork and shock, one sample a tick into six rings.
// The write index starts at TRACE_LENGTH, which clears the rings at the next
// sample.
struct SuspensionTrace {
  float fork_position[TRACE_LENGTH], fork_speed[TRACE_LENGTH], fork_damping[TRACE_LENGTH];
  float shock_position[TRACE_LENGTH], shock_speed[TRACE_LENGTH], shock_damping[TRACE_LENGTH];
  int index;
  int on;  // "togglegraph"
};

inline SuspensionTrace suspension_trace = {{}, {}, {}, {}, {}, {}, TRACE_LENGTH, 0};

// The robots of the roster in this race's shuffled order, and the position
// of the next one to take.
struct RosterOrder {
  int order[ROSTER_SIZE];
  int next;
};

inline RosterOrder roster_order;
