// The Decals mode of the editor: one current decal and a selection of
// further decals that travel with it. A click picks the current decal by its
// centre (move) or its arrow's tip (turn), or places a copy of it on empty
// ground; a drag on empty ground paints copies at the "Spacing"; 'd' steps a
// copy forward; '{' and '}' draw the selection in toward the current decal
// or push it out; 'm' and 'M' select, 'x' and 'X' delete.
//
// The tools work on a DecalTool record that names the editor's own fields
// and carries the cursor and the panel's settings, so that they run, and
// are tested, without the rest of the editor. The array's order is the
// stacking order (index 0 at the bottom); a decal points along
// (-sin angle, -cos angle). A ground without decal storage takes no tool.
#pragma once

#include <vector>

#include "platform/vector.h"

struct Decal;
struct Terrain;

enum DecalOrientation {
  DECAL_ORIENT_COPY = 0,
  DECAL_ORIENT_RANDOM = 1,
  DECAL_ORIENT_FLOW = 2,
  DECAL_ORIENT_FLOW2 = 3,
  DECAL_ORIENT_UPHILL = 4,
};

// Where a new decal goes in the stacking order.
enum DecalLevel {
  DECAL_LEVEL_TOP = 0,
  DECAL_LEVEL_UNDER_CURRENT = 1,
  DECAL_LEVEL_OVER_CURRENT = 2,
  DECAL_LEVEL_BOTTOM = 3,
};

struct DecalTool {
  Terrain* terrain;
  int* current;           // the current decal; any index that names none means none
  ZentVector* selection;  // int: the decals that follow the current one
  int* drag_kind;         // 0 paint, 1 move, 2 turn
  float cursor_x, cursor_z;
  float scale;  // the symbol scale s; the pick radius is s / 2
  float spacing;
  int orientation;     // DecalOrientation
  int hide_different;  // only decals of the current one's kind are eligible
  int level;           // DecalLevel
};

// Same kind: the same colour texture and the same pixels.
int decals_same_kind(const Decal* a, const Decal* b);
// 1 when *tool->current names a decal.
int decal_current_valid(const DecalTool* tool);
// The tip of the decal's arrow: (x - 4s sin a, z - 4s cos a).
void decal_handle(const Decal* decal, float s, float out[2]);

// Left press: the first eligible decal whose centre, else whose handle, lies
// within the pick radius becomes current (drag 1 or 2; the selection empties
// when it was not current already); else drag 0 and a copy placed at the
// cursor.
void decal_pick(DecalTool* tool);
// A copy of the current decal, at the cursor (copy 0) or one length
// "Spacing" x size beyond the current one toward the cursor (copy 1), turned
// by "Orientation", inserted at the "Level"; each selected decal is copied
// too and the copies take the selection's place. The room for all of them
// is secured first: when the array cannot grow nothing is placed.
void decal_place(DecalTool* tool, int copy);
// Where a copy of decal n goes by "Level".
int decal_insert_index(const DecalTool* tool, int n);
// The selection follows the current decal's change from old to new, its
// offsets scaled by k; sizes stay.
void decals_transform(DecalTool* tool, const Decal* old_decal, const Decal* new_decal, float k);
// Eligible decals other than the current one whose centre or handle lies
// within max(radius, pick radius) are added to the selection; with toggle
// a hit already selected is taken out instead.
void decals_select(DecalTool* tool, int toggle, float radius);
// Deletes every eligible decal whose centre lies within radius (the pick
// radius for 0). When the current decal goes, the selection empties and the
// highest remaining decal of its kind becomes current.
void decals_delete(DecalTool* tool, float radius);

// The held left button: drag 1 moves the current decal to the cursor (from
// 0.001 ft off), drag 2 turns it toward the cursor (from 0.001 rad off), both
// taking the selection along; drag 0 paints a copy once the cursor is
// farther than "Spacing" x size from the current decal (under "Flow2" from
// the nearer of its centre and its front point).
void decal_drag_step(DecalTool* tool);
// '{' (k 0.9375) and '}' (k 1.0666667): the selection nearer or farther;
// nothing without a current decal.
void decals_scale_selection(DecalTool* tool, float k);

// The decals the top view shows: those within 100 ft of the cursor, found
// through the decal grid in index order; under "Hide different" only the
// current decal's kind (none without a current decal).
enum { DECAL_SHOWN_REACH = 100 };
void decal_candidates(DecalTool* tool, std::vector<int>* out);
