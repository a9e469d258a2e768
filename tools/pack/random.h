// The data tools' deterministic random bytes (SplitMix64 over a hash of a
// seed text): the same seed gives the same bytes on every machine. Not for
// anything that must stay secret from someone who knows the seed.
#pragma once

#include <cstdint>
#include <string>

struct ToolRandom {
  uint64_t state;
};

void tool_random_seed(ToolRandom* random, const std::string& seed);
uint64_t tool_random_next(ToolRandom* random);
void tool_random_bytes(ToolRandom* random, uint8_t* bytes, int count);
