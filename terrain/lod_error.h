// The level-of-detail error of every quadtree node of the ground, which the
// mesh compares with the squared horizontal distance of the camera, and the
// terrain's two per-frame upkeep entries.
//
// Node (x, z) of level d (0 the whole terrain, n one tile) is entry
// (4^d - 1)/3 + z * 2^d + x of every per-node array. The error pass scans
// every sample of every node, so it is resumable: each call does a bounded
// amount of work into lod_error_next while the mesh reads lod_error, and
// the two swap when a pass completes. A pass starts only when lod_changes
// moved since the last completed one.
#pragma once

#include <cstddef>

#include "terrain/terrain.h"

enum {
  LOD_BUDGET_PER_FRAME = 8000,
  LOD_BUDGET_ALL = 2147483647,
};

// Entries of the whole quadtree: (4^(n+1) - 1) / 3.
size_t lod_node_count(int n);

// Index of node (x, z) of level d.
size_t lod_node_index(int level, int x, int z);

// 1 when the node's two triangles meet along the diagonal from its
// (x0, z0) corner to its (x1, z1) corner, 0 for the other diagonal. An
// unsplit node is drawn as a quarter of its parent's fan, folded along the
// diagonal through the parent's centre; the pass measures the same fold.
int lod_node_folds_main_diagonal(int x, int z);

// Does at most about budget units of work (one unit is roughly one sample).
// 1 when lod_error is up to date (nothing to do, or the pass just
// completed), 0 when the budget ran out with the pass unfinished.
int terrain_lod_error_step(Terrain* terrain, int budget);

// Once per frame after the physics: a slice of the error pass and at most
// one shading block upload.
void terrain_idle_update(Terrain* terrain);

// When the view leaves the editor: the whole error pass at once, one
// shading upload, and every window texture dropped at the next update.
void terrain_refresh(Terrain* terrain);
