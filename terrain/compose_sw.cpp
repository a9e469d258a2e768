/*
 * Builds ground texture images on the CPU as tightly packed RGB and hands them to OpenGL. The
 * three drawing steps work in place on the terrain's compose buffer and depend on their order:
 * tiles overwrite pixels, decals blend over the tiles, and the shading multiplies the result, so
 * decals are shaded too. Decals come from the grid query and are turned into corner points and
 * texel steps for the shared rasteriser. The upload then builds each mip level directly behind the
 * previous one in the same buffer.
 */
#include "terrain/compose_sw.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "platform/vector.h"
#include "terrain/decals.h"
#include "terrain/pixel_spans.h"

namespace {

// The tile images fill their squares by nearest texel, shown from 1/16 to
// 15/16 of their size (the outer sixteenth is the tile's border), at the
// mip level where one pixel steps at most one texel.
void draw_tiles(Terrain* t, int tile_x, int tile_z, int count, uint8_t* target, int size) {
  int r = 1 << t->n;
  float d = 1.0f / (float)count + 1.0f / (float)count;
  // Simplifies to k * size / count: with count 4 and size 256, edge 1 is pixel 64. Neighbouring
  // tiles compute their common edge from the same k, so no gap or overlap can arise between them.
  auto edge = [&](int k) { return (((float)k * d - 1.0f) + 1.0f) * (float)size * 0.5f; };
  for (int i = 0; i < count; i++) {
    float y0 = edge(i), y1 = edge(i + 1);
    // A pixel belongs to the tile when its centre lies after y0 and not after y1. Edges 64 and 128
    // give rows 64 to 127. The columns below follow the same rule.
    int first_row = (int)std::floor(y0 - 0.5f) + 1, last_row = (int)std::floor(y1 - 0.5f);
    if (first_row < 0) first_row = 0;
    if (last_row > size - 1) last_row = size - 1;
    if (first_row >= size || last_row < 0) continue;
    for (int j = 0; j < count; j++) {
      int tile = t->tile_map[(size_t)(tile_z + i) * r + tile_x + j];
      const uint8_t* pixels = t->tile_pixels[tile];
      int w = t->tile_width[tile], h = t->tile_height[tile];
      if (!pixels || w < 1 || h < 1) continue;
      float x0 = edge(j), x1 = edge(j + 1);
      int first = (int)std::floor(x0 - 0.5f) + 1, last = (int)std::floor(x1 - 0.5f);
      if (first < 0) first = 0;
      if (last > size - 1) last = size - 1;
      if (first >= size || last < 0) continue;
      // Texels per pixel on each axis. A tile 128 texels wide on 64 pixels gives 1.75, so the loop
      // below moves to the 64-texel level, where the step is 0.875.
      float sx = (float)w * (0.9375f - 0.0625f) / (x1 - x0), sy = (float)h * (0.9375f - 0.0625f) / (y1 - y0);
      while (w > 1 && h > 1 && sx > 1 && sy > 1) {
        // The mip levels lie back to back as RGBA, so skipping the current level's bytes reaches
        // the next one.
        pixels += (size_t)w * h * 4;
        w /= 2;
        h /= 2;
        sx *= 0.5f;
        sy *= 0.5f;
      }
      // Texel position of the first pixel's centre in 16.16 fixed point. With w = 64, sx = 0.875
      // and the pixel starting at x0 it is 0.4375 + 4 = 4.4375, so column 4 is read first.
      int32_t u0 = (int32_t)((((float)first + 0.5f - x0) * sx + (float)w * 0.0625f) * 65536.0f);
      int32_t du = (int32_t)(sx * 65536.0f);
      for (int y = first_row; y <= last_row; y++) {
        int ty = (int)((((float)y + 0.5f) - y0) * sy + (float)h * 0.0625f);
        if (ty > h - 1) ty = h - 1;
        const uint8_t* line = pixels + (size_t)ty * w * 4;
        uint8_t* out = target + ((size_t)y * size + first) * 3;
        int32_t u = u0;
        for (int c = first; c <= last; c++, u += du, out += 3) {
          int column = u >> 16;
          if (column > w - 1) column = w - 1;
          const uint8_t* texel = line + column * 4;
          out[0] = texel[0];
          out[1] = texel[1];
          out[2] = texel[2];
        }
      }
    }
  }
}

// Every decal over the block's world rectangle, rotated into pixels and
// drawn at the mip level where a pixel steps less than two texels.
void draw_decals(Terrain* t, int tile_x, int tile_z, int count, uint8_t* target, int size) {
  // A tile is two grid cells wide, hence the factor 2 from tile index to world position.
  float x0w = 2.0f * (float)tile_x * t->spacing, z0w = 2.0f * (float)tile_z * t->spacing;
  float x1w = 2.0f * (float)(tile_x + count) * t->spacing, z1w = 2.0f * (float)(tile_z + count) * t->spacing;
  const ZentVector* list = decal_grid_query(t, x0w, z0w, x1w, z1w);
  t->ground_quad_count += list->count;
  const Decal* decals = (const Decal*)t->decals.items;
  const int32_t* indices = (const int32_t*)list->items;
  float k = 1.0f / (x1w - x0w), n = (float)size;
  for (int at = 0; at < list->count; at++) {
    const Decal& decal = decals[indices[at]];
    const uint8_t* pixels = decal.pixels;
    int w = decal.width, h = decal.height;
    if (!pixels || w < 1 || h < 1) continue;
    float s = decal.size, a = decal.aspect, sine = decal.sin_angle, cosine = decal.cos_angle;
    float cx = n * (decal.x - x0w) * k, cy = n * (decal.z - z0w) * k;
    // (e, hh) is half the decal's width axis in pixels and (g, j) half its height axis; the width
    // is size * aspect, the height size. Unrotated with size 2, aspect 1.5 and 10 pixels per world
    // unit, e is 15 and j is 10, so c00 lies 15 left of and 10 above the centre.
    float e = a * s * k * n * cosine * 0.5f, hh = -a * s * k * n * sine * 0.5f;
    float g = s * k * n * sine * 0.5f, j = s * k * n * cosine * 0.5f;
    DecalPoint c00 = {cx - e - g, cy - hh - j}, c01 = {cx - e + g, cy - hh + j};
    DecalPoint c10 = {cx + e - g, cy + hh - j}, c11 = {cx + e + g, cy + hh + j};
    float du_dx = cosine * (float)w / (a * s * k * n), dv_dx = sine * (float)h / (s * k * n);
    float du_dy = -sine * (float)w / (a * s * k * n), dv_dy = cosine * (float)h / (s * k * n);
    if (w >= 2 && h >= 2) {
      do {
        // Compares squared step lengths with 4, which avoids square roots; both pixel directions
        // must pass.
        if (du_dx * du_dx + dv_dx * dv_dx < 4 && du_dy * du_dy + dv_dy * dv_dy < 4) break;
        pixels += (size_t)w * h * 4;
        w /= 2;
        h /= 2;
        du_dx *= 0.5f;
        dv_dx *= 0.5f;
        du_dy *= 0.5f;
        dv_dy *= 0.5f;
      } while (w > 1 && h > 1);
    }
    // The topmost corner first, then the others in the cyclic order
    // (0,0), (0,1), (1,1), (1,0).
    DecalPoint top, left, bottom, right;
    // The corners form a parallelogram, so two height comparisons settle which is topmost. An
    // unrotated decal has c00 and c10 level and takes the last branch, with c10 as top and c00 as
    // left.
    if (c00.y < c10.y) {
      if (c00.y < c01.y) {
        top = c00, left = c01, bottom = c11, right = c10;
      } else {
        top = c01, left = c11, bottom = c10, right = c00;
      }
    } else if (c11.y <= c10.y) {
      top = c11, left = c10, bottom = c00, right = c01;
    } else {
      top = c10, left = c00, bottom = c01, right = c11;
    }
    // c00 is the corner where the texel coordinates are (0, 0), which makes it the reference
    // point.
    decal_rasterise(target, size, pixels, w, h, top, left, bottom, right, c00, {du_dx, dv_dx}, {du_dy, dv_dy});
  }
}

// The shading multiply: 2 * count samples across the image, bilinear.
void draw_shading(Terrain* t, int tile_x, int tile_z, int count, uint8_t* target, int size) {
  // The shift by 17 is 16 fraction bits plus one for the two samples per tile. With count 4 and
  // size 256 the step is 2048, or 1/32 sample, and 256 pixels cover 8 samples.
  int32_t step = (int32_t)(((int64_t)count << 17) / size);
  for (int y = 0; y < size; y++) {
    int32_t v = (int32_t)(((int64_t)tile_z << 17) + (int64_t)y * step);
    int32_t u = (int32_t)((int64_t)tile_x << 17);
    uint8_t* row = target + (size_t)y * size * 3;
    if (mmx_enabled) {
      mmx_span_shade(row, size, t->shading, t->size, u, v, step);
    } else {
      shade_span_plain(row, size, t->shading, t->size, u, v, step);
    }
  }
}

}  // namespace

