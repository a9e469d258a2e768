/*
 * Loads the bitmap fonts and turns text into textured glyph quads. text_draw walks the string
 * once, moving a pen for blanks, tabs and line ends, letting escapes change the current colour,
 * and collecting glyphs in batches that go to gui_sink. The measuring functions follow the same
 * pen rules, and the centred and right-aligned variants depend on that agreement for their
 * offsets. fonts_load has to run first, since nothing is drawn without the main font's texture.
 */
#include "ui/fonts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "assets/textures.h"
#include "ui/gui_sink.h"

Font font_main = font_empty();

void fonts_load() {
  // The 94 printable characters from "!" to "~" in code order.
  char printable[95];
  for (int c = '!'; c <= '~'; c++) printable[c - '!'] = char(c);
  printable[94] = 0;
  font_load(&font_main, "@font.png", printable);
  // The texture replaces the pixels, which are freed and cleared so that no stale pointer is left.
  // If loading gave no pixels, no texture is made here.
  if (font_main.pixels) {
    font_main.texture = texture_upload_mipmapped(font_main.pixels, font_main.width, font_main.height, 4);
    free(font_main.pixels);
    font_main.pixels = nullptr;
  }
  font_load(&font_numbers, "@numbers.png", "0123456789");
  font_load(&font_numbers_condensed, "@numbers-condensed.png", "0123456789");
}

// Text drawing and measuring.

const float TEXT_PALETTE[16][3] = {
    {0, 0, 0},       {0.75f, 0, 0}, {0, 0.75f, 0}, {0.75f, 0.75f, 0}, {0, 0, 0.75f}, {0.75f, 0, 0.75f},
    {0, 0.75f, 0.75f}, {0.75f, 0.75f, 0.75f}, {0, 0, 0}, {1, 0, 0},     {0, 1, 0},     {1, 1, 0},
    {0, 0, 1},       {1, 0, 1},     {0, 1, 1},     {1, 1, 1}};

namespace {

enum { ESCAPE = 27, ESCAPE_PARAMETERS = 64 };

bool escape_final(char c) { return c >= '@' && c <= '~'; }

// Applies the colour codes of the sequence at p (ESC "[" ...) to the flags.
// Bits 0x20 and 0x40 of the call stay through every code, so a shadow's
// foreground codes never colour it, even after a reset.
void escape_apply(const char* p, unsigned* flags, unsigned call_flags) {
  // Steps over ESC and "[". From "1;31m" the loop then reads 1 and 31; an empty first parameter,
  // as in ";31m", ends the reading with none.
  p += 2;
  int parameters[ESCAPE_PARAMETERS];
  int count = 0;
  while (count < ESCAPE_PARAMETERS && *p >= '0' && *p <= '9') {
    int n = 0;
    // Stops growing at 999999999 so that a long run of digits cannot overflow the int.
    for (; *p >= '0' && *p <= '9'; p++) n = n > 99999999 ? 999999999 : n * 10 + (*p - '0');
    parameters[count++] = n;
    if (*p != ';') break;
    p++;
  }
  while (*p && !escape_final(*p)) p++;
  // Sequences with another final byte, or cut off by the end of the text, change no colours.
  if (*p != 'm') return;
  // A bare ESC "[m" means the same as parameter 0, a reset.
  if (count == 0) parameters[count++] = 0;
  unsigned kept = call_flags & (TEXT_BACKGROUND | TEXT_NO_ESCAPES);
  for (int i = 0; i < count; i++) {
    int n = parameters[i];
    // Read anew for each parameter, since an earlier one may have changed it. "1;31" sets bold and
    // then gives 1 | 8 = 9, the bright red; "31;1" ends at the same index.
    unsigned bold = *flags & TEXT_BOLD;
    if (n == 0)
      *flags = TEXT_CALLER_COLOUR | kept;
    else if (n == 1)
      *flags |= TEXT_BOLD;
    else if (n == 22)
      *flags &= ~unsigned(TEXT_BOLD);
    else if (n >= 30 && n <= 37 && !(*flags & TEXT_BACKGROUND))
      *flags = unsigned(n - 30) | bold | kept;
    else if (n >= 40 && n <= 47 && (*flags & TEXT_BACKGROUND))
      *flags = unsigned(n - 40) | bold | kept;
  }
}

// A pen already on a stop moves to the next one: with stops every 2 units, 1.5 goes to 2 and 2
// goes to 4. If the space has no width there are no stops, and x is returned rather than divided
// by zero.
float tab_stop(float x) {
  float stop = 8 * font_main.advances[uint8_t(' ')];
  if (!(stop > 0)) return x;
  return (std::floor(x / stop) + 1) * stop;
}

bool text_blank(const char* text) {
  for (const char* p = text; *p; p++)
    if (!isspace(uint8_t(*p))) return false;
  return true;
}

// The six corners of each quad's two triangles, (3rd, 2nd, 1st) and
// (3rd, 4th, 2nd), for a whole batch.
struct QuadIndices {
  unsigned v[GUI_GLYPH_BATCH * 6];
  constexpr QuadIndices() : v() {
    for (unsigned q = 0; q < GUI_GLYPH_BATCH; q++) {
      const unsigned corners[6] = {2, 1, 0, 2, 3, 1};
      for (int i = 0; i < 6; i++) v[q * 6 + i] = q * 4 + corners[i];
    }
  }
};

constexpr QuadIndices QUAD_INDICES;

// Collects glyphs for one sink call. Each takes four corners, hence 12 position, 8 texture and 16
// colour floats, and count stays below the batch size between calls to add.
struct GlyphBatch {
  float positions[GUI_GLYPH_BATCH * 12];
  float texcoords[GUI_GLYPH_BATCH * 8];
  float colours[GUI_GLYPH_BATCH * 16];
  int count = 0;

