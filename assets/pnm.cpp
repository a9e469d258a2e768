#include "assets/pnm.h"

#include <cstring>

#include "assets/mipchain.h"
#include "files/util.h"

namespace {

// A header number after optional white space and "#" comment lines; -1 when
// none can be read.
int header_number(ByteCursor* c) {
  cursor_skip_comments(c);
  int v;
  return cursor_int(c, &v) ? v : -1;
}

// The PNM header: width, height and maxval. A zero maxval would divide by
// zero and a binary one above 255 does not fit the single-byte samples.
bool pnm_header(ByteCursor* c, bool binary, int* w, int* h, int* maxval) {
  *w = header_number(c);
  *h = header_number(c);
  *maxval = header_number(c);
  if (*w < 0 || *h < 0 || *maxval <= 0) return false;
  if (binary && *maxval > 255) return false;
  if (*maxval > 65535) return false;
  return image_size_ok(*w, *h, 3);
}

// A sample v stored as v * 255 / maxval, its low 8 bits; an unreadable one
// counts as -1.
uint8_t ascii_scaled(int v, int maxval) { return uint8_t(((long long)v * 255 / maxval) & 0xff); }

// ASCII samples. A sample that cannot be read consumes nothing, so every
// sample after it is unreadable too: they are all stored at once instead of
// being looked for one by one.
void ascii_samples(ByteCursor* c, uint8_t* out, size_t count, int maxval) {
  for (size_t i = 0; i < count; i++) {
    cursor_skip_comments(c);
    int v;
    if (!cursor_int(c, &v)) {
      memset(out + i, ascii_scaled(-1, maxval), count - i);
      return;
    }
    out[i] = ascii_scaled(v, maxval);
  }
}

void binary_samples(ByteCursor* c, uint8_t* out, size_t count, int maxval) {
  cursor_read(c, out, count);  // a short body leaves zeros
  if (maxval != 255)
    for (size_t i = 0; i < count; i++) out[i] = uint8_t(unsigned(out[i]) * 255u / unsigned(maxval));
}

}  // namespace

int ppm_decode(const char* magic, ByteCursor* c, uint8_t** pixels, int* width, int* height) {
  bool binary = strcmp(magic, "P6") == 0;
  if (!binary && strcmp(magic, "P3") != 0) return 0;
  int w, h, maxval;
  if (!pnm_header(c, binary, &w, &h, &maxval)) return 0;
  uint8_t* chain = mipchain_alloc(w, h, 3);
  size_t count = size_t(w) * size_t(h) * 3;
  if (binary) {
    cursor_byte(c);
    binary_samples(c, chain, count, maxval);
  } else {
    ascii_samples(c, chain, count, maxval);
  }
  mipchain_build_rgb(chain, w, h);
  *pixels = chain;
  *width = w;
  *height = h;
  return 1;
}

int pgm_decode(ByteCursor* c, uint8_t** pixels, int* width, int* height) {
  char magic[16];
  if (!cursor_word(c, magic, 15)) return 0;
  bool binary = strcmp(magic, "P5") == 0;
  if (!binary && strcmp(magic, "P2") != 0) return 0;
  int w, h, maxval;
  if (!pnm_header(c, binary, &w, &h, &maxval)) return 0;
  size_t count = size_t(w) * size_t(h);
  uint8_t* grey = static_cast<uint8_t*>(alloc_or_die(count));
  memset(grey, 0, count);
  if (binary) {
    cursor_byte(c);
    binary_samples(c, grey, count, maxval);
  } else {
    ascii_samples(c, grey, count, maxval);
  }
  *pixels = grey;
  *width = w;
  *height = h;
  return 1;
}

int q6q7_decode(const char* magic, ByteCursor* c, uint8_t** pixels, int* width, int* height, int channels) {
  if (magic[0] != 'Q' || (magic[1] != '6' && magic[1] != '7')) return 0;
  if (channels != 3 && channels != 4) return 0;
  int file_channels = magic[1] == '6' ? 3 : 4;
  int w = header_number(c);
  int h = header_number(c);
  if (!image_size_ok(w, h, channels)) return 0;
  cursor_byte(c);
  uint8_t* chain = mipchain_alloc(w, h, channels);
  auto at = [&](int x, int y, int ch) -> uint8_t& {
    return chain[(size_t(y) * size_t(w) + size_t(x)) * size_t(channels) + size_t(ch)];
  };
  // Channels predicted from the output: the colour always, alpha only when
  // the output keeps the file's alpha.
  int predicted_channels = channels == 4 && file_channels == 4 ? 4 : 3;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      uint8_t delta[4] = {0, 0, 0, 0};
      cursor_read(c, delta, size_t(file_channels));
      for (int ch = 0; ch < predicted_channels; ch++) {
        int predicted;
        if (x == 0 && y == 0)
          predicted = 0;
        else if (y == 0)
          predicted = at(x - 1, y, ch);
        else if (x == 0)
          predicted = at(x, y - 1, ch);
        else {
          predicted = int(at(x, y - 1, ch)) + int(at(x - 1, y, ch)) - int(at(x - 1, y - 1, ch));
          if (predicted < 0) predicted = 0;
          if (predicted > 255) predicted = 255;
        }
        at(x, y, ch) = uint8_t(predicted + delta[ch]);
      }
      if (channels == 4 && file_channels == 3) at(x, y, 3) = 255;
    }
  }
  mipchain_build(chain, w, h, channels, 0);
  *pixels = chain;
  *width = w;
  *height = h;
  return 1;
}

int q6q7_complete(const char* magic, const ByteCursor* c) {
  if (magic[0] != 'Q' || (magic[1] != '6' && magic[1] != '7')) return 0;
  ByteCursor probe = *c;
  int w = header_number(&probe);
  int h = header_number(&probe);
  if (!image_size_ok(w, h, 4)) return 0;
  size_t body = size_t(w) * size_t(h) * (magic[1] == '6' ? 3 : 4);
  return cursor_left(&probe) >= body + 1;
}
