// The racing-line store: per segment of the lap a row of 45 recorded lines.
// Row r < F is segment r of the first lap, row F + k segment k of every
// later lap (F and N are the lap layout's segment counts).
#pragma once

#include "robots/robot_state.h"

enum { LINE_SLOTS = 45 };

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
extern LineSlot* line_store;
