// The low-detail shading textures of the hardware ground methods: the
// terrain's cells cut into blocks of 384 x 384, each block one RGB texture
// of its samples (or, with dynamic lighting, its normal-map bytes) plus a
// border of 64 samples on every side. Blocks whose shading changed are
// flagged and uploaded again a few per frame; each upload then flags the
// ground textures over the block, so that the cache composes them again.
#pragma once

#include <cstdint>

#include "terrain/terrain.h"

enum {
  SHADING_BLOCK_CELLS = 384,
  SHADING_BLOCK_BORDER = 64,
  SHADING_BLOCK_MAX_SIDE = 512,
};

// Blocks per side for a terrain of n: ((2^(n+1) / 128) + 2) / 3.
int shading_blocks_per_side(int n);

// Texels per side of block column (or row) b: the smallest power of two
// not below the cells left from the block's start plus both borders, at
// most 512.
int shading_block_side(const Terrain* terrain, int b);

// Writes the block's texels row by row (3 bytes each) into out, which holds
// at least 512 x 512 x 3 bytes; the sample indices clamp at the terrain's
// edges. Reads normal_map with dynamic lighting, else shading.
void shading_block_image(const Terrain* terrain, int bx, int bz, uint8_t* out, int* width, int* height);

// Flags the base and window textures over block b for composing again
// (stamps already set are kept).
void shading_block_flag_textures(Terrain* terrain, int block);

// With the hardware methods: examines at most every block once from the
// cursor on and uploads at most count flagged ones (0: no limit). The
// software method has no blocks and returns at once. Ends with texture 0
// bound.
void shading_textures_upload(Terrain* terrain, int count);


// Makes and fills every block texture of a freshly loaded ground with the
// hardware methods and sets shading_block_scale. Nothing before the GL
// capabilities are known.
void shading_blocks_create(Terrain* terrain);
