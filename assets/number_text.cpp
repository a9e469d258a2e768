/*
 * Measures a text with the digit fonts, picks the font, then blends the glyphs one by one into the
 * picture. Measuring and painting walk the text through the same visitor and glyph rectangles, so
 * the centring agrees with what is drawn. Each glyph is clipped against both the picture and the
 * font image before its pixels are touched.
 */
#include "assets/number_text.h"

#include <cstring>

#include "assets/font_images.h"

namespace {

struct GlyphRect {
  int x0, y0, w, h;
};

// The table holds left, top, right and bottom as fractions of the font image. Both edges are
// truncated before subtracting: in a 256-wide image, 0.1 to 0.2 gives 25 to 51, so w = 26.
GlyphRect glyph_rect(const Font* f, uint8_t c) {
  const float* g = f->glyphs[c];
  GlyphRect r;
  r.x0 = int(g[0] * float(f->width));
  r.y0 = int(g[1] * float(f->height));
  r.w = int(float(f->width) * g[2]) - r.x0;
  r.h = int(float(f->height) * g[3]) - r.y0;
  return r;
}

// The bytes of the text that are painted: escape sequences are passed over
// as the text drawing passes over them.
template <typename Visit>
void each_char(const char* text, Visit visit) {
  for (const char* p = text; *p;) {
    if (*p == 27) {
      p = text_escape_end(p);
      continue;
    }
    visit(uint8_t(*p++));
  }
}

void measure(const Font* f, const char* text, int* tw, int* th) {
  *tw = 0;
  *th = 0;
  each_char(text, [&](uint8_t c) {
    GlyphRect r = glyph_rect(f, c);
    *tw += r.w;
    if (r.h > *th) *th = r.h;
  });
}

}  // namespace

void number_text_rasterise(uint8_t* pixels, int width, int height, float r, float g, float b, float a,
                           const char* text) {
  const Font* f = &font_numbers;
  if (!f->pixels) return;
  int tw, th;
  measure(f, text, &tw, &th);
  // At width 64 the limit is 72, so a text 73 wide switches fonts and must be measured again.
  if (9 * width / 8 < tw && font_numbers_condensed.pixels) {
    f = &font_numbers_condensed;
    measure(f, text, &tw, &th);
  }
  int x = width / 2 - tw / 2;
  int y = height / 2 - th / 2;
  const float tint[3] = {r, g, b};
  each_char(text, [&](uint8_t c) {
    GlyphRect glyph = glyph_rect(f, c);
    int dx = x, sx = glyph.x0, w = glyph.w;
    int dy = y, sy = glyph.y0, h = glyph.h;
    // Cutting the left side moves the source along by the same amount: dx = -3, w = 10 becomes dx
    // = 0, w = 7, sx + 3.
    if (dx < 0) sx -= dx, w += dx, dx = 0;
    if (sx < 0) dx -= sx, w += sx, sx = 0;
    if (dx + w > width) w = width - dx;
    if (sx + w > f->width) w = f->width - sx;
    if (dy < 0) sy -= dy, h += dy, dy = 0;
    if (sy < 0) dy -= sy, h += sy, sy = 0;
    if (dy + h > height) h = height - dy;
    if (sy + h > f->height) h = f->height - sy;
    for (int j = 0; j < h && w > 0; j++)
      for (int i = 0; i < w; i++) {
        const uint8_t* s = f->pixels + (size_t(sy + j) * size_t(f->width) + size_t(sx + i)) * 4;
        uint8_t* d = pixels + (size_t(dy + j) * size_t(width) + size_t(dx + i)) * 4;
        float alpha = float(s[3]) / 255 * a;
        for (int k = 0; k < 3; k++)
          d[k] = uint8_t(int((float(d[k]) / 255 * (1 - alpha) + float(s[k]) / 255 * tint[k] * alpha) * 255));
        d[3] = uint8_t(int((alpha * alpha + float(d[3]) / 255 * (1 - alpha)) * 255));
      }
    // The unclipped width is added, so a cut glyph does not shift those after it.
    x += glyph.w;
  });
}