  void flush() {
    // The batch only points at these arrays, which the next glyphs overwrite.
    GuiGlyphBatch b = {positions, texcoords, colours, QUAD_INDICES.v, count};
    if (count) gui_sink.glyphs(&b);
    count = 0;
  }
  void add(float x, float y, float advance, const float* cell, const float* colour) {
    float* p = positions + count * 12;
    // Top left, top right, bottom left, bottom right. QUAD_INDICES and the texture corners below
    // assume this order.
    const float corners[4][2] = {{x, y + 1}, {x + advance, y + 1}, {x, y}, {x + advance, y}};
    const float uv[4][2] = {{cell[0], cell[1]}, {cell[2], cell[1]}, {cell[0], cell[3]}, {cell[2], cell[3]}};
    for (int i = 0; i < 4; i++) {
      p[i * 3] = corners[i][0];
      p[i * 3 + 1] = corners[i][1];
      p[i * 3 + 2] = 0;
      texcoords[count * 8 + i * 2] = uv[i][0];
      texcoords[count * 8 + i * 2 + 1] = uv[i][1];
      memcpy(colours + count * 16 + i * 4, colour, 4 * sizeof(float));
    }
    // Flushing as soon as the batch is full keeps room for the next glyph.
    if (++count == GUI_GLYPH_BATCH) flush();
  }
};

// Bold acts in two ways: it lightens the caller's colour, limited to 1, so 0.9 becomes 1; in the
// palette its bit is part of the index and selects the bright half.
void glyph_colour(float r, float g, float b, float a, unsigned flags, float out[4]) {
  if (flags & TEXT_CALLER_COLOUR) {
    out[0] = r, out[1] = g, out[2] = b;
    if (flags & TEXT_BOLD)
      for (int i = 0; i < 3; i++) out[i] = std::min(1.0f, out[i] + 0.25f);
  } else {
    const float* c = TEXT_PALETTE[flags & TEXT_PALETTE_INDEX];
    out[0] = c[0], out[1] = c[1], out[2] = c[2];
  }
  out[3] = a;
}

void shadow_draw(float a, const char* text) {
  gui_sink.push();
  gui_sink.translate(1.0f / 16, -1.0f / 16, 0);
  text_draw(0, 0, 0, a * 0.5f, text, TEXT_CALLER_COLOUR | TEXT_BACKGROUND);
  gui_sink.pop();
}

void text_draw_moved(float r, float g, float b, float a, float dx, const char* text, bool shadowed) {
  gui_sink.push();
  gui_sink.translate(dx, 0, 0);
  if (shadowed) shadow_draw(a, text);
  text_draw(r, g, b, a, text, TEXT_CALLER_COLOUR);
  gui_sink.pop();
}

}  // namespace

