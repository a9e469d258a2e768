/*
 * Sizes, allocates and fills mip chains. A caller takes a block from mipchain_alloc, writes the
 * picture into level 0 and runs mipchain_build, which makes each level from the one before through
 * mip_downsample. The byte count, the level offsets and the filter each repeat the same halving,
 * so a change to one must be made in the others. The size check sits behind mipchain_bytes; the
 * offset and filter code takes its sizes as given.
 */
#include "assets/mipchain.h"

#include <cstring>

#include "files/util.h"

bool image_size_ok(int width, int height, int channels) {
  if (width < 1 || height < 1 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE) return false;
  if (channels < 1 || channels > 4) return false;
  // Both sides can pass and the product still fail: 16384 x 4097 is 67125248 pixels, one under the
  // limit, while 16384 x 4098 is refused.
  return size_t(width) * size_t(height) <= IMAGE_MAX_PIXELS;
}

size_t mipchain_bytes(int width, int height, int channels) {
  if (!image_size_ok(width, height, channels)) return 0;
  size_t total = 0;
  size_t w = size_t(width), h = size_t(height);
  for (;;) {
    // A 4 x 2 picture counts 8 + 2 + 1 = 11 pixels, so 33 bytes in 3 channels.
    total += w * h;
    if (w * h <= 1) break;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  return total * size_t(channels);
}

int mipchain_levels(int width, int height) {
  int levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    levels++;
  }
  return levels;
}

size_t mipchain_level_offset(int width, int height, int channels, int level, int* level_w, int* level_h) {
  size_t offset = 0;
  int w = width, h = height;
  // Stops at 1 x 1, so a level past the end yields the last one: for 4 x 2 in 3 channels, level 1
  // starts at 24 and both level 2 and level 9 at 30.
  for (int k = 0; k < level && (w > 1 || h > 1); k++) {
    offset += size_t(w) * size_t(h) * size_t(channels);
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  if (level_w) *level_w = w;
  if (level_h) *level_h = h;
  return offset;
}

uint8_t* mipchain_alloc(int width, int height, int channels) {
  size_t bytes = mipchain_bytes(width, height, channels);
  if (!bytes) return nullptr;
  uint8_t* block = static_cast<uint8_t*>(alloc_or_die(bytes));
  memset(block, 0, bytes);
  return block;
}

void mip_halve_row(uint8_t* pixels, int length, int flags) {
  uint8_t* out = pixels + size_t(length) * 4;
  // With an odd length the last pixel has no partner and is left out.
  for (int i = 0; i < length / 2; i++) {
    const uint8_t* p1 = pixels + size_t(i) * 8;
    const uint8_t* p2 = p1 + 4;
    unsigned a1 = p1[3], a2 = p2[3], s = a1 + a2;
    uint8_t* o = out + size_t(i) * 4;
    for (int ch = 0; ch < 3; ch++) {
      // Colour is weighted by alpha so that transparent pixels do not bleed in: 200 at alpha 255
      // beside 0 at alpha 0 gives 200, not 100. A sum of 0 would divide by zero, and at 510 both
      // weights are equal, so the plain mean serves.
      if (s != 0 && s != 510)
        o[ch] = uint8_t((p1[ch] * a1 + p2[ch] * a2) / s);
      else
        o[ch] = uint8_t((p1[ch] + p2[ch]) / 2);
    }
    // Alphas 255 and 0 give 255 with the flag and 127 without.
    o[3] = (flags & MIP_MAX_ALPHA) ? uint8_t(a1 > a2 ? a1 : a2) : uint8_t(s / 2);
  }
}

void mip_downsample(uint8_t* pixels, int width, int height, int channels, int flags) {
  size_t cs = size_t(channels);
  uint8_t* out = pixels + size_t(width) * size_t(height) * cs;
  if (channels == 4 && (width == 1 || height == 1)) {
    mip_halve_row(pixels, width > height ? width : height, flags);
    return;
  }
  if (width == 1 || height == 1) {
    int n = width > height ? width : height;
    for (int i = 0; i < n / 2; i++)
      for (size_t ch = 0; ch < cs; ch++)
        out[size_t(i) * cs + ch] = uint8_t((pixels[size_t(2 * i) * cs + ch] + pixels[size_t(2 * i + 1) * cs + ch]) / 2);
    return;
  }
  // Odd sides round down: of 5 columns, only 0 to 3 are read.
  int ow = width / 2, oh = height / 2;
  size_t row = size_t(width) * cs;
  for (int y = 0; y < oh; y++) {
    for (int x = 0; x < ow; x++) {
      const uint8_t* q1 = pixels + size_t(2 * y) * row + size_t(2 * x) * cs;
      const uint8_t* q2 = q1 + cs;
      const uint8_t* q3 = q1 + row;
      const uint8_t* q4 = q3 + cs;
      uint8_t* o = out + (size_t(y) * size_t(ow) + size_t(x)) * cs;
      if (channels == 4) {
        unsigned a1 = q1[3], a2 = q2[3], a3 = q3[3], a4 = q4[3];
        unsigned t = a1 + a2 + a3 + a4;
        for (int ch = 0; ch < 3; ch++) {
          // 1020 is four opaque pixels; the cases are those of mip_halve_row.
          if (t != 0 && t != 1020)
            o[ch] = uint8_t((q1[ch] * a1 + q2[ch] * a2 + q3[ch] * a3 + q4[ch] * a4) / t);
          else
            o[ch] = uint8_t((q1[ch] + q2[ch] + q3[ch] + q4[ch]) / 4);
        }
        unsigned m = a1;
        if (a2 > m) m = a2;
        if (a3 > m) m = a3;
        if (a4 > m) m = a4;
        o[3] = (flags & MIP_MAX_ALPHA) ? uint8_t(m) : uint8_t(t / 4);
      } else {
        for (size_t ch = 0; ch < cs; ch++) o[ch] = uint8_t((q1[ch] + q2[ch] + q3[ch] + q4[ch]) / 4);
      }
    }
  }
}

void mipchain_build(uint8_t* pixels, int width, int height, int channels, int flags) {
  int w = width, h = height;
  // The last pass writes the 1 x 1 level, so nothing lands beyond the block that mipchain_bytes
  // measured.
  while (size_t(w) * size_t(h) > 1) {
    mip_downsample(pixels, w, h, channels, flags);
    pixels += size_t(w) * size_t(h) * size_t(channels);
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
}

void mipchain_build_rgb(uint8_t* pixels, int width, int height) { mipchain_build(pixels, width, height, 3, 0); }
void mipchain_build_rgba(uint8_t* pixels, int width, int height) { mipchain_build(pixels, width, height, 4, 0); }

uint8_t* mipchain_widen_rgba(const uint8_t* rgb, int width, int height) {
  size_t bytes3 = mipchain_bytes(width, height, 3);
  uint8_t* out = mipchain_alloc(width, height, 4);
  if (!out) return nullptr;
  // Both chains have the same level sizes, so pixel i of one is pixel i of the other and no level
  // needs filtering again.
  for (size_t i = 0; i < bytes3 / 3; i++) {
    out[i * 4] = rgb[i * 3];
    out[i * 4 + 1] = rgb[i * 3 + 1];
    out[i * 4 + 2] = rgb[i * 3 + 2];
    out[i * 4 + 3] = 255;
  }
  return out;
}
