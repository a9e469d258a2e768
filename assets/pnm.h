// Decoders of the plain image formats over a bounded cursor: PPM ("P3",
// "P6") into a 3-channel MipChain, PGM ("P2", "P5") into one level of grey,
// and the game's own predictive "Q6" (RGB) and "Q7" (RGBA) images into a
// MipChain of the channel count the caller wants. Each returns 1 with the
// pixels (the caller frees them) or 0 leaving the outputs alone.
#pragma once

#include <cstdint>

#include "assets/cursor.h"

// The cursor stands after the magic word, which the caller has read.
int ppm_decode(const char* magic, ByteCursor* c, uint8_t** pixels, int* width, int* height);
// Reads its own magic word.
int pgm_decode(ByteCursor* c, uint8_t** pixels, int* width, int* height);
// The cursor stands after the magic word; channels is 3 or 4.
int q6q7_decode(const char* magic, ByteCursor* c, uint8_t** pixels, int* width, int* height, int channels);

// 1 when the bytes after the magic word hold a whole predictive image: a
// valid header, the separator and every delta byte (readers that must not
// accept a short body test this first).
int q6q7_complete(const char* magic, const ByteCursor* c);
