// Text painted into the generated images with FreeType and the DejaVu
// fonts of the build machine.
#pragma once

#include "tools/databuild/art_image.h"

// 1 when the font could be opened; the other calls then draw with it.
int art_text_open(bool bold, bool condensed);
void art_text_close();
// Paints the text with its baseline at (x, y) and the given pixel height;
// returns the advance in pixels.
int art_text_draw(ArtImage* im, int x, int y, int pixel_height, const char* text, Rgba colour);
int art_text_width(int pixel_height, const char* text);
