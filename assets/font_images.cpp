/*
 * Turns a font image into texture cells and line-relative widths, indexed by character code.
 * font_load measures the cells from the divider marks while these are still in the picture, then
 * wipes the marks, and last builds the smaller levels and hands the pixels to the Font.
 * text_escape_end works on text alone and shares no state with it.
 */
#include "assets/font_images.h"

#include <cstdio>
#include <cstring>

#include "assets/image_files.h"
#include "assets/mipchain.h"
#include "files/util.h"

Font font_numbers = font_empty();
Font font_numbers_condensed = font_empty();

namespace {

struct Divider {
  const uint8_t* px;
  int width, height;
  uint32_t colour;
  // Copying the four bytes needs no alignment of px; the comparison with colour thus includes
  // alpha.
  uint32_t at(int x, int y) const {
    uint32_t v;
    memcpy(&v, px + (size_t(y) * size_t(width) + size_t(x)) * 4, 4);
    return v;
  }
  // The first divider after x in row y, or the width.
  int next_in_row(int y, int x) const {
    for (int i = x + 1; i < width; i++)
      if (at(i, y) == colour) return i;
    return width;
  }
  // The first divider below y in the left column, or the height.
  int next_in_column(int y) const {
    for (int j = y + 1; j < height; j++)
      if (at(0, j) == colour) return j;
    return height;
  }
};

}  // namespace

void font_load(Font* font, const char* name, const char* characters) {
  *font = font_empty();
  uint8_t* px = nullptr;
  int w = 0, h = 0;
  if (!image_load_rgba(name, &px, &w, &h)) {
    char line[600];
    snprintf(line, sizeof line, "Can't open font '%.512s'", name);
    console_print(line);
    return;
  }
  Divider d = {px, w, h, 0};
  d.colour = d.at(0, 0);
  int x0 = 0, y0 = 0;
  int x1 = d.next_in_row(0, 0), y1 = d.next_in_column(0);
  for (const char* c = characters; *c; c++) {
    // No further mark means the row is used up, so the glyph takes the first cell of the next row;
    // after the last row the walk starts again at the top.
    if (x1 == w) {
      y0 = y1 == h ? 0 : y1;
      x0 = 0;
      x1 = d.next_in_row(y0, 0);
      y1 = d.next_in_column(y0);
    }
    uint8_t k = uint8_t(*c);
    font->glyphs[k][0] = float(x0) / float(w);
    font->glyphs[k][1] = float(y0) / float(h);
    font->glyphs[k][2] = float(x1) / float(w);
    font->glyphs[k][3] = float(y1) / float(h);
    // A cell 12 pixels wide in a row 24 high advances by 0.5 line heights.
    font->advances[k] = float(x1 - x0) / float(y1 - y0);
    x0 = x1;
    x1 = d.next_in_row(y0, x1);
  }
  // The space takes the width of "-", even if it has a cell; without a "-" in characters it stays
  // at 2/3.
  font->advances[uint8_t(' ')] = font->advances[uint8_t('-')];
  // The dividers become transparent white, the corner last so that it still
  // marks the rows while they are walked.
  const uint8_t clear[4] = {255, 255, 255, 0};
  for (int y = 0; y < h; y = d.next_in_column(y))
    for (int x = y == 0 ? 1 : 0; x < w; x++)
      if (d.at(x, y) == d.colour) memcpy(px + (size_t(y) * size_t(w) + size_t(x)) * 4, clear, 4);
  memcpy(px, clear, 4);
  mipchain_build_rgba(px, w, h);
  font->pixels = px;
  font->width = w;
  font->height = h;
}

const char* text_escape_end(const char* p) {
  p++;
  // "[" itself lies in the final range "@" to "~", so it must be stepped over first or "ESC[31m"
  // would end there.
  if (*p == '[') p++;
  while (*p && !(*p >= '@' && *p <= '~')) p++;
  return *p ? p + 1 : p;
}
