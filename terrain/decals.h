// Decals: rotated images laid flat on the ground texture (tyre marks, painted
// lines, patches). They live in the terrain's decal array and are found by
// an 8 x 8 grid over the terrain whose cells list, in ascending order, the
// decals whose bounding boxes touch them. The grid exists only while the
// track has decal storage (it had a "decals" file).
//
// When the editor changes decal k: decal_grid_remove (k), change it, then
// decal_grid_insert (k). Deleting k: remove, delete it from the array,
// decal_grid_renumber (k, -1). Adding at k: move the later ones up, put it
// at k, decal_grid_renumber (k, +1), decal_grid_insert (k).
#pragma once

#include "platform/vector.h"
#include "terrain/terrain.h"

// Sets up the empty decal array, its grid and the query scratch lists;
// 0 when memory runs out (nothing is then set up).
int decal_storage_create(Terrain* terrain);
void decal_storage_free(Terrain* terrain);

// Appends a decal to the array (without entering it into the grid); 0 when
// the array cannot grow.
int decal_append(Terrain* terrain, const Decal* decal);

// Makes room for `extra` more decals without moving any; 0 when the array
// cannot grow that far (it is left as it was).
int decal_reserve(Terrain* terrain, int extra);
// Puts a copy of the decal at index (0..count), moving the later ones up,
// and enters it into the grid by the protocol above; 0 when the array cannot
// grow, and then nothing changes.
int decal_insert(Terrain* terrain, int index, const Decal* decal);
// Takes decal index out of the grid and the array by the protocol above;
// the later ones move down. 0 when index names no decal. Its pixels,
// textures and name belong to the caches and are not freed.
int decal_delete(Terrain* terrain, int index);
// For tests: the array holds at most this many decals, as if memory ran out
// beyond (a negative limit lifts it).
void decal_capacity_limit_for_test(int limit);

// Half extents of the decal's axis-aligned bounding box.
void decal_bounds(const Decal* decal, float* ex, float* ez);

void decal_grid_insert(Terrain* terrain, int index);
void decal_grid_remove(Terrain* terrain, int index);
void decal_grid_renumber(Terrain* terrain, int first, int delta);

// The decals of the grid cells that the world rectangle touches, ascending,
// each once (a cell's own duplicate stays). Read-only, valid until the next
// query or grid change.
const ZentVector* decal_grid_query(Terrain* terrain, float x0, float z0, float x1, float z1);

// Flags the ground textures under a decal.
void decal_mark_textures_dirty(Terrain* terrain, int index);

struct DecalPoint {
  float x;
  float y;
};

// Draws one decal into a size x size RGB target. The decal is the
// quadrilateral T, L, B, R in target pixels (y down; T topmost, B bottommost,
// L on the left chain, R on the right). Texel coordinates at a target point p
// are (p - reference) . (step_x, step_y) per component: u = (px - rx) *
// step_x.x + (py - ry) * step_y.x, v likewise with the .y parts. The image is
// RGBA, clamped at its edges; alpha blends.
void decal_rasterise(uint8_t* target, int size, const uint8_t* image, int width, int height,
                     DecalPoint top, DecalPoint left, DecalPoint bottom, DecalPoint right,
                     DecalPoint reference, DecalPoint step_x, DecalPoint step_y);