void text_draw(float r, float g, float b, float a, const char* text, unsigned flags) {
  if (!text || !*text || text_blank(text) || !font_main.texture) return;
  gui_sink.text_state(font_main.texture);
  // Kept because escapes rewrite flags, while the bits that must outlast a reset come from the
  // call.
  const unsigned call_flags = flags;
  float x = 0, y = 0;
  float colour[4];
  glyph_colour(r, g, b, a, flags, colour);
  GlyphBatch batch;
  for (const char* p = text; *p;) {
    // Unsigned, so that bytes above 127 index the font tables from 128 upwards and not below zero.
    uint8_t c = uint8_t(*p);
    if (c == ESCAPE) {
      if (!(flags & TEXT_NO_ESCAPES) && p[1] == '[') {
        escape_apply(p, &flags, call_flags);
        glyph_colour(r, g, b, a, flags, colour);
      }
      // Every escape is stepped over here, whether or not it was interpreted.
      p = text_escape_end(p);
      continue;
    }
    p++;
    if (c == ' ') {
      x += font_main.advances[c];
    } else if (c == '\r') {
      x = 0;
    } else if (c == '\n') {
      y -= 1;
      x = 0;
    } else if (c == '\t') {
      x = tab_stop(x);
    } else {
      batch.add(x, y, font_main.advances[c], font_main.glyphs[c], colour);
      x += font_main.advances[c];
    }
  }
  // Sends the glyphs left in a partly filled batch.
  batch.flush();
}

float text_width_n(const char* text, int length) {
  if (!text) return 0;
  // Stops at the terminator, so length may be larger than the text.
  const char* end = text;
  while (*end && end - text < length) end++;
  float w = 0;
  for (const char* p = text; p < end;) {
    uint8_t c = uint8_t(*p);
    if (c == ESCAPE) {
      // An escape that straddles the limit is skipped whole, which can carry p past end; the
      // loop's less-than test allows for that.
      p = text_escape_end(p);
      continue;
    }
    p++;
    // Starting again at each line end leaves the width of the last line: "abc" and "de" on two
    // lines measure as "de".
    if (c == '\r' || c == '\n')
      w = 0;
    else if (c == '\t')
      w = tab_stop(w);
    else
      w += font_main.advances[c];
  }
  return w;
}

float text_width(const char* text) { return text_width_n(text, 0x7fffffff); }

void text_draw_colour(float r, float g, float b, float a, const char* text) {
  text_draw(r, g, b, a, text, TEXT_CALLER_COLOUR);
}

void text_draw_white(const char* text) { text_draw(1, 1, 1, 1, text, TEXT_CALLER_COLOUR); }

void text_draw_shadowed(float r, float g, float b, float a, const char* text) {
  shadow_draw(a, text);
  text_draw(r, g, b, a, text, TEXT_CALLER_COLOUR);
}

void text_draw_shadowed_grey(const char* text) { text_draw_shadowed(0.75f, 0.75f, 0.75f, 1, text); }

void text_draw_centred(float r, float g, float b, float a, float x0, float x1, const char* text) {
  // Half the spare room goes to the left: between 0 and 10 a text 4 wide starts at 3.
  text_draw_moved(r, g, b, a, x0 + (x1 - x0 - text_width(text)) * 0.5f, text, false);
}

void text_draw_centred_shadowed(float r, float g, float b, float a, float x0, float x1, const char* text) {
  text_draw_moved(r, g, b, a, x0 + (x1 - x0 - text_width(text)) * 0.5f, text, true);
}

void text_draw_right_shadowed(float r, float g, float b, float a, float x, const char* text) {
  text_draw_moved(r, g, b, a, x - text_width(text), text, true);
}
