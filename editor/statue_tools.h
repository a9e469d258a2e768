// The Statues mode of the editor: a click selects a statue by its centre
// (move) or by the tip of its arrow (turn); the held button moves or turns
// it; 'x' deletes the statue under the cursor, 'd' copies the selected one
// to the cursor, 'i' spreads the statues after the selected one evenly up
// to the last. The start-gate statues come first in the list: they can be
// selected, moved and turned but never deleted. While the ground is locked
// (a network race with the server's lineup) only selecting works.
//
// The tools work on the loaded track's statues and a StatueTool record that
// names the editor's own fields and carries the cursor, so that they run,
// and are tested, without the rest of the editor.
#pragma once

struct StatueTool {
  int* selected;   // the selected statue, -1 none
  int* drag_kind;  // 0 nothing, 1 move, 2 turn
  const char** status;
  float cursor_x, cursor_z;
  float scale;  // the symbol scale s; the pick radius is s / 2
};

// The tip of a statue's arrow: (x - 4s sin a, z - 4s cos a).
void statue_handle(int statue, float s, float out[2]);

void statue_pick(StatueTool* tool);
void statue_delete(StatueTool* tool);
void statue_duplicate(StatueTool* tool);
// "Bad match for interpolate!" when a statue after the selected one has
// another model or texture; then nothing moves.
void statues_interpolate(StatueTool* tool);
// The held left button: drag 1 moves the selected statue to the cursor,
// drag 2 turns it to face away from the cursor.
void statue_drag_step(StatueTool* tool);
