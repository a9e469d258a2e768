// The terrain brushes (Raise, Lower, Smooth, Smudge and the four gradient
// brushes), Snap, and the coarse-level samplers they read.
//
// Every brush measures from the editor's baseline, the heights of the last
// undo push: a sample only ever moves farther from its baseline height,
// so holding the button still does not add up until the next stroke. A
// stroke paints capsules from the previous application point to the cursor,
// with full strength inside the inner radius ("Focus") and a smooth falloff
// to the outer one ("Radius"). Snap flattens one cell of a coarser grid to
// the two planar triangles through its corners.
//
// Applications are paced: a brush acts on every 32nd physics step of a
// press (the first at once), Snap on every 16th. Only the touched box is
// reshaded, and kept for undo (editor/undo.h).
#pragma once

struct Terrain;

// The surface of a coarse level of the baseline: level L has cells of
// 2^(n - L) samples, split into two triangles by the ground's own diagonal
// parity; level n is the ground itself. At sample (j, i), and at world (x, z).
float terrain_level_sample(const Terrain* terrain, int level, int j, int i);
float terrain_level_height(const Terrain* terrain, int level, float x, float z);

// One application of the active brush (modes 0-3 and 5-8) at the cursor.
void editor_brush_apply();
// One application of Snap at the cursor.
void editor_snap_apply();
// The held left button of modes 0 to 8: the applications at their pace.
void brushes_step();

// For comparisons only: Smooth sums its whole disc for every sample instead
// of keeping running sums along a row. The result is the same mean.
extern int brush_smooth_whole_disc;
