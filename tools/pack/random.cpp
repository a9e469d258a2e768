/*
 * Hashes a seed text into a 64-bit state, then steps that state for each number drawn.
 */
#include "tools/pack/random.h"

void tool_random_seed(ToolRandom* random, const std::string& seed) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : seed) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  random->state = hash;
}

uint64_t tool_random_next(ToolRandom* random) {
  uint64_t z = (random->state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// Unused bytes of the last number are dropped, so two calls for 4 bytes differ from one for 8.
void tool_random_bytes(ToolRandom* random, uint8_t* bytes, int count) {
  for (int i = 0; i < count; i += 8) {
    uint64_t v = tool_random_next(random);
    for (int j = 0; j < 8 && i + j < count; j++) bytes[i + j] = uint8_t(v >> (8 * j));
  }
}
