/*
 * Turns a run of bytes of any length into a 20-byte RIPEMD-160 digest and compares digests with
 * their hexadecimal form. Bytes gather in the context's 64-byte buffer; each time it fills, it is
 * read as 16 words and mixed into the five chain words, which carry the state from block to block.
 * A context must be initialised first, may then be updated in pieces of any size, and is finished
 * once, which pads the last block and writes the chain out as the digest.
 */
#include "files/ripemd160.h"

namespace {

// Step j of the left line reads words[LEFT_WORD[j]]. Each row is one round and holds every index
// 0..15 once, so a round uses the whole block.
const uint8_t LEFT_WORD[80] = {
    0, 1, 2,  3,  4,  5,  6,  7,  8, 9, 10, 11, 12, 13, 14, 15,  //
    7, 4, 13, 1,  10, 6,  15, 3,  12, 0, 9,  5,  2,  14, 11, 8,  //
    3, 10, 14, 4, 9,  15, 8,  1,  2, 7, 0,  6,  13, 11, 5,  12,  //
    1, 9, 11, 10, 0,  8,  12, 4,  13, 3, 7,  15, 14, 5,  6,  2,  //
    4, 0, 5,  9,  7,  12, 2,  10, 14, 1, 3,  8,  11, 6,  15, 13};
const uint8_t RIGHT_WORD[80] = {
    5,  14, 7,  0, 9, 2,  11, 4,  13, 6,  15, 8,  1,  10, 3,  12,  //
    6,  11, 3,  7, 0, 13, 5,  10, 14, 15, 8,  12, 4,  9,  1,  2,   //
    15, 5,  1,  3, 7, 14, 6,  9,  11, 8,  12, 2,  10, 0,  4,  13,  //
    8,  6,  4,  1, 3, 11, 15, 0,  5,  12, 2,  13, 9,  7,  10, 14,  //
    12, 15, 10, 4, 1, 5,  8,  7,  6,  2,  13, 14, 0,  3,  9,  11};
// Rotation counts per step, laid out like the word tables; they stay within 5..15, as rotate_left
// needs.
const uint8_t LEFT_SHIFT[80] = {
    11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,  //
    7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15, 9,  11, 7,  13, 12,  //
    11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,   //
    11, 12, 14, 15, 14, 15, 9,  8,  9,  14, 5,  6,  8,  6,  5,  12,  //
    9,  15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
const uint8_t RIGHT_SHIFT[80] = {
    8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,   //
    9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12, 7,  6,  15, 13, 11,  //
    9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,   //
    15, 5,  8,  11, 14, 14, 6,  14, 6,  9,  12, 9,  12, 5,  15, 8,   //
    8,  5,  12, 9,  12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};
const uint32_t LEFT_CONSTANT[5] = {0x00000000u, 0x5a827999u, 0x6ed9eba1u, 0x8f1bbcdcu, 0xa953fd4eu};
const uint32_t RIGHT_CONSTANT[5] = {0x50a28be6u, 0x5c4dd124u, 0x6d703ef3u, 0x7a6d76e9u, 0x00000000u};

// n must be 1..31: with 0 the right shift would be by 32 bits, which is undefined for a 32-bit
// value.
uint32_t rotate_left(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The five Boolean functions; the left line uses them in order 0..4 over its
// rounds, the right line in order 4..0.
uint32_t round_function(int round, uint32_t x, uint32_t y, uint32_t z) {
  switch (round) {
    case 0: return x ^ y ^ z;
    case 1: return (x & y) | (~x & z);
    case 2: return (x | ~y) ^ z;
    case 3: return (x & z) | (y & ~z);
    default: return x ^ (y | ~z);
  }
}

// Builds the words by shifts, so the result does not depend on the machine's byte order: bytes 01
// 02 03 04 give 0x04030201. The buffered count is left for the caller to reset.
void buffer_compress(Ripemd160Context* context) {
  uint32_t words[16];
  for (int i = 0; i < 16; i++) {
    const uint8_t* b = context->buffer + 4 * i;
    words[i] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }
  ripemd160_compress(context, words);
}

}  // namespace

void ripemd160_init(Ripemd160Context* context) {
  context->chain[0] = 0x67452301u;
  context->chain[1] = 0xefcdab89u;
  context->chain[2] = 0x98badcfeu;
  context->chain[3] = 0x10325476u;
  context->chain[4] = 0xc3d2e1f0u;
  context->count_low = 0;
  context->count_high = 0;
  context->buffered = 0;
}

void ripemd160_compress(Ripemd160Context* context, const uint32_t words[16]) {
  uint32_t* h = context->chain;
  uint32_t al = h[0], bl = h[1], cl = h[2], dl = h[3], el = h[4];
  uint32_t ar = h[0], br = h[1], cr = h[2], dr = h[3], er = h[4];
  for (int j = 0; j < 80; j++) {
    // 80 steps in five rounds of 16: step 37 belongs to round 2.
    int round = j / 16;
    uint32_t t = rotate_left(al + round_function(round, bl, cl, dl) + words[LEFT_WORD[j]] + LEFT_CONSTANT[round],
                             LEFT_SHIFT[j]) +
                 el;
    al = el;
    el = dl;
    dl = rotate_left(cl, 10);
    cl = bl;
    bl = t;
    // The right line runs the same step with its own tables and the functions in reverse, so round
    // 0 uses function 4.
    t = rotate_left(ar + round_function(4 - round, br, cr, dr) + words[RIGHT_WORD[j]] + RIGHT_CONSTANT[round],
                    RIGHT_SHIFT[j]) +
        er;
    ar = er;
    er = dr;
    dr = rotate_left(cr, 10);
    cr = br;
    br = t;
  }
  // Each new chain word adds an old word to one from each line. The first sum waits in t because
  // the old h[0] is still needed for h[4].
  uint32_t t = h[1] + cl + dr;
  h[1] = h[2] + dl + er;
  h[2] = h[3] + el + ar;
  h[3] = h[4] + al + br;
  h[4] = h[0] + bl + cr;
  h[0] = t;
}

void ripemd160_update(Ripemd160Context* context, const void* data, size_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < length; i++) {
    context->buffer[context->buffered++] = bytes[i];
    if (context->buffered == 64) {
      buffer_compress(context);
      context->buffered = 0;
    }
  }
  // Joined to 64 bits so that the carry crosses over: a low word of 0xffffffff plus 1 byte gives
  // low 0, high 1.
  uint64_t count = (uint64_t(context->count_high) << 32 | context->count_low) + length;
  context->count_low = uint32_t(count);
  context->count_high = uint32_t(count >> 32);
}

void ripemd160_final(Ripemd160Context* context) {
  int used = context->buffered;
  // A full buffer is compressed at once in the update, so used is at most 63 and the marker byte
  // fits.
  context->buffer[used] = 0x80;
  for (int i = used + 1; i < 64; i++) context->buffer[i] = 0;
  // The bit length needs bytes 56..63. With 55 bytes used the marker lands at 55 and all fits;
  // with 56 it would overlap, so this block goes out and a zeroed one carries the length.
  if (used > 55) {
    buffer_compress(context);
    for (int i = 0; i < 64; i++) context->buffer[i] = 0;
  }
  // Bytes times 8, with the three bits shifted out of the low word moved into the high one:
  // 0x20000000 bytes give low 0, high 1.
  uint32_t bits_low = context->count_low << 3;
  uint32_t bits_high = context->count_high << 3 | context->count_low >> 29;
  for (int i = 0; i < 4; i++) {
    context->buffer[56 + i] = uint8_t(bits_low >> (8 * i));
    context->buffer[60 + i] = uint8_t(bits_high >> (8 * i));
  }
  buffer_compress(context);
  context->buffered = 0;
  for (int i = 0; i < 5; i++) {
    for (int k = 0; k < 4; k++) context->digest[4 * i + k] = uint8_t(context->chain[i] >> (8 * k));
  }
}

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int digest_matches_hex(const char* hex, const uint8_t digest[20]) {
  for (int i = 0; i < 20; i++) {
    int high = hex_digit(hex[2 * i]);
    // Testing the first digit before reading the second keeps a short string from being read past
    // its terminating zero, which is no digit. Text after the 40th digit is not looked at.
    if (high < 0) return 0;
    int low = hex_digit(hex[2 * i + 1]);
    if (low < 0 || (high << 4 | low) != digest[i]) return 0;
  }
  return 1;
}
