// PNG coding through libpng over a pair of byte callbacks, so the same code
// reads a file opened through the stream layer or bytes held in memory.
// Images come out as the level 0 of a MipChain-sized block (the caller
// builds the lower levels), with the text of every text chunk joined.
#pragma once

#include <cstddef>
#include <cstdint>

// Where the bytes come from or go. read and write return the bytes moved;
// flush (null for none) returns 0 on success, and a failed one fails the
// write as a short write does.
struct PngIo {
  size_t (*read)(void* user, void* out, size_t count);
  size_t (*write)(void* user, const void* bytes, size_t count);
  int (*flush)(void* user);
  void* user;
};

struct PngPicture {
  uint8_t* pixels;  // level 0 at the start of a block sized for the whole chain
  int width, height;
  int channels;     // 3 or 4
  char* text;       // the text chunks before the image data, then after it; null when none
  size_t text_length;
};

// 1 and the picture; 0 for anything that is not a readable PNG (nothing is
// left allocated).
int png_decode_rgb(PngIo* io, PngPicture* out);
// 1 and width x height 16-bit grey samples in machine order, rows from the top.
int png_decode_gray16(PngIo* io, uint16_t** samples, int* width, int* height);
// Writers: 16-bit grey, rows from the top; 8-bit RGB whose first row in
// memory is the bottom row of the picture (a GL read-back).
int png_encode_gray16(PngIo* io, const uint16_t* samples, int width, int height);
int png_encode_rgb_bottom_up(PngIo* io, const uint8_t* pixels, int width, int height);
// 8-bit RGB or RGBA with rows from the top and an optional text chunk (the
// data builder's writer).
int png_encode_rgba(PngIo* io, const uint8_t* pixels, int width, int height, int channels, const char* text);

// An PngIo over a bounded block of memory (reading), or over a growing
// buffer (writing; free buffer.bytes afterwards).
struct PngMemory {
  const uint8_t* bytes;
  size_t size;
  size_t pos;
  uint8_t* out;
  size_t out_size, out_capacity;
};
PngIo png_memory_io(PngMemory* memory);
