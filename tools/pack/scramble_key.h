// The scrambling key pair of the data tools: RSA with a 512-bit modulus
// n = p q (p > q) and public exponent e, the private key in its five
// Chinese-remainder numbers, and the 6-byte check constant that proves a
// header was deciphered with the matching key. The tools generate it from a
// seed, keep it in a key file, and write the game's half into a header.
#pragma once

#include <cstdint>
#include <string>

struct ScrambleKey {
  // Numbers are little-endian bytes, byte 0 least significant.
  uint8_t n[64];
  uint32_t e;
  uint8_t p[32], q[32], dp[32], dq[32], qinv[32];
  uint8_t check[6];
};

// The same seed always gives the same key.
void scramble_key_generate(const std::string& seed, ScrambleKey* key);
// A text file of "name hex" lines, numbers written most significant digit first.
int scramble_key_write(const std::string& path, const ScrambleKey& key);
int scramble_key_read(const std::string& path, ScrambleKey* key);
// The game's build setting: the private numbers and the check constant.
std::string scramble_key_game_header(const ScrambleKey& key);
// 1 when the numbers fit together: n = p q, p > q, and the exponents and the
// coefficient invert what they should.
int scramble_key_consistent(const ScrambleKey& key);

// c = m^e mod n over 64-byte little-endian numbers; m must be below n.
void scramble_rsa_public(const ScrambleKey& key, const uint8_t m[64], uint8_t c[64]);
