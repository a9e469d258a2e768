/*
 * Turns a 32-byte key into fifteen round keys laid out for decryption, then deciphers 16-byte
 * blocks in place with them. aes_key_setup has to fill a context before blocks are deciphered with
 * it. Each call then takes either the processor's AES instructions or the table-driven loop; both
 * read the same round_keys bytes, so one context serves either. The lookup tables are constants,
 * and the choice of path rests on the process-wide switch hardware_allowed and a cached processor
 * check.
 */
#include "files/aes.h"

#include <cstring>

#include "files/aes_field.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define AES_HAVE_X86 1
#endif

namespace {

// Shift-and-add multiplication in AES's field, where adding is XOR: a doubles at each step and
// joins the result where b has a bit set. For b = 14 (binary 1110) the result is 2a ^ 4a ^ 8a.
constexpr uint8_t gf_multiply(uint8_t a, uint8_t b) {
  uint8_t result = 0;
  while (b) {
    if (b & 1) result ^= a;
    a = gf_double(a);
    b >>= 1;
  }
  return result;
}

struct AesTables {
  uint8_t sbox[256];
  uint8_t inverse_sbox[256];
  uint32_t td[4][256];  // inverse S-box and InvMixColumns of one byte, per row
};

// The tables are derived from the field arithmetic at compile time rather
// than typed in, so a wrong digit cannot hide in them.
constexpr AesTables aes_tables_make() {
  AesTables t{};
  AesSboxes boxes = aes_sboxes_make();
  for (int x = 0; x < 256; x++) {
    t.sbox[x] = boxes.sbox[x];
    t.inverse_sbox[x] = boxes.inverse_sbox[x];
  }
  for (int x = 0; x < 256; x++) {
    uint8_t si = t.inverse_sbox[x];
    uint32_t word = uint32_t(gf_multiply(si, 14)) << 24 | uint32_t(gf_multiply(si, 9)) << 16 |
                    uint32_t(gf_multiply(si, 13)) << 8 | uint32_t(gf_multiply(si, 11));
    // Each row is the one before turned right by a byte, so a column is four lookups XORed
    // together. For x = 0x7c the inverse S-box gives 1, so row 0 holds 0x0e090d0b and row 1 holds
    // 0x0b0e090d.
    for (int r = 0; r < 4; r++) {
      t.td[r][x] = word;
      word = (word >> 8) | (word << 24);
    }
  }
  return t;
}

constexpr AesTables tables = aes_tables_make();

// The first byte lands in the top bits whatever the machine's byte order; the table lookups count
// on row 0 of a column being there.
uint32_t load_be(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void store_be(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

uint32_t sub_word(uint32_t w) {
  return uint32_t(tables.sbox[w >> 24]) << 24 | uint32_t(tables.sbox[(w >> 16) & 255]) << 16 |
         uint32_t(tables.sbox[(w >> 8) & 255]) << 8 | tables.sbox[w & 255];
}

uint32_t inverse_mix_column(uint32_t w) {
  // The td rows hold the inverse S-box, which the forward S-box cancels.
  return tables.td[0][tables.sbox[w >> 24]] ^ tables.td[1][tables.sbox[(w >> 16) & 255]] ^
         tables.td[2][tables.sbox[(w >> 8) & 255]] ^ tables.td[3][tables.sbox[w & 255]];
}

void decrypt_plain(const uint8_t* rk, uint8_t* block) {
  uint32_t s0 = load_be(block) ^ load_be(rk);
  uint32_t s1 = load_be(block + 4) ^ load_be(rk + 4);
  uint32_t s2 = load_be(block + 8) ^ load_be(rk + 8);
  uint32_t s3 = load_be(block + 12) ^ load_be(rk + 12);
  const auto& td = tables.td;
  for (int round = 1; round < 14; round++) {
    rk += 16;
    // The inverse row shift is in the choice of columns: row r of column c comes from column c -
    // r, modulo 4. Column 0 so reads s0, s3, s2 and s1.
    uint32_t t0 = td[0][s0 >> 24] ^ td[1][(s3 >> 16) & 255] ^ td[2][(s2 >> 8) & 255] ^ td[3][s1 & 255] ^ load_be(rk);
    uint32_t t1 = td[0][s1 >> 24] ^ td[1][(s0 >> 16) & 255] ^ td[2][(s3 >> 8) & 255] ^ td[3][s2 & 255] ^ load_be(rk + 4);
    uint32_t t2 = td[0][s2 >> 24] ^ td[1][(s1 >> 16) & 255] ^ td[2][(s0 >> 8) & 255] ^ td[3][s3 & 255] ^ load_be(rk + 8);
    uint32_t t3 = td[0][s3 >> 24] ^ td[1][(s2 >> 16) & 255] ^ td[2][(s1 >> 8) & 255] ^ td[3][s0 & 255] ^ load_be(rk + 12);
    // All four new columns are computed from the old ones, so none may be overwritten before t3 is
    // done.
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  // Thirteen rounds have moved rk on by 208 bytes; this step reaches the last key at 224. The last
  // round has no InvMixColumns, hence the bare inverse S-box instead of td.
  rk += 16;
  const uint8_t* si = tables.inverse_sbox;
  uint32_t words[4] = {s0, s1, s2, s3};
  for (int c = 0; c < 4; c++) {
    uint32_t out = uint32_t(si[words[c] >> 24]) << 24 | uint32_t(si[(words[(c + 3) & 3] >> 16) & 255]) << 16 |
                   uint32_t(si[(words[(c + 2) & 3] >> 8) & 255]) << 8 | si[words[(c + 1) & 3] & 255];
    store_be(block + 4 * c, out ^ load_be(rk + 4 * c));
  }
}

#ifdef AES_HAVE_X86
// The target attribute lets this one function use AES instructions in a build that does not assume
// them. Call it only after hardware_present() has said yes, or the processor may fault on them.
__attribute__((target("aes,sse2"))) void decrypt_hardware(const uint8_t* rk, uint8_t* blocks, size_t count) {
  __m128i keys[15];
  // Unaligned loads, since a byte array promises no 16-byte alignment; the same goes for the
  // caller's blocks.
  for (int i = 0; i < 15; i++) keys[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rk + 16 * i));
  // Blocks do not chain, so four go through the rounds side by side.
  while (count >= 4) {
    __m128i* p = reinterpret_cast<__m128i*>(blocks);
    __m128i b0 = _mm_xor_si128(_mm_loadu_si128(p), keys[0]);
    __m128i b1 = _mm_xor_si128(_mm_loadu_si128(p + 1), keys[0]);
    __m128i b2 = _mm_xor_si128(_mm_loadu_si128(p + 2), keys[0]);
    __m128i b3 = _mm_xor_si128(_mm_loadu_si128(p + 3), keys[0]);
    for (int round = 1; round < 14; round++) {
      // aesdec applies InvMixColumns before it XORs the key, which is why aes_key_setup must have
      // put the middle keys through InvMixColumns too.
      b0 = _mm_aesdec_si128(b0, keys[round]);
      b1 = _mm_aesdec_si128(b1, keys[round]);
      b2 = _mm_aesdec_si128(b2, keys[round]);
      b3 = _mm_aesdec_si128(b3, keys[round]);
    }
    _mm_storeu_si128(p, _mm_aesdeclast_si128(b0, keys[14]));
    _mm_storeu_si128(p + 1, _mm_aesdeclast_si128(b1, keys[14]));
    _mm_storeu_si128(p + 2, _mm_aesdeclast_si128(b2, keys[14]));
    _mm_storeu_si128(p + 3, _mm_aesdeclast_si128(b3, keys[14]));
    blocks += 64;
    count -= 4;
  }
  // The zero to three blocks left over.
  for (; count; count--, blocks += 16) {
    __m128i* p = reinterpret_cast<__m128i*>(blocks);
    __m128i b = _mm_xor_si128(_mm_loadu_si128(p), keys[0]);
    for (int round = 1; round < 14; round++) b = _mm_aesdec_si128(b, keys[round]);
    _mm_storeu_si128(p, _mm_aesdeclast_si128(b, keys[14]));
  }
}

bool hardware_present() {
  static const bool present = __builtin_cpu_supports("aes");
  return present;
}
#else
void decrypt_hardware(const uint8_t*, uint8_t*, size_t) {}
bool hardware_present() { return false; }
#endif

bool hardware_allowed = true;

}  // namespace

void aes_key_setup(AesContext* context, const uint8_t key[32]) {
  uint32_t w[60];
  for (int i = 0; i < 8; i++) w[i] = load_be(key + 4 * i);
  uint32_t rcon = 0x01000000;
  for (int i = 8; i < 60; i++) {
    uint32_t temp = w[i - 1];
    // Every eighth word is rotated, substituted and mixed with a round constant. The constant sits
    // in the top byte and doubles from 1 to 0x40 over its seven uses, at i = 8 to 56.
    if (i % 8 == 0) {
      temp = sub_word((temp << 8) | (temp >> 24)) ^ rcon;
      rcon = uint32_t(gf_double(uint8_t(rcon >> 24))) << 24;
    } else if (i % 8 == 4) {
      // A 256-bit key has one more substitution halfway through each group of eight words, without
      // rotation or constant.
      temp = sub_word(temp);
    }
    w[i] = w[i - 8] ^ temp;
  }
  // Decryption applies the last encryption key first; the middle keys go
  // through InvMixColumns so that each round is one table pass.
  for (int round = 0; round <= 14; round++) {
    // Round 0 takes words 56 to 59 and round 14 takes words 0 to 3.
    const uint32_t* source = w + 4 * (14 - round);
    for (int c = 0; c < 4; c++) {
      uint32_t word = (round == 0 || round == 14) ? source[c] : inverse_mix_column(source[c]);
      store_be(context->round_keys + 16 * round + 4 * c, word);
    }
  }
  // Writing through volatile keeps the compiler from dropping stores to an array that is about to
  // go out of scope.
  volatile uint32_t* wipe = w;
  for (int i = 0; i < 60; i++) wipe[i] = 0;
}

void aes_decrypt_block(const AesContext* context, uint8_t block[16]) { aes_decrypt_blocks(context, block, 1); }

void aes_decrypt_blocks(const AesContext* context, uint8_t* blocks, size_t count) {
  if (hardware_allowed && hardware_present()) {
    decrypt_hardware(context->round_keys, blocks, count);
    return;
  }
  for (size_t i = 0; i < count; i++) decrypt_plain(context->round_keys, blocks + 16 * i);
}

// The context needs aes_key_setup again before its next use. The volatile pointer serves as in the
// key schedule.
void aes_context_clear(AesContext* context) {
  volatile uint8_t* p = context->round_keys;
  for (size_t i = 0; i < sizeof context->round_keys; i++) p[i] = 0;
}

// The result does not depend on allow, so a caller can learn whether forcing the plain code makes
// any difference.
int aes_hardware_allow(int allow) {
  hardware_allowed = allow != 0;
  return hardware_present() ? 1 : 0;
}
