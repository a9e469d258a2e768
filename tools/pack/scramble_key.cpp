#include "tools/pack/scramble_key.h"

#include <cstdio>
#include <cstring>

#include "tools/pack/random.h"

namespace {

// Numbers of up to 1024 bits in 32-bit limbs, least significant first. The
// tools only ever multiply numbers of at most 512 bits.
enum { LIMBS = 32 };

struct Num {
  uint32_t limb[LIMBS];
};

Num num_from_bytes(const uint8_t* bytes, int count) {
  Num x{};
  for (int i = 0; i < count; i++) x.limb[i / 4] |= uint32_t(bytes[i]) << (8 * (i % 4));
  return x;
}

void num_to_bytes(const Num& x, uint8_t* bytes, int count) {
  for (int i = 0; i < count; i++) bytes[i] = uint8_t(x.limb[i / 4] >> (8 * (i % 4)));
}

Num num_small(uint32_t v) {
  Num x{};
  x.limb[0] = v;
  return x;
}

int num_compare(const Num& a, const Num& b) {
  for (int i = LIMBS - 1; i >= 0; i--) {
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  }
  return 0;
}

Num num_sub(const Num& a, const Num& b) {
  Num r{};
  uint64_t borrow = 0;
  for (int i = 0; i < LIMBS; i++) {
    uint64_t v = uint64_t(a.limb[i]) - b.limb[i] - borrow;
    r.limb[i] = uint32_t(v);
    borrow = (v >> 32) & 1;
  }
  return r;
}

Num num_mul(const Num& a, const Num& b) {
  Num r{};
  for (int i = 0; i < LIMBS; i++) {
    uint64_t carry = 0;
    for (int j = 0; i + j < LIMBS; j++) {
      carry += uint64_t(a.limb[i]) * b.limb[j] + r.limb[i + j];
      r.limb[i + j] = uint32_t(carry);
      carry >>= 32;
    }
  }
  return r;
}

int num_bits(const Num& x) {
  for (int i = LIMBS - 1; i >= 0; i--) {
    if (x.limb[i]) return 32 * i + 32 - __builtin_clz(x.limb[i]);
  }
  return 0;
}

int num_bit(const Num& x, int bit) { return (x.limb[bit / 32] >> (bit % 32)) & 1; }

// a mod m, bit by bit; only for the one-off checks of a key.
Num num_mod(const Num& a, const Num& m) {
  Num r{};
  for (int bit = num_bits(a) - 1; bit >= 0; bit--) {
    uint32_t in = uint32_t(num_bit(a, bit));
    for (int i = 0; i < LIMBS; i++) {
      uint32_t out = r.limb[i] >> 31;
      r.limb[i] = (r.limb[i] << 1) | in;
      in = out;
    }
    if (num_compare(r, m) >= 0) r = num_sub(r, m);
  }
  return r;
}

uint32_t num_mod_small(const Num& a, uint32_t m) {
  uint64_t r = 0;
  for (int i = LIMBS - 1; i >= 0; i--) r = ((r << 32) | a.limb[i]) % m;
  return uint32_t(r);
}

Num num_div_small(const Num& a, uint32_t m) {
  Num q{};
  uint64_t r = 0;
  for (int i = LIMBS - 1; i >= 0; i--) {
    uint64_t cur = (r << 32) | a.limb[i];
    q.limb[i] = uint32_t(cur / m);
    r = cur % m;
  }
  return q;
}

// Montgomery arithmetic modulo an odd n of k limbs.
struct Mont {
  Num n;
  int k;
  uint32_t n0inv;  // -n^-1 mod 2^32
  Num r2;          // R^2 mod n, R = 2^(32k)
};

Mont mont_setup(const Num& n) {
  Mont m{};
  m.n = n;
  m.k = (num_bits(n) + 31) / 32;
  uint32_t x = n.limb[0];
  for (int i = 0; i < 5; i++) x *= 2 - n.limb[0] * x;
  m.n0inv = 0u - x;
  Num r = num_small(1);
  for (int i = 0; i < 64 * m.k; i++) {
    uint32_t carry = 0;
    for (int j = 0; j < LIMBS; j++) {
      uint32_t out = r.limb[j] >> 31;
      r.limb[j] = (r.limb[j] << 1) | carry;
      carry = out;
    }
    if (num_compare(r, n) >= 0) r = num_sub(r, n);
  }
  m.r2 = r;
  return m;
}

Num mont_mul(const Mont& m, const Num& a, const Num& b) {
  int k = m.k;
  uint32_t t[LIMBS + 2] = {};
  for (int i = 0; i < k; i++) {
    uint64_t c = 0;
    for (int j = 0; j < k; j++) {
      c += t[j] + uint64_t(a.limb[j]) * b.limb[i];
      t[j] = uint32_t(c);
      c >>= 32;
    }
    c += t[k];
    t[k] = uint32_t(c);
    t[k + 1] = uint32_t(c >> 32);
    uint32_t q = t[0] * m.n0inv;
    c = (t[0] + uint64_t(q) * m.n.limb[0]) >> 32;
    for (int j = 1; j < k; j++) {
      c += t[j] + uint64_t(q) * m.n.limb[j];
      t[j - 1] = uint32_t(c);
      c >>= 32;
    }
    c += t[k];
    t[k - 1] = uint32_t(c);
    t[k] = t[k + 1] + uint32_t(c >> 32);
  }
  Num r{};
  for (int i = 0; i <= k && i < LIMBS; i++) r.limb[i] = t[i];
  if (num_compare(r, m.n) >= 0) r = num_sub(r, m.n);
  return r;
}

// base^exponent mod n, base below n.
Num mont_pow(const Mont& m, const Num& base, const Num& exponent) {
  Num x = mont_mul(m, base, m.r2);
  Num acc = mont_mul(m, num_small(1), m.r2);
  for (int bit = num_bits(exponent) - 1; bit >= 0; bit--) {
    acc = mont_mul(m, acc, acc);
    if (num_bit(exponent, bit)) acc = mont_mul(m, acc, x);
  }
  return mont_mul(m, acc, num_small(1));
}

bool probably_prime(const Num& n, ToolRandom* random) {
  static const uint32_t small_primes[] = {3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61, 67,
                                          71, 73, 79, 83, 89, 97, 101, 103, 107, 109, 113, 127, 131, 137, 139, 149};
  for (uint32_t p : small_primes) {
    if (num_mod_small(n, p) == 0) return false;
  }
  Mont m = mont_setup(n);
  Num n_minus_1 = num_sub(n, num_small(1));
  int s = 0;
  while (!num_bit(n_minus_1, s)) s++;
  Num d{};
  for (int i = 0; i < num_bits(n_minus_1); i++) {
    if (num_bit(n_minus_1, i + s)) d.limb[i / 32] |= 1u << (i % 32);
  }
  for (int round = 0; round < 32; round++) {
    uint8_t bytes[32];
    tool_random_bytes(random, bytes, 32);
    bytes[31] &= 0x3f;  // below n, whose top bits are set
    bytes[0] |= 2;      // at least 2
    Num a = num_from_bytes(bytes, 32);
    Num x = mont_pow(m, a, d);
    if (num_compare(x, num_small(1)) == 0 || num_compare(x, n_minus_1) == 0) continue;
    bool composite = true;
    for (int i = 1; i < s && composite; i++) {
      x = mont_mul(m, mont_mul(m, x, x), m.r2);  // x^2 mod n, back out of Montgomery form
      if (num_compare(x, n_minus_1) == 0) composite = false;
    }
    if (composite) return false;
  }
  return true;
}

uint32_t pow_small(uint64_t base, uint64_t exponent, uint64_t modulus) {
  uint64_t result = 1;
  base %= modulus;
  while (exponent) {
    if (exponent & 1) result = result * base % modulus;
    base = base * base % modulus;
    exponent >>= 1;
  }
  return uint32_t(result);
}

// A 256-bit prime with its two top bits set (so that the product of two has
// 512 bits) and with p - 1 prime to e.
Num prime_generate(ToolRandom* random, uint32_t e) {
  for (;;) {
    uint8_t bytes[32];
    tool_random_bytes(random, bytes, 32);
    bytes[31] |= 0xc0;
    bytes[0] |= 1;
    Num p = num_from_bytes(bytes, 32);
    if (num_mod_small(p, e) == 1) continue;
    if (probably_prime(p, random)) return p;
  }
}

// d mod (p - 1) for d = e^-1: the k in [0, e) with e | 1 + k (p - 1).
Num crt_exponent(const Num& p, uint32_t e) {
  Num p_minus_1 = num_sub(p, num_small(1));
  uint32_t r = num_mod_small(p_minus_1, e);
  uint32_t k = (e - pow_small(r, e - 2, e)) % e;
  Num t = num_mul(p_minus_1, num_small(k));
  t.limb[0] += 1;  // p - 1 is even, so no carry
  return num_div_small(t, e);
}

void hex_write(FILE* f, const char* name, const uint8_t* bytes, int count) {
  fprintf(f, "%s ", name);
  for (int i = count - 1; i >= 0; i--) fprintf(f, "%02x", bytes[i]);
  fprintf(f, "\n");
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Most significant digit first into count little-endian bytes; 0 when the
// text is not hexadecimal or does not fit.
int hex_read(const char* text, uint8_t* bytes, int count) {
  memset(bytes, 0, size_t(count));
  int digits = int(strlen(text));
  if (digits == 0 || digits > 2 * count) return 0;
  for (int i = 0; i < digits; i++) {
    int v = hex_value(text[digits - 1 - i]);
    if (v < 0) return 0;
    bytes[i / 2] |= uint8_t(v << (4 * (i % 2)));
  }
  return 1;
}

void c_array(std::string* out, const char* name, const uint8_t* bytes, int count) {
  char item[8];
  *out += "static const unsigned char ";
  *out += name;
  snprintf(item, sizeof item, "[%d]", count);
  *out += item;
  *out += " = {";
  for (int i = 0; i < count; i++) {
    snprintf(item, sizeof item, "%s0x%02x", i ? ", " : "", bytes[i]);
    *out += item;
  }
  *out += "};\n";
}

}  // namespace

void scramble_key_generate(const std::string& seed, ScrambleKey* key) {
  ToolRandom random;
  tool_random_seed(&random, "scramble key " + seed);
  memset(key, 0, sizeof *key);
  key->e = 65537;
  Num p = prime_generate(&random, key->e);
  Num q;
  do q = prime_generate(&random, key->e);
  while (num_compare(p, q) == 0);
  if (num_compare(p, q) < 0) std::swap(p, q);
  num_to_bytes(p, key->p, 32);
  num_to_bytes(q, key->q, 32);
  num_to_bytes(num_mul(p, q), key->n, 64);
  num_to_bytes(crt_exponent(p, key->e), key->dp, 32);
  num_to_bytes(crt_exponent(q, key->e), key->dq, 32);
  Mont mp = mont_setup(p);
  num_to_bytes(mont_pow(mp, q, num_sub(p, num_small(2))), key->qinv, 32);
  tool_random_bytes(&random, key->check, 6);
}

int scramble_key_write(const std::string& path, const ScrambleKey& key) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f) return 0;
  fprintf(f, "# Velmora scrambling key (RSA, 512-bit modulus). Keep it with the data it scrambled.\n");
  uint8_t e[4] = {uint8_t(key.e), uint8_t(key.e >> 8), uint8_t(key.e >> 16), uint8_t(key.e >> 24)};
  hex_write(f, "n", key.n, 64);
  hex_write(f, "e", e, 4);
  hex_write(f, "p", key.p, 32);
  hex_write(f, "q", key.q, 32);
  hex_write(f, "dp", key.dp, 32);
  hex_write(f, "dq", key.dq, 32);
  hex_write(f, "qinv", key.qinv, 32);
  hex_write(f, "check", key.check, 6);
  return fclose(f) == 0;
}

