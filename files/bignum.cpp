/*
 * Does fixed-width arithmetic on 33 limbs of 32 bits and builds modular exponentiation on it.
 * bignum_reciprocal does the one slow division for a modulus; bignum_reduce then finds each
 * remainder with multiplications and shifts, and bignum_powmod calls it after every product. A
 * reciprocal is good only for the d it was made from. The add, subtract, multiply, shift and
 * reduce functions may write their result over an operand, and the code here relies on that.
 */
#include "files/bignum.h"

#include <cstring>

namespace {

void shift_left_one(Bignum* x, uint32_t bit_in) {
  for (int i = 0; i < BIGNUM_LIMBS; i++) {
    uint32_t out = x->limb[i] >> 31;
    x->limb[i] = (x->limb[i] << 1) | bit_in;
    bit_in = out;
  }
}

// Bit 37, for example, is bit 5 of limb 1.
int bit_at(const Bignum* x, int bit) { return (x->limb[bit >> 5] >> (bit & 31)) & 1; }

// Bit-by-bit long division; used only to make the reciprocal, once per modulus.
void divide(const Bignum* numerator, const Bignum* d, Bignum* quotient) {
  Bignum remainder;
  bignum_zero(&remainder);
  bignum_zero(quotient);
  // The remainder stays below d between steps, so one subtraction per bit is enough. 13 / 3 brings
  // down 1, 1, 0, 1: only the second step subtracts, giving quotient 4 and remainder 1. d must not
  // be 0, which bignum_reciprocal rules out first.
  for (int bit = bignum_bit_length(numerator) - 1; bit >= 0; bit--) {
    shift_left_one(&remainder, uint32_t(bit_at(numerator, bit)));
    if (bignum_compare(&remainder, d) >= 0) {
      bignum_subtract(&remainder, d, &remainder);
      quotient->limb[bit >> 5] |= 1u << (bit & 31);
    }
  }
}

}  // namespace

void bignum_zero(Bignum* x) { memset(x, 0, sizeof *x); }

void bignum_from_bytes(Bignum* x, const uint8_t* bytes, int count) {
  bignum_zero(x);
  // Bytes past the 132nd are ignored here, and left unwritten in bignum_to_bytes.
  if (count > BIGNUM_BYTES) count = BIGNUM_BYTES;
  for (int i = 0; i < count; i++) x->limb[i >> 2] |= uint32_t(bytes[i]) << (8 * (i & 3));
}

void bignum_to_bytes(const Bignum* x, uint8_t* bytes, int count) {
  if (count > BIGNUM_BYTES) count = BIGNUM_BYTES;
  for (int i = 0; i < count; i++) bytes[i] = uint8_t(x->limb[i >> 2] >> (8 * (i & 3)));
}

int bignum_compare(const Bignum* a, const Bignum* b) {
  for (int i = BIGNUM_LIMBS - 1; i >= 0; i--) {
    if (a->limb[i] != b->limb[i]) return a->limb[i] < b->limb[i] ? -1 : 1;
  }
  return 0;
}

void bignum_add(const Bignum* a, const Bignum* b, Bignum* sum) {
  uint64_t carry = 0;
  for (int i = 0; i < BIGNUM_LIMBS; i++) {
    // Both limbs are read before sum is written, so sum may be a or b. A carry out of the top limb
    // is lost.
    carry += uint64_t(a->limb[i]) + b->limb[i];
    sum->limb[i] = uint32_t(carry);
    carry >>= 32;
  }
}

void bignum_subtract(const Bignum* a, const Bignum* b, Bignum* difference) {
  uint64_t borrow = 0;
  for (int i = 0; i < BIGNUM_LIMBS; i++) {
    uint64_t v = uint64_t(a->limb[i]) - b->limb[i] - borrow;
    difference->limb[i] = uint32_t(v);
    // A negative difference wraps in 64 bits and sets bit 32: 0 - 1 leaves 0xffffffff in the limb
    // and borrows 1 from the next.
    borrow = (v >> 32) & 1;
  }
}

void bignum_multiply(const Bignum* a, const Bignum* b, Bignum* product) {
  // The product is built apart because powmod squares in place.
  uint32_t out[BIGNUM_LIMBS] = {};
  int top_a = BIGNUM_LIMBS, top_b = BIGNUM_LIMBS;
  while (top_a > 0 && a->limb[top_a - 1] == 0) top_a--;
  while (top_b > 0 && b->limb[top_b - 1] == 0) top_b--;
  for (int i = 0; i < top_a; i++) {
    uint64_t carry = 0;
    uint64_t ai = a->limb[i];
    int j = 0;
    for (; j < top_b && i + j < BIGNUM_LIMBS; j++) {
      // This cannot overflow: the largest product plus the largest old limb and carry is exactly
      // 2^64 - 1.
      carry += ai * b->limb[j] + out[i + j];
      out[i + j] = uint32_t(carry);
      carry >>= 32;
    }
    if (i + j < BIGNUM_LIMBS) out[i + j] = uint32_t(carry);
  }
  memcpy(product->limb, out, sizeof out);
}

