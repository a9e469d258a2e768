// AES-256 block decryption (FIPS-197), the cipher of scrambled data files.
// Only the game's side lives here: the key schedule and decryption. Blocks
// are deciphered one by one, with no chaining between them.
#pragma once

#include <cstddef>
#include <cstdint>

struct AesContext {
  // The decryption round keys in the order they are applied (the equivalent
  // inverse cipher of FIPS-197 5.3.5), 15 keys of 16 bytes.
  uint8_t round_keys[240];
};

void aes_key_setup(AesContext* context, const uint8_t key[32]);
void aes_decrypt_block(const AesContext* context, uint8_t block[16]);
// Deciphers count consecutive 16-byte blocks in place; with the processor's
// AES instructions when it has them.
void aes_decrypt_blocks(const AesContext* context, uint8_t* blocks, size_t count);
// Wipes the key material.
void aes_context_clear(AesContext* context);

// For tests and benchmarks: 0 forces the plain code, 1 allows the processor's
// AES instructions again. Returns whether they are available at all.
int aes_hardware_allow(int allow);
