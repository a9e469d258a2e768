// Writing scrambled data: a 64-byte RSA header carrying the file's AES-256
// key, its plaintext length and the check constant, then the plaintext in
// 16-byte blocks, each XORed with its offset in its first four bytes and
// enciphered on its own; the last block is padded with zeros.
#pragma once

#include <cstdint>
#include <string>

#include "tools/pack/scramble_key.h"

std::string scramble_bytes(const ScrambleKey& key, const uint8_t aes_key[32], const std::string& plain);
// The same with a declared length other than the plaintext's (for tests of
// bad headers); declared_length 0xFFFFFFFF is refused by the game.
std::string scramble_bytes_declaring(const ScrambleKey& key, const uint8_t aes_key[32], const std::string& plain,
                                     uint32_t declared_length);
// A per-file AES key derived from a seed and the file's name, so that the
// same data always scrambles to the same bytes.
void scramble_file_key(const std::string& seed, const std::string& name, uint8_t aes_key[32]);
