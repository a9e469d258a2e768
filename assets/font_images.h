// The bitmap font images and their glyph cells, and the digit fonts
// "@numbers.png" and "@numbers-condensed.png" kept as pixels for painting
// rider numbers into plates. A font image is rows of glyph cells: the
// colour of its top-left pixel is the divider colour, whose pixels in the
// top line of a cell row mark where cells begin (the row's last mark ends
// its last cell) and in the left column where cell rows begin. Glyphs take
// the cells in reading order.
#pragma once

#include <cstdint>

struct Font {
  unsigned texture;  // 0 when none
  uint8_t* pixels;   // RGBA MipChain, or null
  int width, height;
  float glyphs[256][4];  // left, top, right, bottom in 0..1 from the top-left
  float advances[256];   // cell width in line heights
};

// A font with no image: no texture, no cells, every advance 2/3.
constexpr Font font_empty() {
  Font f = {};
  for (float& a : f.advances) a = 2.0f / 3;
  return f;
}

extern Font font_numbers;
extern Font font_numbers_condensed;

// Loads one font image and fills the record; a missing image leaves the font
// empty (every advance 2/3) after saying so on the console.
void font_load(Font* font, const char* name, const char* characters);

// The end of the escape sequence that starts at p (which points at ESC):
// the byte after its final byte, or the text's NUL when it ends inside.
// Texts drawn or painted with the fonts skip their escapes by it.
const char* text_escape_end(const char* p);
