// Font images made by hand for the font and number tests: one row of cells
// with dividers in magenta, each glyph a solid block of its own colour.
#pragma once

#include <string>
#include <vector>

#include "assets/font_images.h"
#include "assets/png_codec.h"
#include "support/testing.h"

namespace font_fixture {

// Cells of the given widths (each height pixels high) in one row, glyph i
// filled with (shade, shade, shade, alpha) below the divider line.
inline std::string font_png(const std::vector<int>& widths, int height, uint8_t shade, uint8_t alpha, int extra = 1) {
  int w = extra;
  for (int cw : widths) w += cw;
  std::vector<uint8_t> px(size_t(w) * size_t(height) * 4, 0);
  auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
  };
  int x = 0;
  for (int cw : widths) {
    for (int i = 0; i < cw; i++)
      for (int y = 1; y < height; y++) put(x + i, y, shade, shade, shade, alpha);
    put(x, 0, 255, 0, 255, 255);
    x += cw;
  }
  put(x, 0, 255, 0, 255, 255);
  PngMemory m = {};
  PngIo io = png_memory_io(&m);
  png_encode_rgba(&io, px.data(), w, height, 4, nullptr);
  std::string out(reinterpret_cast<char*>(m.out), m.out_size);
  free(m.out);
  return out;
}

// Loads a digit font from such an image into the given record.
inline void digits_load(Font* font, const TempFolder& folder, const char* file, const std::string& png) {
  std::string path = folder.file(file);
  file_write_all(path, png);
  font_load(font, path.c_str(), "0123456789");
}

}  // namespace font_fixture
