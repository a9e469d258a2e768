// The racing-line store: per segment of the lap a row of 45 recorded lines.
// Row r < F is segment r of the first lap, row F + k segment k of every
// later lap (F and N are the lap layout's segment counts). The timing-gate
// reader sizes the store and the line plan for the track; track_free frees
// them.
#pragma once

#include "robots/robot_state.h"

enum { LINE_SLOTS = 45, LINE_PLAN_CHOICES = 3 };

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
// LINE_PLAN_CHOICES line ids per segment; null with the store.
extern int* line_plan;
// The next line id to hand out.
extern int line_id_counter;
// The skill whose lines file is loaded, -1 for none.
extern int lines_loaded_skill;

// Every slot of the store empty: no samples, nothing tested.
void line_slot_empty(LineSlot* slot);

// The lines files of the track ("lines_novice", "lines_amateur",
// "lines_expert"). Stand-ins until the robots land: nothing is read or
// written and the robots start without lines.
void robot_lines_save(int skill);
void robot_lines_read(int skill);
void robot_lines_prune();
void robot_lines_plan();
