// The colour image held in memory: a MipChain is one heap block with the
// full-size picture followed by every half-size level down to 1 x 1, each
// level max(1, w/2) x max(1, h/2) of the one before, 3 (RGB) or 4 (RGBA)
// bytes per pixel, rows from the top. The owner releases it with free().
#pragma once

#include <cstddef>
#include <cstdint>

// Sides the image readers accept, and the largest picture they allocate:
// the shading of the largest ground, 8193 x 8193.
enum { IMAGE_MAX_SIDE = 16384 };
constexpr size_t IMAGE_MAX_PIXELS = size_t(8193) * 8193;

enum { MIP_MAX_ALPHA = 1 };  // flag bit 0: lower levels keep the largest alpha

// True when a w x h picture of that many channels (1, 2, 3 or 4) is one the
// readers may allocate.
bool image_size_ok(int width, int height, int channels);
// Bytes of the whole chain; 0 when the size is not acceptable.
size_t mipchain_bytes(int width, int height, int channels);
// Number of levels from w x h down to 1 x 1.
int mipchain_levels(int width, int height);
// Byte offset of a level inside the chain, with that level's size.
size_t mipchain_level_offset(int width, int height, int channels, int level, int* level_w, int* level_h);
// A zeroed block for the whole chain (alloc_or_die); null when the size is
// not acceptable.
uint8_t* mipchain_alloc(int width, int height, int channels);

// Writes the next level directly after this one with the 2 x 2 box filter.
void mip_downsample(uint8_t* pixels, int width, int height, int channels, int flags);
// The 4-channel case of a level one pixel wide or high, of the given length.
void mip_halve_row(uint8_t* pixels, int length, int flags);
// Fills every lower level of a chain from its level 0.
void mipchain_build(uint8_t* pixels, int width, int height, int channels, int flags);
void mipchain_build_rgb(uint8_t* pixels, int width, int height);
void mipchain_build_rgba(uint8_t* pixels, int width, int height);
// A new 4-channel chain with every level of a 3-channel one widened
// (alpha 255); the input is not released.
uint8_t* mipchain_widen_rgba(const uint8_t* rgb, int width, int height);
