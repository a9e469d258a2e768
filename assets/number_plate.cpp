/*
 * Builds a number plate's picture in memory and turns it into a GL texture. The picture is
 * painted, recoloured, reduced to mip levels and then edged, in that order, because each step
 * works on the result of the one before. Upload comes last, and the memory block is freed once it
 * is done.
 */
#include "assets/number_plate.h"

#include <cstdlib>
#include <cstring>

#include "assets/mipchain.h"
#include "assets/number_text.h"
#include "assets/textures.h"

// For example, with background 200 and foreground 40, v = 0 gives 40 and v = 255 gives 200.
uint8_t number_plate_recolour(uint8_t v, uint8_t background, uint8_t foreground) {
  // The factor is single precision and the blend is not: the factor of 128
  // lies a little above 128 / 255, so 255 - 255 x factor falls just below
  // 127, while white and black still map exactly onto the two colours.
  float factor = float(v) * (1.0f / 255.0f);
  return uint8_t(int(double(foreground) + double(int(background) - int(foreground)) * double(factor)));
}

uint8_t* number_plate_paint(const char* number, int width, int height, const uint8_t background[3],
                            const uint8_t foreground[3]) {
  uint8_t* chain = mipchain_alloc(width, height, 4);
  if (!chain) return nullptr;
  const uint8_t clear[4] = {255, 255, 255, 0};
  size_t pixels = size_t(width) * size_t(height);
  for (size_t i = 0; i < pixels; i++) memcpy(chain + i * 4, clear, 4);
  number_text_rasterise(chain, width, height, 1, 1, 1, 1, number ? number : "");
  for (size_t i = 0; i < pixels; i++)
    for (int k = 0; k < 3; k++) chain[i * 4 + size_t(k)] = number_plate_recolour(chain[i * 4 + size_t(k)], background[k], foreground[k]);
  // The levels are built before the edges are cleared, so the white ring is not averaged into the
  // smaller levels.
  mipchain_build_rgba(chain, width, height);
  uint8_t* level = chain;
  int w = width, h = height;
  for (;;) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (y == 0 || y == h - 1 || x == 0 || x == w - 1) memcpy(level + (size_t(y) * size_t(w) + size_t(x)) * 4, clear, 4);
    if (w == 1 && h == 1) break;
    level += size_t(w) * size_t(h) * 4;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  return chain;
}

unsigned texture_number_plate(const char* number, int width, int height, const uint8_t background[3],
                              const uint8_t foreground[3]) {
  uint8_t* chain = number_plate_paint(number, width, height, background, foreground);
  if (!chain) return 0;
  unsigned id = texture_upload(chain, width, height, 4, 0);
  free(chain);
  return id;
}
