// Painting a number into an RGBA picture in memory with the digit fonts,
// centred and at the font's own pixel size, blended over what is there as
// GL's source-alpha blending would (so transparent white turns into the
// glyph colour where the glyph covers it, with alpha = coverage squared).
#pragma once

#include <cstdint>

// The condensed digits are used when the normal ones would be wider than
// 9/8 of the picture. Escape sequences are skipped, other characters take no
// room. Nothing is painted before the digit fonts are loaded.
void number_text_rasterise(uint8_t* pixels, int width, int height, float r, float g, float b, float a,
                           const char* text);
