// RIPEMD-160, the game's one digest: the start-up check of the game data,
// track digests and the values the network compares. Digests are shown and
// compared as 40 hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>

struct Ripemd160Context {
  uint32_t chain[5];
  uint32_t count_low;  // bytes added, 64 bits as two words
  uint32_t count_high;
  uint8_t buffer[64];
  int buffered;        // 0..63
  uint8_t digest[20];  // valid after ripemd160_final
};

void ripemd160_init(Ripemd160Context* context);
void ripemd160_update(Ripemd160Context* context, const void* data, size_t length);
// Pads and finishes; the digest is then in the context, which must be
// started again before reuse.
void ripemd160_final(Ripemd160Context* context);
// The compression function on one block of 16 little-endian words.
void ripemd160_compress(Ripemd160Context* context, const uint32_t words[16]);

// 1 when the 20-byte digest equals the one written as 40 hexadecimal digits
// (either letter case), else 0.
int digest_matches_hex(const char* hex, const uint8_t digest[20]);
