/*
 * Expands a 32-byte key into fifteen 16-byte round keys, then enciphers single blocks in place
 * with them. Setup has to fill the key struct before the first block call; block calls only read
 * it, so one setup serves many blocks.
 */
#include "tools/pack/aes_encrypt.h"

#include "files/aes_field.h"

namespace {

constexpr AesSboxes boxes = aes_sboxes_make();

}  // namespace

void aes_encrypt_setup(AesEncryptKey* key, const uint8_t bytes[32]) {
  uint8_t* w = key->round_keys;
  for (int i = 0; i < 32; i++) w[i] = bytes[i];
  uint8_t rcon = 1;
  for (int i = 8; i < 60; i++) {
    uint8_t t[4] = {w[4 * i - 4], w[4 * i - 3], w[4 * i - 2], w[4 * i - 1]};
    // Words follow a cycle of eight, the key's length in words: word 8 mixes in word 7 rotated,
    // substituted and xored with rcon, word 12 takes word 11 substituted only, and words 9 to 11
    // take their predecessor unchanged.
    if (i % 8 == 0) {
      uint8_t first = t[0];
      t[0] = uint8_t(boxes.sbox[t[1]] ^ rcon);
      t[1] = boxes.sbox[t[2]];
      t[2] = boxes.sbox[t[3]];
      t[3] = boxes.sbox[first];
      rcon = gf_double(rcon);
    } else if (i % 8 == 4) {
      for (auto& b : t) b = boxes.sbox[b];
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
      for (int r = 0; r < 4; r++) s[4 * c + r] = boxes.sbox[block[4 * ((c + r) % 4) + r]];
    }
    // Round 14 skips the column mixing, as AES requires of its last round.
    if (round < 14) {
      for (int c = 0; c < 4; c++) {
        uint8_t* col = s + 4 * c;
        uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        uint8_t all = uint8_t(a0 ^ a1 ^ a2 ^ a3);
        // a0 ^ all leaves a1 ^ a2 ^ a3, so the result is 2*a0 ^ 3*a1 ^ a2 ^ a3 in the field.
        col[0] = uint8_t(a0 ^ all ^ gf_double(uint8_t(a0 ^ a1)));
        col[1] = uint8_t(a1 ^ all ^ gf_double(uint8_t(a1 ^ a2)));
        col[2] = uint8_t(a2 ^ all ^ gf_double(uint8_t(a2 ^ a3)));
        col[3] = uint8_t(a3 ^ all ^ gf_double(uint8_t(a3 ^ a0)));
      }
    }
    for (int i = 0; i < 16; i++) block[i] = uint8_t(s[i] ^ rk[16 * round + i]);
  }
}
