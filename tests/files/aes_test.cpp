/*
 * Checks AES decryption with 32-byte keys against a published example and against the encryption
 * used by the tools. Each test runs the decryption with the processor's instructions allowed and
 * then refused, expecting the same plain text. That switch outlasts a test, so both turn it back
 * on at the end.
 */
#include "files/aes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tools/pack/aes_encrypt.h"
#include "tools/pack/random.h"

namespace {

std::string hex(const uint8_t* bytes, int count) {
  std::string out;
  // Two digits and the terminating zero; a byte never needs more.
  char two[3];
  for (int i = 0; i < count; i++) {
    snprintf(two, sizeof two, "%02x", bytes[i]);
    out += two;
  }
  return out;
}

// FIPS-197 appendix C.3, through both the plain code and the processor's
// instructions (when it has them), and the tools' encryption.
TEST(AesTest, MatchesThePublishedExample) {
  uint8_t key[32];
  for (int i = 0; i < 32; i++) key[i] = uint8_t(i);
  const uint8_t plain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                             0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  AesEncryptKey encrypt;
  aes_encrypt_setup(&encrypt, key);
  uint8_t block[16];
  memcpy(block, plain, 16);
  aes_encrypt_block(&encrypt, block);
  EXPECT_EQ(hex(block, 16), "8ea2b7ca516745bfeafc49904b496089");
  AesContext context;
  aes_key_setup(&context, key);
  for (int hardware : {1, 0}) {
    aes_hardware_allow(hardware);
    uint8_t copy[16];
    // Decryption overwrites its input, so each pass starts from a fresh copy of the ciphertext.
    memcpy(copy, block, 16);
    aes_decrypt_block(&context, copy);
    EXPECT_EQ(hex(copy, 16), hex(plain, 16)) << "hardware " << hardware;
  }
  aes_hardware_allow(1);
  aes_context_clear(&context);
  // Clearing must leave no key material behind in the context.
  for (uint8_t b : context.round_keys) ASSERT_EQ(b, 0);
}

TEST(AesTest, RandomBlocksRoundTripAlike) {
  ToolRandom random;
  tool_random_seed(&random, "aes test");
  for (int round = 0; round < 20; round++) {
    uint8_t key[32], blocks[16 * 9], original[16 * 9];
    tool_random_bytes(&random, key, 32);
    tool_random_bytes(&random, original, sizeof original);
    AesEncryptKey encrypt;
    aes_encrypt_setup(&encrypt, key);
    AesContext context;
    aes_key_setup(&context, key);
    for (int hardware : {1, 0}) {
      aes_hardware_allow(hardware);
      memcpy(blocks, original, sizeof blocks);
      // Blocks are encrypted one at a time but decrypted in one call, which matches only if no
      // block depends on its neighbours. Nine is odd, so code working on pairs or larger even
      // groups would have one left over.
      for (int i = 0; i < 9; i++) aes_encrypt_block(&encrypt, blocks + 16 * i);
      aes_decrypt_blocks(&context, blocks, 9);
      EXPECT_EQ(memcmp(blocks, original, sizeof blocks), 0) << "hardware " << hardware;
    }
  }
  aes_hardware_allow(1);
}

}  // namespace
