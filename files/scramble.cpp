/*
 * Turns a scrambled file into a forward-only run of plaintext bytes. scrambled_open deciphers the
 * header and keeps the AES key schedule and the length; scrambled_read then serves bytes until
 * scrambled_close wipes and frees the reader. File bytes are taken through file_take, so available
 * bounds what is consumed. position counts the bytes delivered and, modulo 16, indexes the block
 * held between calls, so the two must stay in step.
 */
#include "files/scramble.h"

#include <cstdlib>
#include <cstring>

#include "files/bignum.h"
// The private key and the check constant: written into the build tree by the
// key generator, from the same key file the scrambling tool uses.
#include "scramble_key.h"

namespace {

enum { KEY_PART_BYTES = 32, READ_BLOCKS_AT_ONCE = 4096 };

// Volatile stores are kept by the compiler, which may drop a plain memset on memory that is about
// to die.
void wipe(void* p, size_t size) {
  volatile uint8_t* bytes = static_cast<volatile uint8_t*>(p);
  for (size_t i = 0; i < size; i++) bytes[i] = 0;
}

int file_take(ScrambledReader* reader, uint8_t* buffer, int wanted) {
  if (wanted > reader->available) wanted = int(reader->available);
  if (wanted <= 0) return 0;
  int got = int(fread(buffer, 1, size_t(wanted), reader->file));
  reader->available -= got;
  return got;
}

// The block's offset was XORed into its first four bytes before enciphering.
void unmask(uint8_t* block, uint32_t offset) {
  block[0] ^= uint8_t(offset);
  block[1] ^= uint8_t(offset >> 8);
  block[2] ^= uint8_t(offset >> 16);
  block[3] ^= uint8_t(offset >> 24);
}

}  // namespace

// Works modulo p and q separately, then joins the halves as m2 + q * ((m1 - m2) * qinv mod p).
// plain is written even when the check fails, so the result must be tested before plain is used.
int scrambled_header_decipher(const uint8_t cipher[SCRAMBLE_HEADER_BYTES], uint8_t plain[SCRAMBLE_HEADER_BYTES]) {
  // The key is assembled here for this one header and wiped afterwards.
  struct Key {
    Bignum p, q, dp, dq, qinv;
    BignumReciprocal rp, rq;
    Bignum c, m1, m2, h;
  } k;
  bignum_from_bytes(&k.p, scramble_key_p, KEY_PART_BYTES);
  bignum_from_bytes(&k.q, scramble_key_q, KEY_PART_BYTES);
  bignum_from_bytes(&k.dp, scramble_key_dp, KEY_PART_BYTES);
  bignum_from_bytes(&k.dq, scramble_key_dq, KEY_PART_BYTES);
  bignum_from_bytes(&k.qinv, scramble_key_qinv, KEY_PART_BYTES);
  bignum_reciprocal(&k.p, &k.rp);
  bignum_reciprocal(&k.q, &k.rq);
  bignum_from_bytes(&k.c, cipher, SCRAMBLE_HEADER_BYTES);
  bignum_powmod(&k.c, &k.dp, &k.p, &k.rp, &k.m1);
  bignum_powmod(&k.c, &k.dq, &k.q, &k.rq, &k.m2);
  // Chinese-remainder recombination; p > q keeps m1 + p above m2.
  if (bignum_compare(&k.m1, &k.m2) < 0) bignum_add(&k.m1, &k.p, &k.m1);
  // With p = 11, q = 7, qinv = 8 and the message 23: m1 = 1 was raised to 12, m2 = 2, h = 10 * 8
  // mod 11 = 3, and 2 + 3 * 7 = 23.
  bignum_subtract(&k.m1, &k.m2, &k.h);
  bignum_multiply(&k.h, &k.qinv, &k.h);
  bignum_reduce(&k.h, &k.p, &k.rp, &k.h);
  bignum_multiply(&k.h, &k.q, &k.h);
  bignum_add(&k.m2, &k.h, &k.h);
  bignum_to_bytes(&k.h, plain, SCRAMBLE_HEADER_BYTES);
  wipe(&k, sizeof k);
  return memcmp(plain + 40, scramble_check, SCRAMBLE_CHECK_BYTES) == 0;
}

ScrambledReader* scrambled_open(FILE* file, int64_t limit) {
  ScrambledReader* reader = static_cast<ScrambledReader*>(calloc(1, sizeof(ScrambledReader)));
  if (!reader) return nullptr;
  reader->file = file;
  reader->available = limit;
  uint8_t cipher[SCRAMBLE_HEADER_BYTES], plain[SCRAMBLE_HEADER_BYTES];
  if (file_take(reader, cipher, SCRAMBLE_HEADER_BYTES) < SCRAMBLE_HEADER_BYTES) {
    perror("fread error");
    free(reader);
    return nullptr;
  }
  int good = scrambled_header_decipher(cipher, plain);
  // Little-endian: 0x10 0x27 0 0 gives 10000. The casts come first because a byte of 0x80 or more
  // shifted by 24 would overflow an int.
  uint32_t length = uint32_t(plain[32]) | uint32_t(plain[33]) << 8 | uint32_t(plain[34]) << 16 |
                    uint32_t(plain[35]) << 24;
  if (good && length != 0xffffffffu) {
    aes_key_setup(&reader->aes, plain);
    reader->length = length;
  }
  wipe(plain, sizeof plain);
  if (!good || length == 0xffffffffu) {
    free(reader);
    return nullptr;
  }
  return reader;
}

// Runs in three steps: the rest of the held block, whole blocks, then a tail through the held
// block. From position 10, a request for 40 bytes takes 6, 32 and 2.
int scrambled_read(ScrambledReader* reader, uint8_t* buffer, int length) {
  int stored = 0;
  uint32_t end = reader->length;
  while (stored < length && reader->position < end && reader->position % 16 != 0) {
    buffer[stored++] = reader->block[reader->position++ % 16];
  }
  // Whole blocks are read straight into the caller's buffer, many at a time.
  while (length - stored >= 16 && end - reader->position >= 16) {
    uint32_t blocks = uint32_t(length - stored) / 16;
    if (blocks > (end - reader->position) / 16) blocks = (end - reader->position) / 16;
    if (blocks > READ_BLOCKS_AT_ONCE) blocks = READ_BLOCKS_AT_ONCE;
    uint8_t* out = buffer + stored;
    int wanted = int(blocks * 16);
    int got = file_take(reader, out, wanted);
    // Only complete blocks can be deciphered: if 40 of 64 bytes arrive, 32 count as stored and the
    // last 8 are ignored.
    uint32_t whole = uint32_t(got) / 16;
    aes_decrypt_blocks(&reader->aes, out, whole);
    for (uint32_t i = 0; i < whole; i++) unmask(out + 16 * i, reader->position + 16 * i);
    stored += int(whole * 16);
    reader->position += whole * 16;
    if (got < wanted) {
      reader->position = end;  // the file ends early: so does the data
      return stored;
    }
  }
  while (stored < length && reader->position < end) {
    if (reader->position % 16 == 0) {
      if (file_take(reader, reader->block, 16) < 16) {
        reader->position = end;
        break;
      }
      aes_decrypt_block(&reader->aes, reader->block);
      unmask(reader->block, reader->position);
    }
    buffer[stored++] = reader->block[reader->position++ % 16];
  }
  return stored;
}

// Accepts null, so stream_close can call it for any stream; the file stays open for its owner to
// close.
void scrambled_close(ScrambledReader* reader) {
  if (!reader) return;
  aes_context_clear(&reader->aes);
  wipe(reader->block, sizeof reader->block);
  free(reader);
}