void bignum_shift_right(const Bignum* a, int bits, Bignum* result) {
  Bignum out;
  bignum_zero(&out);
  int limbs = bits >> 5, rest = bits & 31;
  for (int i = 0; i + limbs < BIGNUM_LIMBS; i++) {
    // Joining two limbs in 64 bits lets rest be 0 without a shift by 32, which would be undefined
    // on a 32-bit limb.
    uint64_t pair = a->limb[i + limbs];
    if (i + limbs + 1 < BIGNUM_LIMBS) pair |= uint64_t(a->limb[i + limbs + 1]) << 32;
    out.limb[i] = uint32_t(pair >> rest);
  }
  *result = out;
}

int bignum_bit_length(const Bignum* x) {
  for (int i = BIGNUM_LIMBS - 1; i >= 0; i--) {
    // Zero limbs are passed over because __builtin_clz is undefined for 0. The value 5 gives 32 -
    // 29 = 3.
    if (x->limb[i]) return 32 * i + 32 - __builtin_clz(x->limb[i]);
  }
  return 0;
}

void bignum_reciprocal(const Bignum* d, BignumReciprocal* r) {
  int l = bignum_bit_length(d);
  bignum_zero(&r->m);
  r->sh1 = l < 1 ? l : 1;
  r->sh2 = l > 0 ? l - 1 : 0;
  if (l == 0 || l > 512) return;  // outside the method's range
  Bignum numerator;
  bignum_zero(&numerator);
  // This is 2^l. As d has l bits, 2^l - d is at most d, so the quotient is at most 2^512 and the
  // scaled numerator still fits.
  numerator.limb[l >> 5] = 1u << (l & 31);
  bignum_subtract(&numerator, d, &numerator);
  // Times 2^512: sixteen limbs up.
  memmove(numerator.limb + 16, numerator.limb, (BIGNUM_LIMBS - 16) * sizeof(uint32_t));
  memset(numerator.limb, 0, 16 * sizeof(uint32_t));
  divide(&numerator, d, &r->m);
  Bignum one;
  bignum_zero(&one);
  one.limb[0] = 1;
  bignum_add(&r->m, &one, &r->m);
}

// Gets the quotient x / d from the reciprocal, then subtracts quotient times d. For d = 5 (l = 3,
// shifts 1 and 2) and x = 17, t is 10, (17 - 10) >> 1 is 3, and (10 + 3) >> 2 is 3, leaving 17 -
// 15 = 2. With x below 2^512 the first product fits in 1056 bits.
void bignum_reduce(const Bignum* x, const Bignum* d, const BignumReciprocal* r, Bignum* result) {
  Bignum t, q;
  bignum_multiply(x, &r->m, &t);
  bignum_shift_right(&t, 512, &t);
  bignum_subtract(x, &t, &q);
  bignum_shift_right(&q, r->sh1, &q);
  bignum_add(&t, &q, &q);
  bignum_shift_right(&q, r->sh2, &q);
  bignum_multiply(&q, d, &q);
  bignum_subtract(x, &q, result);
}

void bignum_powmod(const Bignum* base, const Bignum* exponent, const Bignum* d, const BignumReciprocal* r,
                   Bignum* result) {
  Bignum acc, s;
  bignum_zero(&acc);
  acc.limb[0] = 1;
  bignum_reduce(base, d, r, &s);
  int squarings = 0;
  int top = bignum_bit_length(exponent);
  // Goes from the lowest exponent bit up, with s holding base^(2^squarings) mod d. Squarings wait
  // until a set bit needs them: exponent 5 multiplies by base, squares twice, then multiplies by
  // base^4. Both factors are below d, so with d at most 2^256 each product stays within
  // bignum_reduce's range.
  for (int j = 0; j < top; j++) {
    if (!bit_at(exponent, j)) continue;
    for (; squarings < j; squarings++) {
      bignum_multiply(&s, &s, &s);
      bignum_reduce(&s, d, r, &s);
    }
    bignum_multiply(&acc, &s, &acc);
    bignum_reduce(&acc, d, r, &acc);
  }
  *result = acc;
}
