/*
 * Checks the big-number arithmetic against 128-bit integers that the compiler computes itself, and
 * checks how it wraps at its full width. Values enter through from and come back through low128,
 * both little-endian, so results can be compared as plain integers. Within a round, one modulus
 * and its reciprocal serve both the reduction and the power.
 */
#include "files/bignum.h"

#include <gtest/gtest.h>

#include "tools/pack/random.h"

namespace {

using u128 = unsigned __int128;

Bignum from(u128 v) {
  uint8_t bytes[16];
  for (int i = 0; i < 16; i++) bytes[i] = uint8_t(v >> (8 * i));
  Bignum x;
  bignum_from_bytes(&x, bytes, 16);
  return x;
}

u128 low128(const Bignum& x) {
  uint8_t bytes[16];
  bignum_to_bytes(&x, bytes, 16);
  u128 v = 0;
  for (int i = 15; i >= 0; i--) v = (v << 8) | bytes[i];
  return v;
}

// Square-and-multiply. With d below 2^64 both factors are smaller than d, so each product fits in
// 128 bits; a larger d could overflow.
u128 powmod_reference(u128 base, u128 exponent, u128 d) {
  u128 result = 1 % d;
  base %= d;
  while (exponent) {
    if (exponent & 1) result = result * base % d;
    base = base * base % d;
    exponent >>= 1;
  }
  return result;
}

// Division by multiplication must be exact for every input in range, so it
// is checked against plain 128-bit arithmetic over many odd moduli.
TEST(BignumTest, ReduceAndPowmodAgreeWithPlainArithmetic) {
  ToolRandom random;
  tool_random_seed(&random, "bignum test");
  const uint64_t fixed[] = {3, 5, 65537, 4294967291u, 4294967311ull, 0xffffffffffffffc5ull, 0x8000000000000001ull};
  for (int round = 0; round < 400; round++) {
    // The shift varies the modulus from 64 bits down to about 5, and the low bit keeps it odd. A
    // result of 1 is raised to 3 below.
    uint64_t d = round < 7 ? fixed[round] : (tool_random_next(&random) >> (round % 60)) | 1;
    if (d < 3) d = 3;
    Bignum modulus = from(d);
    BignumReciprocal r;
    bignum_reciprocal(&modulus, &r);
    u128 x = (u128(tool_random_next(&random)) << 64) | tool_random_next(&random);
    Bignum reduced;
    Bignum big_x = from(x);
    bignum_reduce(&big_x, &modulus, &r, &reduced);
    ASSERT_EQ(low128(reduced), x % d) << "d " << d;
    u128 base = tool_random_next(&random);
    u128 exponent = tool_random_next(&random) >> (round % 64);
    Bignum b = from(base), e = from(exponent), out;
    bignum_powmod(&b, &e, &modulus, &r, &out);
    ASSERT_EQ(low128(out), powmod_reference(base, exponent, d)) << "d " << d;
  }
}

// The arithmetic is exact and truncated to 1056 bits.
TEST(BignumTest, ProductsAndDifferencesWrapAtTheTop) {
  Bignum all_ones, one, sum, product;
  uint8_t ff[BIGNUM_BYTES];
  for (uint8_t& b : ff) b = 0xff;
  bignum_from_bytes(&all_ones, ff, BIGNUM_BYTES);
  uint8_t one_byte = 1;
  bignum_from_bytes(&one, &one_byte, 1);
  bignum_add(&all_ones, &one, &sum);
  EXPECT_EQ(bignum_bit_length(&sum), 0);
  // 0 - 1 borrows through all the bits, and the result overwrites its own first operand.
  bignum_subtract(&sum, &one, &sum);
  EXPECT_EQ(bignum_compare(&sum, &all_ones), 0);
  bignum_multiply(&all_ones, &all_ones, &product);  // (2^1056 - 1)^2 = 1 mod 2^1056
  EXPECT_EQ(bignum_compare(&product, &one), 0);
  Bignum shifted;
  bignum_shift_right(&all_ones, 1000, &shifted);
  EXPECT_EQ(bignum_bit_length(&shifted), 56);
}

}  // namespace
