// The bitmap fonts in the game's divider-cell layout: the pixel at (0, 0)
// holds the divider colour, which marks in the top line of a cell row where
// each cell begins (and where the row's last cell ends) and in the left
// column where each cell row begins (and where the last row ends, when it
// does not reach the image's bottom). Glyphs are white with coverage as
// alpha for the text font, black for the digits painted on number plates.
#include <cstring>
#include <string>

#include "tools/databuild/art.h"
#include "tools/databuild/art_image.h"
#include "tools/databuild/art_text.h"

namespace {

const Rgba DIVIDER = {255, 0, 255, 255};

// Lays the characters out in rows of cells; 0 when they do not fit.
int font_image(ArtImage* im, const char* chars, int cell_height, int pixel_height, int baseline, Rgba ink, int padding) {
  int x = 0, y = 0;
  int n = int(strlen(chars));
  bool row_open = false;
  for (int i = 0; i < n; i++) {
    char one[2] = {chars[i], 0};
    int w = art_text_width(pixel_height, one) + padding;
    if (x + w + 1 > im->width) {
      // Close this row with its end divider and start the next one.
      image_set(im, x, y, DIVIDER);
      x = 0;
      y += cell_height;
      row_open = false;
    }
    if (y + cell_height > im->height) return 0;
    if (!row_open) image_set(im, 0, y, DIVIDER);
    row_open = true;
    image_set(im, x, y, DIVIDER);
    art_text_draw(im, x + padding / 2, y + baseline, pixel_height, one, ink);
    // The glyph must not paint into the divider line.
    for (int k = x + 1; k < x + w; k++) image_set(im, k, y, rgba(ink.r, ink.g, ink.b, 0));
    x += w;
  }
  image_set(im, x, y, DIVIDER);
  // The last row would otherwise reach down to the image's bottom edge: a
  // mark in the left column ends it, and the empty row it opens is unused.
  if (y + cell_height < im->height) image_set(im, 0, y + cell_height, DIVIDER);
  return 1;
}

std::string printable() {
  std::string s;
  for (int c = '!'; c <= '~'; c++) s += char(c);
  return s;
}

}  // namespace

int art_fonts_step(DataBuild* build) {
  if (!art_text_open(true, false)) return build_fail("art_fonts", "can't open the DejaVu fonts (fonts-dejavu-core)");
  ArtImage main_font = image_make(512, 256, 4, rgba(255, 255, 255, 0));
  int ok = font_image(&main_font, printable().c_str(), 40, 30, 31, rgba(255, 255, 255), 4);
  ArtImage numbers = image_make(512, 64, 4, rgba(255, 255, 255, 0));
  ok = ok && font_image(&numbers, "0123456789", 64, 70, 58, rgba(0, 0, 0), 0);
  art_text_close();
  if (!art_text_open(true, true)) return build_fail("art_fonts", "can't open the DejaVu fonts");
  ArtImage condensed = image_make(512, 64, 4, rgba(255, 255, 255, 0));
  ok = ok && font_image(&condensed, "0123456789", 64, 62, 55, rgba(0, 0, 0), 0);
  art_text_close();
  if (!ok) return build_fail("art_fonts", "glyphs do not fit the font images");
  if (!art_stage(build, "font.png", png_bytes(main_font, nullptr)) || !art_stage(build, "numbers.png", png_bytes(numbers, nullptr)) ||
      !art_stage(build, "numbers-condensed.png", png_bytes(condensed, nullptr)))
    return build_fail("art_fonts", "can't stage the fonts");
  return 1;
}
