/*
 * Cuts the terrain's shading samples into overlapping square textures and keeps them current
 * through one dirty bit per block. Creation fills every texture and clears the bits; later uploads
 * walk the blocks in a ring from a cursor kept in the terrain, so a small limit per call still
 * reaches each flagged block in turn. Both paths build texels in the terrain's single compose
 * buffer, so one image must reach GL before the next is built.
 */
#include "terrain/shading_upload.h"

#include <GL/gl.h>

#include <cstring>

#include "assets/textures.h"
#include "gfx/gl_caps.h"
#include "terrain/deform.h"

namespace {

int clamp_int(int v, int lo, int hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

}  // namespace

// Rounds cells / 384 up: n = 8 has 512 cells, giving (4 + 2) / 3 = 2 blocks. An n below 6 gives 0.
int shading_blocks_per_side(int n) { return ((1 << (n + 1)) / 128 + 2) / 3; }

int shading_block_side(const Terrain* terrain, int b) {
  // With 512 cells, block 1 wants 512 - 384 + 128 = 256 texels, while block 0 wants 640 and stops
  // at 512, exactly 384 cells plus both borders.
  int wanted = terrain->size - 1 - b * SHADING_BLOCK_CELLS + 2 * SHADING_BLOCK_BORDER;
  int side = 1;
  while (side < wanted && side < SHADING_BLOCK_MAX_SIDE) side <<= 1;
  return side;
}

void shading_block_image(const Terrain* terrain, int bx, int bz, uint8_t* out, int* width, int* height) {
  int w = shading_block_side(terrain, bx), h = shading_block_side(terrain, bz), s = terrain->size;
  const uint8_t* source = terrain->dynamic_lighting && terrain->normal_map ? terrain->normal_map : terrain->shading;
  for (int j = 0; j < h; j++) {
    // Texel row j is sample row j - 64 from the block's start, so the outer border of an edge
    // block repeats the edge samples.
    int row = clamp_int(bz * SHADING_BLOCK_CELLS + j - SHADING_BLOCK_BORDER, 0, s - 1);
    const uint8_t* line = source + (size_t)row * s * 3;
    for (int k = 0; k < w; k++) {
      int column = clamp_int(bx * SHADING_BLOCK_CELLS + k - SHADING_BLOCK_BORDER, 0, s - 1);
      out[0] = line[column * 3 + 0];
      out[1] = line[column * 3 + 1];
      out[2] = line[column * 3 + 2];
      out += 3;
    }
  }
  *width = w;
  *height = h;
}

void shading_block_flag_textures(Terrain* terrain, int block) {
  int v = terrain->shading_blocks_per_side;
  if (v <= 0) return;
  int x0 = (block % v) * SHADING_BLOCK_CELLS, z0 = (block / v) * SHADING_BLOCK_CELLS;
  ground_textures_stamp(terrain, x0, z0, x0 + SHADING_BLOCK_CELLS, z0 + SHADING_BLOCK_CELLS);
}

void shading_textures_upload(Terrain* terrain, int count) {
  if (terrain->method != GROUND_TEXTURE_COPY && terrain->method != GROUND_TEXTURE_DIRECT) return;
  int v = terrain->shading_blocks_per_side;
  if (v <= 0 || !terrain->shading_block_dirty || !terrain->shading_block_textures) return;
  int blocks = v * v;
  if (count == 0) count = blocks;
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The examined count ends the loop after one full round when fewer blocks are flagged than count
  // allows.
  for (int examined = blocks; count >= 1 && examined >= 1; examined--) {
    int b = terrain->shading_upload_cursor;
    // The cursor moves on before the flag is tested, so the next call resumes after this block
    // whether or not it was uploaded.
    terrain->shading_upload_cursor = b + 1 >= blocks ? 0 : b + 1;
    // Eight blocks share a byte: block 11 is bit 3 of byte 1.
    uint8_t* bits = &terrain->shading_block_dirty[b >> 3];
    uint8_t bit = (uint8_t)(1 << (b & 7));
    if (!(*bits & bit)) continue;
    *bits = (uint8_t)(*bits & ~bit);
    count--;
    shading_block_flag_textures(terrain, b);
    int w, h;
    shading_block_image(terrain, b % v, b / v, terrain->compose_buffer, &w, &h);
    glBindTexture(GL_TEXTURE_2D, terrain->shading_block_textures[b]);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, terrain->compose_buffer);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void shading_blocks_create(Terrain* terrain) {
  int v = terrain->shading_blocks_per_side;
  if (v <= 0 || !terrain->shading_block_textures) return;
  terrain->shading_block_scale = 1.0f / (float)shading_block_side(terrain, v - 1);
  // Without GL the scale is still set, but the textures, flags and cursor stay as they were.
  if (!gl_caps.version) return;
  for (int bz = 0; bz < v; bz++) {
    for (int bx = 0; bx < v; bx++) {
      int w, h;
      shading_block_image(terrain, bx, bz, terrain->compose_buffer, &w, &h);
      terrain->shading_block_textures[bz * v + bx] = texture_upload_single(terrain->compose_buffer, w, h, 3);
    }
  }
  memset(terrain->shading_block_dirty, 0, ((size_t)v * v + 7) / 8);
  terrain->shading_upload_cursor = 0;
}
