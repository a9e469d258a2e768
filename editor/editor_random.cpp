/*
 * Draws small pseudo-random numbers from one static 32-bit state that each draw advances.
 */
#include "editor/editor_random.h"

#include <cstdint>

namespace {

uint32_t random_state = 1;

}  // namespace

void editor_random_seed(unsigned seed) { random_state = seed; }

int editor_random_next() {
  random_state = random_state * 1103515245u + 12345u;
  return (int)((random_state / 65536) % 32768);
}
