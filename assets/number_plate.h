// The number-plate texture of a rider: the number painted with the digit
// fonts into a square picture, recoloured from white and black to the
// plate's background and foreground colours, given mip levels whose outer
// ring of pixels is transparent white (so the plate's edges fade out under
// clamped filtering), and uploaded. The rider owns the texture; it is not
// entered in the texture table.
#pragma once

#include <cstdint>

// A GL texture id; width and height are equal.
unsigned texture_number_plate(const char* number, int width, int height, const uint8_t background[3],
                              const uint8_t foreground[3]);
// The plate's RGBA MipChain without the upload (free it).
uint8_t* number_plate_paint(const char* number, int width, int height, const uint8_t background[3],
                            const uint8_t foreground[3]);
// One colour value between the foreground (v = 0) and the background (255).
uint8_t number_plate_recolour(uint8_t v, uint8_t background, uint8_t foreground);
