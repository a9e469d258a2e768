// Fuzzes the PNG decoders over a bounded block of memory: as 8-bit RGB or
// RGBA with the text chunks, as 16-bit grey, and the custom mip layout over
// whatever picture came out.
#include <cstdint>
#include <cstdlib>

#include "assets/image_files.h"
#include "assets/mipchain.h"
#include "assets/png_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PngMemory m = {};
  m.bytes = data;
  m.size = size;
  PngIo io = png_memory_io(&m);
  PngPicture p = {};
  if (png_decode_rgb(&io, &p)) {
    if (!image_size_ok(p.width, p.height, p.channels) || (p.channels != 3 && p.channels != 4)) abort();
    uint8_t* chain = nullptr;
    if (mip_custom_extract(p.pixels, p.width, p.height, p.channels, &chain)) free(chain);
    mipchain_build(p.pixels, p.width, p.height, p.channels, 0);
    free(p.pixels);
    free(p.text);
  }
  PngMemory again = {};
  again.bytes = data;
  again.size = size;
  io = png_memory_io(&again);
  uint16_t* samples = nullptr;
  int w, h;
  if (png_decode_gray16(&io, &samples, &w, &h)) {
    volatile uint16_t last = samples[size_t(w) * size_t(h) - 1];
    (void)last;
    free(samples);
  }
  return 0;
}
