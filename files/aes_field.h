// AES's field arithmetic and its S-box, worked out at compile time. Header
// only, so the packing tools that encipher (and may not link the file
// library, which is built with their key) share it with the game.
#pragma once

#include <cstdint>

constexpr uint8_t gf_double(uint8_t a) { return uint8_t((a << 1) ^ ((a & 0x80) ? 0x1b : 0)); }

constexpr uint8_t rotl8(uint8_t x, int n) { return uint8_t((x << n) | (x >> (8 - n))); }

struct AesSboxes {
  uint8_t sbox[256];
  uint8_t inverse_sbox[256];
};

// The S-box from each element's inverse and the affine map, and its inverse.
constexpr AesSboxes aes_sboxes_make() {
  AesSboxes t{};
  // Powers of the generator 3 give every non-zero element and its inverse.
  uint8_t power[255]{};
  uint8_t log[256]{};
  uint8_t g = 1;
  for (int i = 0; i < 255; i++) {
    power[i] = g;
    log[g] = uint8_t(i);
    g = uint8_t(g ^ gf_double(g));
  }
  for (int x = 0; x < 256; x++) {
    uint8_t inverse = x ? power[(255 - log[x]) % 255] : 0;
    uint8_t s = uint8_t(inverse ^ rotl8(inverse, 1) ^ rotl8(inverse, 2) ^ rotl8(inverse, 3) ^ rotl8(inverse, 4) ^ 0x63);
    t.sbox[x] = s;
    t.inverse_sbox[s] = uint8_t(x);
  }
  return t;
}