void ground_texture_image_sw(Terrain* t, int tile_x, int tile_z, int count) {
  int size = t->texture_size;
  uint8_t* target = t->compose_buffer;
  // Tiles without an image are skipped later, so clearing leaves them black instead of showing the
  // previous block's pixels.
  memset(target, 0, (size_t)size * size * 3);
  draw_tiles(t, tile_x, tile_z, count, target, size);
  t->ground_quad_count += count * count;
  if (t->decals.items) draw_decals(t, tile_x, tile_z, count, target, size);
  if (t->shading) draw_shading(t, tile_x, tile_z, count, target, size);
}

// Needs a current GL context and a texture whose levels already have storage, because
// glTexSubImage2D only replaces texels. With mipmaps on, the compose buffer must hold the whole
// chain, a little under 4/3 of the base image.
void ground_texture_compose_sw(Terrain* t, unsigned texture, int tile_x, int tile_z, int count) {
  ground_texture_image_sw(t, tile_x, tile_z, count);
  int size = t->texture_size;
  uint8_t* level = t->compose_buffer;
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // Rows are packed without padding. Under an alignment of 4, the 6-byte rows of the 2 x 2 level
  // would be read 8 bytes apart. The earlier setting is put back at the end.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, level);
  for (int k = 1; ground_detail.mipmaps && size > 1; k++) {
    int half = size / 2;
    uint8_t* next = level + (size_t)size * size * 3;
    for (int y = 0; y < half; y++) {
      const uint8_t* a = level + (size_t)(2 * y) * size * 3;
      const uint8_t* b = a + (size_t)size * 3;
      uint8_t* out = next + (size_t)y * half * 3;
      for (int x = 0; x < half * 3; x++) {
        // Maps an output byte to the same channel of the left source pixel in its pair: x = 4,
        // green of pixel 1, gives c = 7, green of source pixel 2, and c + 3 is green of pixel 3.
        int c = (x / 3) * 6 + x % 3;
        out[x] = (uint8_t)((a[c] + a[c + 3] + b[c] + b[c + 3]) >> 2);
      }
    }
    glTexSubImage2D(GL_TEXTURE_2D, k, 0, 0, half, half, GL_RGB, GL_UNSIGNED_BYTE, next);
    level = next;
    size = half;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glBindTexture(GL_TEXTURE_2D, 0);
}
