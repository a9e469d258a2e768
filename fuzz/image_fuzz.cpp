// Fuzzes the plain image decoders over a bounded cursor: the input's first
// word picks PPM ("P3", "P6"), the predictive "Q6"/"Q7" (into 3 or 4
// channels by the input's length) or else PGM, as the dispatchers do.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "assets/cursor.h"
#include "assets/mipchain.h"
#include "assets/pnm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteCursor c = cursor_make(data, size);
  char magic[16];
  if (!cursor_word(&c, magic, 15)) return 0;
  uint8_t* pixels = nullptr;
  int w = 0, h = 0, channels = 3;
  int ok;
  if (!strcmp(magic, "P3") || !strcmp(magic, "P6")) {
    ok = ppm_decode(magic, &c, &pixels, &w, &h);
  } else if (magic[0] == 'Q') {
    channels = size % 2 ? 4 : 3;
    ok = q6q7_decode(magic, &c, &pixels, &w, &h, channels);
  } else {
    ByteCursor again = cursor_make(data, size);
    ok = pgm_decode(&again, &pixels, &w, &h);
    channels = 1;
  }
  if (!ok) {
    if (pixels) abort();  // a refusal leaves the outputs alone
    return 0;
  }
  if (!image_size_ok(w, h, channels)) abort();
  // Touch the last byte of the block the decoder promised.
  size_t bytes = channels == 1 ? size_t(w) * size_t(h) : mipchain_bytes(w, h, channels);
  volatile uint8_t last = pixels[bytes - 1];
  (void)last;
  free(pixels);
  return 0;
}
