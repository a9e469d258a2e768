#include "robots/lines.h"

#include <cstdlib>
#include <cstring>

LineSlot* line_store = nullptr;
int* line_plan = nullptr;
int line_id_counter = 0;
int lines_loaded_skill = -1;

void line_slot_empty(LineSlot* slot) {
  free(slot->samples);
  memset(slot, 0, sizeof *slot);
  slot->last_picked = -1000000;
}

// Stand-ins: no lines files yet.
void robot_lines_save(int) {}
void robot_lines_read(int) {}
void robot_lines_prune() {}
void robot_lines_plan() {}
