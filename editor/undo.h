// Undo: whole snapshots of the ground's heights, shading and normal map in
// the editor's ring (editor/editor_state.h). A snapshot is pushed at the
// boundaries of strokes and tool changes, and only when the heights changed
// since the last one; an undo goes back one snapshot and restores those
// bytes exactly. The tile map, gates, billboards, statues, decals and
// gradients are not covered.
//
// The ring holds min(8, max(1, undo_budget / snapshot size)) snapshots.
// A block that cannot be allocated while editing never ends the program:
// the oldest snapshot gives up its block, and with none left editing goes
// on without undo.
#pragma once

#include <cstddef>

struct Terrain;

inline constexpr size_t UNDO_BUDGET = size_t(1) << 30;

// The bytes the ring may hold; UNDO_BUDGET unless a test lowers it before
// the set-up.
extern size_t undo_budget;
// Where snapshot blocks come from (malloc); tests make it fail.
extern void* (*undo_allocate)(size_t bytes);

// Sizes the ring for the ground and allocates the baseline (fatal when
// that fails); no snapshot yet.
void undo_ring_setup(Terrain* terrain);
// Frees the baseline and every block.
void undo_ring_free();

// The push: only while a change is pending; the baseline becomes the live
// heights and a snapshot of the ground is stored.
void editor_undo_push();
// Status "OK", then a push when one is pending: what a press, a release, a
// tool change and the 'u' key do.
void editor_undo_push_attempt();
// Backspace: the ground as it was one snapshot ago, with status "Undo!", or
// "No more undo levels!" when fewer than two snapshots are stored.
void editor_undo();
