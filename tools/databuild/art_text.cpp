/*
 * Rasterises text with FreeType and blends it into an image, or just measures it. The open font
 * lives in one file-wide library and face, so a successful art_text_open must come before drawing
 * or measuring; without a face both return 0. Drawing and measuring share one glyph loop, so a
 * measured width equals the advance of the drawn text.
 */
#include "tools/databuild/art_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

FT_Library library = nullptr;
FT_Face face = nullptr;

const char* const FONT_FILES[2][2] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"},
};

int measure_or_draw(ArtImage* im, int x, int y, int pixel_height, const char* text, Rgba colour) {
  if (!face) return 0;
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixel_height));
  int pen = x;
  for (const char* p = text; *p; p++) {
    // Each byte is one character code. A glyph that fails to load is skipped and adds no advance.
    if (FT_Load_Char(face, FT_ULong(uint8_t(*p)), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) continue;
    FT_GlyphSlot g = face->glyph;
    if (im) {
      for (unsigned row = 0; row < g->bitmap.rows; row++)
        for (unsigned col = 0; col < g->bitmap.width; col++) {
          float a = float(g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col]) / 255.0f;
          // bitmap_top counts upward from the baseline while image rows grow downward, hence the
          // subtraction.
          image_blend(im, pen + g->bitmap_left + int(col), y - g->bitmap_top + int(row), colour, a);
        }
    }
    // The advance is in 64ths of a pixel: 640 moves the pen 10 pixels.
    pen += int(g->advance.x >> 6);
  }
  return pen - x;
}

}  // namespace

int art_text_open(bool bold, bool condensed) {
  art_text_close();
  if (FT_Init_FreeType(&library)) return 0;
  const char* const* files = FONT_FILES[bold ? 1 : 0];
  // The other width is the fallback; the weight never changes.
  for (const char* path : {files[condensed ? 1 : 0], files[condensed ? 0 : 1]})
    if (!FT_New_Face(library, path, 0, &face)) return 1;
  face = nullptr;
  return 0;
}

void art_text_close() {
  if (face) FT_Done_Face(face);
  if (library) FT_Done_FreeType(library);
  face = nullptr;
  library = nullptr;
}

int art_text_draw(ArtImage* im, int x, int y, int pixel_height, const char* text, Rgba colour) {
  return measure_or_draw(im, x, y, pixel_height, text, colour);
}

int art_text_width(int pixel_height, const char* text) { return measure_or_draw(nullptr, 0, 0, pixel_height, text, rgba(0, 0, 0)); }