int scramble_key_read(const std::string& path, ScrambleKey* key) {
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return 0;
  memset(key, 0, sizeof *key);
  struct Field {
    const char* name;
    uint8_t* bytes;
    int count;
  };
  uint8_t e[4];
  Field fields[] = {{"n", key->n, 64},   {"e", e, 4},         {"p", key->p, 32},       {"q", key->q, 32},
                    {"dp", key->dp, 32}, {"dq", key->dq, 32}, {"qinv", key->qinv, 32}, {"check", key->check, 6}};
  unsigned found = 0;
  char line[512], name[16], value[256];
  while (fgets(line, sizeof line, f)) {
    if (line[0] == '#' || sscanf(line, "%15s %255s", name, value) != 2) continue;
    for (unsigned i = 0; i < sizeof fields / sizeof fields[0]; i++) {
      if (strcmp(name, fields[i].name) == 0 && hex_read(value, fields[i].bytes, fields[i].count)) found |= 1u << i;
    }
  }
  fclose(f);
  key->e = uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16 | uint32_t(e[3]) << 24;
  return found == 0xff && scramble_key_consistent(*key);
}

int scramble_key_consistent(const ScrambleKey& key) {
  Num n = num_from_bytes(key.n, 64), p = num_from_bytes(key.p, 32), q = num_from_bytes(key.q, 32);
  Num one = num_small(1);
  if (num_compare(p, q) <= 0 || num_compare(num_mul(p, q), n) != 0 || num_bits(n) != 512) return 0;
  if (!(key.e & 1) || !num_bit(p, 0) || !num_bit(q, 0)) return 0;
  Num e = num_small(key.e);
  if (num_compare(num_mod(num_mul(e, num_from_bytes(key.dp, 32)), num_sub(p, one)), one) != 0) return 0;
  if (num_compare(num_mod(num_mul(e, num_from_bytes(key.dq, 32)), num_sub(q, one)), one) != 0) return 0;
  return num_compare(num_mod(num_mul(q, num_from_bytes(key.qinv, 32)), p), one) == 0;
}

std::string scramble_key_game_header(const ScrambleKey& key) {
  std::string out =
      "// Made by velmora_keygen from the scrambling key file; do not edit.\n"
      "// The private key in its Chinese-remainder form and the check constant.\n"
      "#pragma once\n\n";
  c_array(&out, "scramble_key_p", key.p, 32);
  c_array(&out, "scramble_key_q", key.q, 32);
  c_array(&out, "scramble_key_dp", key.dp, 32);
  c_array(&out, "scramble_key_dq", key.dq, 32);
  c_array(&out, "scramble_key_qinv", key.qinv, 32);
  c_array(&out, "scramble_check", key.check, 6);
  return out;
}

void scramble_rsa_public(const ScrambleKey& key, const uint8_t m[64], uint8_t c[64]) {
  Mont mn = mont_setup(num_from_bytes(key.n, 64));
  num_to_bytes(mont_pow(mn, num_from_bytes(m, 64), num_small(key.e)), c, 64);
}
