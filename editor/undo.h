// Undo: eight levels of the ground's heights, shading and normal map in the
// editor's ring (editor/editor_state.h). A level is pushed at the
// boundaries of strokes and tool changes, and only when the heights changed
// since the last one; an undo goes back one level and restores those bytes
// exactly. The tile map, gates, billboards, statues, decals and gradients
// are not covered.
//
// A level keeps only the box of samples its edit changed, as they were
// before, so that eight levels fit on every ground. The bytes held never
// exceed undo_budget: older levels give way to a new edit when the budget
// or the memory runs short. An edit that cannot be kept even then is
// applied all the same, says "Undo not kept: out of memory" when it is
// pushed, and leaves no level behind it to undo to. Ground changed by
// something else than the editor since the last push (a race's ruts) goes
// with the next level, as it would with whole copies.
#pragma once

#include <cstddef>

struct Terrain;

inline constexpr size_t UNDO_BUDGET = size_t(1) << 30;

// The bytes the ring may hold; UNDO_BUDGET unless a test lowers it.
extern size_t undo_budget;
// Where the levels' blocks come from (malloc); tests make it fail.
extern void* (*undo_allocate)(size_t bytes);

// An empty ring for the ground and the baseline (fatal when that cannot
// be allocated).
void undo_ring_setup(Terrain* terrain);
// Frees the baseline and every block.
void undo_ring_free();

// The editor changed the heights in the sample rectangle (x0, z0)..(x1, z1),
// ends included, clamped into the grid: keeps its old bytes for the
// pending level, relights it and counts the change. Called after the
// heights changed and before anything relit the rectangle: the old heights
// come from the baseline, the old shading from the ground.
void editor_ground_changed(int x0, int z0, int x1, int z1);

// The push: only while a change is pending; the baseline takes the live
// heights of the edit, which becomes the newest level. 0 when the edit could
// not be kept: the status then says so.
int editor_undo_push();
// Status "OK", then a push when one is pending: what a press, a release, a
// tool change and the 'u' key do.
void editor_undo_push_attempt();
// Backspace: the ground as it was one level ago, with status "Undo!", or
// "No more undo levels!" when fewer than two levels are stored.
void editor_undo();
