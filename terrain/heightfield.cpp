/*
 * Converts heights to and from 16-bit samples of a minimum-to-maximum range, and checks the header
 * values that define the range and the grid.
 */
#include "terrain/heightfield.h"

#include <cmath>

#include "assets/mipchain.h"
#include "terrain/terrain.h"

// The shading of the largest ground is one picture the image readers must
// take whole.
constexpr size_t LARGEST_GROUND_SIDE = (size_t(1) << (TERRAIN_MAX_N + 1)) + 1;
static_assert(LARGEST_GROUND_SIDE <= IMAGE_MAX_SIDE && LARGEST_GROUND_SIDE * LARGEST_GROUND_SIDE <= IMAGE_MAX_PIXELS,
              "the image readers refuse the shading of the largest ground");

float heightfield_height(float min_height, float max_height, unsigned sample) {
  return min_height + (float)sample * (max_height - min_height) / 65535.0f;
}

uint16_t heightfield_sample(float height, float min_height, float max_height) {
  // Also turns away NaN limits; a flat range would divide by zero below.
  if (!(max_height > min_height)) return 0;
  // Adding 0.5 makes the cast round to nearest: height 50 in a range of 0 to 100 gives 32767.5 +
  // 0.5 = 32768.
  double q = (double)(height - min_height) / (double)(max_height - min_height) * 65535.0 + 0.5;
  if (!(q >= 0)) return 0;
  if (q >= 65535) return 65535;
  return (uint16_t)q;
}

int heightfield_header_valid(int n, float spacing, float min_height, float max_height) {
  if (n < TERRAIN_MIN_N || n > TERRAIN_MAX_N) return 0;
  if (!std::isfinite(spacing) || !(spacing >= TERRAIN_MIN_SPACING)) return 0;
  if (!std::isfinite((float)(1 << (n + 1)) * spacing)) return 0;  // the world size must be a number too
  return std::isfinite(min_height) && std::isfinite(max_height);
}
