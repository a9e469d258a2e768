/*
 * Builds scrambled data in one pass: the header is filled and enciphered with RSA, then the same
 * AES key enciphers the text block by block behind it. An empty text gives the 64 header bytes
 * alone.
 */
#include "tools/pack/scramble_write.h"

#include <cstring>

#include "tools/pack/aes_encrypt.h"
#include "tools/pack/random.h"

std::string scramble_bytes_declaring(const ScrambleKey& key, const uint8_t aes_key[32], const std::string& plain,
                                     uint32_t declared_length) {
  uint8_t header[64] = {};
  memcpy(header, aes_key, 32);
  for (int i = 0; i < 4; i++) header[32 + i] = uint8_t(declared_length >> (8 * i));
  // Bytes 46 to 63 stay zero and byte 63 is the most significant, so the number is far below the
  // 512-bit modulus, as scramble_rsa_public requires.
  memcpy(header + 40, key.check, 6);
  uint8_t cipher[64];
  scramble_rsa_public(key, header, cipher);
  std::string out(reinterpret_cast<const char*>(cipher), 64);
  AesEncryptKey aes;
  aes_encrypt_setup(&aes, aes_key);
  for (size_t offset = 0; offset < plain.size(); offset += 16) {
    uint8_t block[16] = {};
    size_t n = plain.size() - offset < 16 ? plain.size() - offset : 16;
    memcpy(block, plain.data() + offset, n);
    // Mixed in before enciphering, so that equal plaintext blocks at different offsets give
    // different cipher blocks.
    for (int i = 0; i < 4; i++) block[i] ^= uint8_t(uint32_t(offset) >> (8 * i));
    aes_encrypt_block(&aes, block);
    out.append(reinterpret_cast<const char*>(block), 16);
  }
  return out;
}

std::string scramble_bytes(const ScrambleKey& key, const uint8_t aes_key[32], const std::string& plain) {
  return scramble_bytes_declaring(key, aes_key, plain, uint32_t(plain.size()));
}

void scramble_file_key(const std::string& seed, const std::string& name, uint8_t aes_key[32]) {
  ToolRandom random;
  tool_random_seed(&random, "file key " + seed + "\n" + name);
  tool_random_bytes(&random, aes_key, 32);
}
