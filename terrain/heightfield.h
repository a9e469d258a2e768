// How heights are stored in a track's height file: 16-bit samples between
// the minimum and maximum of the file's header "n spacing min max". The
// loader, the saver and the data builder share these so that a saved or
// generated ground loads back to exactly the heights it was made from.
#pragma once

#include <cstdint>

// The height a sample value stands for.
float heightfield_height(float min_height, float max_height, unsigned sample);

// The sample value of a height (rounded; 0 for a flat range, limited to the
// 16 bits).
uint16_t heightfield_sample(float height, float min_height, float max_height);

// 1 when the header's values make a terrain the game can hold: n from 6 to
// 12, a finite spacing of at least TERRAIN_MIN_SPACING and finite heights.
int heightfield_header_valid(int n, float spacing, float min_height, float max_height);
