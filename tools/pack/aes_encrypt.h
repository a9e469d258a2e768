// AES-256 block encryption (FIPS-197) for scrambling data files. The game
// only deciphers; the enciphering side lives in the tools alone.
#pragma once

#include <cstdint>

struct AesEncryptKey {
  uint8_t round_keys[240];
};

void aes_encrypt_setup(AesEncryptKey* key, const uint8_t bytes[32]);
void aes_encrypt_block(const AesEncryptKey* key, uint8_t block[16]);
