// Unsigned big numbers of 1056 bits for deciphering the headers of scrambled
// files: exact arithmetic truncated to 1056 bits, and modular exponentiation
// by Granlund and Montgomery's division by an invariant integer with
// multiplication (word size 512 bits), so moduli of up to 256 bits.
#pragma once

#include <cstdint>

enum { BIGNUM_BYTES = 132, BIGNUM_LIMBS = 33 };

struct Bignum {
  uint32_t limb[BIGNUM_LIMBS];  // least significant first
};

// The constants that turn division by d into a multiplication and shifts.
struct BignumReciprocal {
  Bignum m;  // m' = floor(2^512 (2^l - d) / d) + 1, l the bit length of d
  int sh1;   // min(l, 1)
  int sh2;   // l - 1, or 0 for d = 0
};

void bignum_zero(Bignum* x);
// Little-endian bytes: byte 0 least significant; count at most BIGNUM_BYTES.
void bignum_from_bytes(Bignum* x, const uint8_t* bytes, int count);
void bignum_to_bytes(const Bignum* x, uint8_t* bytes, int count);
// Negative, 0 or positive as a is below, equal to or above b.
int bignum_compare(const Bignum* a, const Bignum* b);
void bignum_add(const Bignum* a, const Bignum* b, Bignum* sum);
void bignum_subtract(const Bignum* a, const Bignum* b, Bignum* difference);  // wraps below 0
void bignum_multiply(const Bignum* a, const Bignum* b, Bignum* product);
void bignum_shift_right(const Bignum* a, int bits, Bignum* result);
int bignum_bit_length(const Bignum* x);

void bignum_reciprocal(const Bignum* d, BignumReciprocal* r);
// x mod d for x below 2^512; d odd and not above 2^256.
void bignum_reduce(const Bignum* x, const Bignum* d, const BignumReciprocal* r, Bignum* result);
// base^exponent mod d, with base below 2^512 and d as for bignum_reduce.
void bignum_powmod(const Bignum* base, const Bignum* exponent, const Bignum* d, const BignumReciprocal* r,
                   Bignum* result);
