#include "tools/pack/aes_encrypt.h"

namespace {

uint8_t gf_double(uint8_t a) { return uint8_t((a << 1) ^ ((a & 0x80) ? 0x1b : 0)); }

uint8_t rotl8(uint8_t x, int n) { return uint8_t((x << n) | (x >> (8 - n))); }

struct SBox {
  uint8_t s[256];
  SBox() {
    uint8_t power[255], log[256] = {};
    uint8_t g = 1;
    for (int i = 0; i < 255; i++) {
      power[i] = g;
      log[g] = uint8_t(i);
      g = uint8_t(g ^ gf_double(g));
    }
    for (int x = 0; x < 256; x++) {
      uint8_t inverse = x ? power[(255 - log[x]) % 255] : 0;
      s[x] = uint8_t(inverse ^ rotl8(inverse, 1) ^ rotl8(inverse, 2) ^ rotl8(inverse, 3) ^ rotl8(inverse, 4) ^ 0x63);
    }
  }
};

const SBox sbox;

}  // namespace

void aes_encrypt_setup(AesEncryptKey* key, const uint8_t bytes[32]) {
  uint8_t* w = key->round_keys;
  for (int i = 0; i < 32; i++) w[i] = bytes[i];
  uint8_t rcon = 1;
  for (int i = 8; i < 60; i++) {
    uint8_t t[4] = {w[4 * i - 4], w[4 * i - 3], w[4 * i - 2], w[4 * i - 1]};
    if (i % 8 == 0) {
      uint8_t first = t[0];
      t[0] = uint8_t(sbox.s[t[1]] ^ rcon);
      t[1] = sbox.s[t[2]];
      t[2] = sbox.s[t[3]];
      t[3] = sbox.s[first];
      rcon = gf_double(rcon);
    } else if (i % 8 == 4) {
      for (auto& b : t) b = sbox.s[b];
    }
    for (int j = 0; j < 4; j++) w[4 * i + j] = uint8_t(w[4 * (i - 8) + j] ^ t[j]);
  }
}

void aes_encrypt_block(const AesEncryptKey* key, uint8_t block[16]) {
  const uint8_t* rk = key->round_keys;
  for (int i = 0; i < 16; i++) block[i] ^= rk[i];
  for (int round = 1; round <= 14; round++) {
    uint8_t s[16];
    // SubBytes and ShiftRows: byte (row r, column c) comes from column c + r.
    for (int c = 0; c < 4; c++) {
      for (int r = 0; r < 4; r++) s[4 * c + r] = sbox.s[block[4 * ((c + r) % 4) + r]];
    }
    if (round < 14) {
      for (int c = 0; c < 4; c++) {
        uint8_t* col = s + 4 * c;
        uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        uint8_t all = uint8_t(a0 ^ a1 ^ a2 ^ a3);
        col[0] = uint8_t(a0 ^ all ^ gf_double(uint8_t(a0 ^ a1)));
        col[1] = uint8_t(a1 ^ all ^ gf_double(uint8_t(a1 ^ a2)));
        col[2] = uint8_t(a2 ^ all ^ gf_double(uint8_t(a2 ^ a3)));
        col[3] = uint8_t(a3 ^ all ^ gf_double(uint8_t(a3 ^ a0)));
      }
    }
    for (int i = 0; i < 16; i++) block[i] = uint8_t(s[i] ^ rk[16 * round + i]);
  }
}
