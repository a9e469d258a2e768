// Scrambled data files (".scram", ".gz.scram"): a 64-byte header holding the
// file's AES-256 key and plaintext length, enciphered with the game's RSA
// public key, then the plaintext in 16-byte blocks, each enciphered on its
// own after its first four bytes were XORed with its offset. The game holds
// the private key and deciphers while it reads.
#pragma once

#include <cstdint>
#include <cstdio>

#include "files/aes.h"

enum { SCRAMBLE_HEADER_BYTES = 64, SCRAMBLE_CHECK_BYTES = 6 };

struct ScrambledReader {
  FILE* file;           // the stream's file, not owned
  int64_t available;    // file bytes the reader may still take (the member's end)
  AesContext aes;
  uint8_t block[16];    // the deciphered block that holds the position
  uint32_t position;    // offset of the next plaintext byte
  uint32_t length;      // plaintext length from the header
};

// Reads the header at the file's current position, at most limit bytes of
// the file belonging to this scrambled data (the member size inside an
// archive). Null when the header is short, was made for another key, or
// declares the invalid length 0xFFFFFFFF.
ScrambledReader* scrambled_open(FILE* file, int64_t limit);
// Stores up to length plaintext bytes; fewer only at the end of the data.
int scrambled_read(ScrambledReader* reader, uint8_t* buffer, int length);
void scrambled_close(ScrambledReader* reader);

// Deciphers a 64-byte header with the game's private key into its plain
// 64 bytes; 1 when its check constant matches.
int scrambled_header_decipher(const uint8_t cipher[SCRAMBLE_HEADER_BYTES], uint8_t plain[SCRAMBLE_HEADER_BYTES]);
