// The record of the racing-line store: per segment of the lap a row of 45
// recorded lines, which the robots ride, the line learning fills and the
// fallen-bike realignment reads. robots/lines.h makes, grades, reads and
// saves it.
#pragma once

#include "core/robot_state.h"

enum {
  LINE_SLOTS = 45,
  LINE_PLAN_CHOICES = 3,    // the plan's cost types 0, 1, 2
  LINE_NO_TIME = 1000000,   // the times and bests of an empty or untested line
  LINE_FAIL_PENALTY = 640,  // 5 s: what one failure adds to a line's score
  LINE_ROW_PRUNE_ABOVE = 43,
  LINE_MAX_SAMPLES = 1000000,
};

struct LineSlot {
  LineSample* samples;  // none when empty
  int count;
  int mid_ticks;  // ticks from the segment's start boundary to its end
  int end_ticks;  // ticks to the end of the following segment
  int tests;
  int best_mid;
  int best_end;
  int sum_mid;
  int sum_end;
  int fails;
  int last_picked;
  int id;
};

// (F + N) × LINE_SLOTS slots; null while the track has no timing gates.
inline LineSlot* line_store = nullptr;
// The planned line ids (the line-set search, robots/line_plan.h): entry
// [type][row] at type * (F + N) + row for cost types 0, 1, 2; 0 where the
// planned line has fewer than 5 tests or no chain exists. Made and freed
// with the store.
inline int* line_plan = nullptr;
// The store's first-lap rows F and normal-lap rows N, and F + N; all 0
// while there is none.
inline int line_store_first = 0;
inline int line_store_normal = 0;
inline int line_store_rows = 0;
// Ids given to lines read or learnt: every one takes ++line_id_counter.
// It is 0 at program start only, so no id is given twice while the game
// runs, across track loads too.
inline int line_id_counter = 0;
// The RobotSkill (0 novice, 1 amateur, 2 expert) whose lines file the last
// restart opened; -1 before the first restart with a track.
inline int lines_skill_loaded = -1;
