#include "terrain/pixel_spans.h"

#include <cstring>

#include "platform/log.h"

#if defined(__SSE2__)
#include <cpuid.h>
#include <emmintrin.h>
#endif

int mmx_enabled = 0;

namespace {

// Steps a 16.16 coordinate as the 32-bit registers do: wrapping, never
// overflowing.
inline int32_t step(int32_t a, int32_t d) { return (int32_t)((uint32_t)a + (uint32_t)d); }

inline int clamp_int(int v, int lo, int hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

#if defined(__SSE2__)

// Three or four bytes into the low 16-bit lanes, each widened to x * 257.
inline __m128i widen4(const uint8_t* p) {
  int32_t bytes;
  memcpy(&bytes, p, 4);
  __m128i v = _mm_cvtsi32_si128(bytes);
  return _mm_unpacklo_epi8(v, v);
}

inline __m128i widen3(const uint8_t* p) {
  uint16_t low;
  memcpy(&low, p, 2);
  __m128i v = _mm_cvtsi32_si128(low | (p[2] << 16));
  return _mm_unpacklo_epi8(v, v);
}

// Two 3-byte samples side by side in lanes 0..5.
inline __m128i widen6(const uint8_t* p) {
  int32_t low;
  uint16_t high;
  memcpy(&low, p, 4);
  memcpy(&high, p + 4, 2);
  __m128i v = _mm_insert_epi16(_mm_cvtsi32_si128(low), high, 2);
  return _mm_unpacklo_epi8(v, v);
}

// Two 4-byte texels side by side in eight 16-bit lanes.
inline __m128i widen_pair(const uint8_t* a, const uint8_t* b) {
  int32_t pa, pb;
  memcpy(&pa, a, 4);
  memcpy(&pb, b, 4);
  __m128i v = _mm_unpacklo_epi32(_mm_cvtsi32_si128(pa), _mm_cvtsi32_si128(pb));
  return _mm_unpacklo_epi8(v, v);
}

inline void store3(uint8_t* p, __m128i bytes) {
  int32_t v = _mm_cvtsi128_si32(bytes);
  uint16_t low = (uint16_t)v;
  memcpy(p, &low, 2);
  p[2] = (uint8_t)(v >> 16);
}

// Blends a sample (R, G, B in lanes 0..2, as x * 257) of alpha a over the
// pixel: (hi(c, a * 257) +s hi(d * 257, (255 - a) * 257)) >> 8.
inline void blend(uint8_t* pixel, __m128i colour, unsigned a) {
  __m128i alpha = _mm_set1_epi16((short)(a * 257));
  __m128i rest = _mm_set1_epi16((short)((255 - a) * 257));
  __m128i mixed = _mm_adds_epu16(_mm_mulhi_epu16(colour, alpha), _mm_mulhi_epu16(widen3(pixel), rest));
  mixed = _mm_srli_epi16(mixed, 8);
  store3(pixel, _mm_packus_epi16(mixed, mixed));
}

#else

inline unsigned hi16(unsigned a, unsigned b) { return (a * b) >> 16; }

// The bilinear weights w00, w10, w11, w01 of a 16-bit fraction pair.
inline void weights16(unsigned fx, unsigned fy, unsigned out[4]) {
  out[0] = hi16(65535 - fx, 65535 - fy);
  out[1] = hi16(fx, 65535 - fy);
  out[2] = hi16(fx, fy);
  out[3] = hi16(65535 - fx, fy);
}

inline unsigned adds16(unsigned a, unsigned b) { return a + b > 65535 ? 65535 : a + b; }

inline void blend_plain16(uint8_t* pixel, const unsigned colour[3], unsigned a) {
  for (int c = 0; c < 3; c++) pixel[c] = (uint8_t)(adds16(hi16(colour[c], a * 257), hi16(pixel[c] * 257u, (255 - a) * 257)) >> 8);
}

#endif

}  // namespace

void cpu_detect_mmx() {
#if defined(__SSE2__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // The spans are written for the SSE2 form of the packed-integer unit,
  // which every processor with it also reports as MMX.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & (1u << 23)) && (edx & (1u << 26))) mmx_enabled = 1;
#endif
}

void mmx_disable() {
  if (mmx_enabled) zent_log("Ignoring MMX\n");
  mmx_enabled = 0;
}

void mmx_span_decal_nearest(uint8_t* target, int count, const uint8_t* texels, int width, int height, int32_t u,
                            int32_t v, int32_t du, int32_t dv) {
  for (int i = 0; i < count; i++, target += 3, u = step(u, du), v = step(v, dv)) {
    int column = clamp_int(u >> 16, 0, width - 1), row = clamp_int(v >> 16, 0, height - 1);
    const uint8_t* texel = texels + ((size_t)row * width + column) * 4;
    unsigned a = texel[3];
    if (a == 0) continue;
    if (a == 255) {
      target[0] = texel[0];
      target[1] = texel[1];
      target[2] = texel[2];
      continue;
    }
#if defined(__SSE2__)
    blend(target, widen4(texel), a);
#else
    unsigned colour[3] = {texel[0] * 257u, texel[1] * 257u, texel[2] * 257u};
    blend_plain16(target, colour, a);
#endif
  }
}

void mmx_span_decal_bilinear(uint8_t* target, int count, const uint8_t* texels, int width, int height, int32_t u,
                             int32_t v, int32_t du, int32_t dv) {
  u = step(u, -0x8000);
  v = step(v, -0x8000);
  // An image one texel wide or high has no neighbour: its edge repeats.
  int max_u = width * 65536 - 65537, max_v = height * 65536 - 65537;
  if (max_u < 0) max_u = 0;
  if (max_v < 0) max_v = 0;
  for (int i = 0; i < count; i++, target += 3, u = step(u, du), v = step(v, dv)) {
    int uu = clamp_int(u, 0, max_u), vv = clamp_int(v, 0, max_v);
    int x0 = uu >> 16, y0 = vv >> 16;
    int x1 = x0 + 1 < width ? x0 + 1 : x0, y1 = y0 + 1 < height ? y0 + 1 : y0;
    const uint8_t* t00 = texels + ((size_t)y0 * width + x0) * 4;
    const uint8_t* t10 = texels + ((size_t)y0 * width + x1) * 4;
    const uint8_t* t11 = texels + ((size_t)y1 * width + x1) * 4;
    const uint8_t* t01 = texels + ((size_t)y1 * width + x0) * 4;
#if defined(__SSE2__)
    // Texels (x0, y) in lanes 0..3, (x1, y) in lanes 4..7; the weights from
    // one fraction vector with its low lanes flipped.
    const __m128i flip = _mm_setr_epi16(-1, -1, -1, -1, 0, 0, 0, 0);
    __m128i fx = _mm_xor_si128(_mm_set1_epi16((short)(uu & 0xffff)), flip);
    unsigned fy = (unsigned)vv & 0xffff;
    __m128i top = _mm_mulhi_epu16(widen_pair(t00, t10), _mm_mulhi_epu16(fx, _mm_set1_epi16((short)(65535 - fy))));
    __m128i bottom = _mm_mulhi_epu16(widen_pair(t01, t11), _mm_mulhi_epu16(fx, _mm_set1_epi16((short)fy)));
    __m128i sum = _mm_adds_epu16(top, bottom);
    sum = _mm_adds_epu16(sum, _mm_srli_si128(sum, 8));
    __m128i sample = _mm_srli_epi16(sum, 8);
    unsigned a = (unsigned)_mm_extract_epi16(sample, 3);
    if (a == 0) continue;
    if (a == 255) {
      store3(target, _mm_packus_epi16(sample, sample));
      continue;
    }
    // The sample's channels widened again for the blend.
    __m128i bytes = _mm_packus_epi16(sample, sample);
    blend(target, _mm_unpacklo_epi8(bytes, bytes), a);
#else
    unsigned w[4];
    weights16((unsigned)uu & 0xffff, (unsigned)vv & 0xffff, w);
    unsigned sample[4];
    for (int c = 0; c < 4; c++) {
      unsigned s = adds16(adds16(adds16(hi16(t00[c] * 257u, w[0]), hi16(t10[c] * 257u, w[1])), hi16(t11[c] * 257u, w[2])),
                          hi16(t01[c] * 257u, w[3]));
      sample[c] = s >> 8;
    }
    unsigned a = sample[3];
    if (a == 0) continue;
    if (a == 255) {
      for (int c = 0; c < 3; c++) target[c] = (uint8_t)sample[c];
      continue;
    }
    unsigned colour[3] = {sample[0] * 257, sample[1] * 257, sample[2] * 257};
    blend_plain16(target, colour, a);
#endif
  }
}

void mmx_span_shade(uint8_t* target, int count, const uint8_t* shading, int samples_per_row, int32_t u, int32_t v,
                    int32_t du) {
  const uint8_t* row0 = shading + (size_t)(v >> 16) * samples_per_row * 3;
  const uint8_t* row1 = row0 + (size_t)samples_per_row * 3;
  unsigned fy = (unsigned)v & 0xffff;
#if defined(__SSE2__)
  // Lanes 0..2 hold sample x0 of a row, lanes 3..5 sample x0 + 1; their
  // weights come from one fraction vector with its low lanes flipped
  // (65535 - fx is fx ^ 0xffff). Neighbouring pixels mostly share their
  // samples, which are loaded again only when x0 moves.
  const __m128i flip = _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0);
  const __m128i above = _mm_set1_epi16((short)(65535 - fy)), below = _mm_set1_epi16((short)fy);
  __m128i top = _mm_setzero_si128(), bottom = _mm_setzero_si128();
  int loaded = -1;
  for (int i = 0; i < count; i++, target += 3, u = step(u, du)) {
    int x0 = u >> 16;
    if (x0 != loaded) {
      top = widen6(row0 + (size_t)x0 * 3);
      bottom = widen6(row1 + (size_t)x0 * 3);
      loaded = x0;
    }
    __m128i fx = _mm_xor_si128(_mm_set1_epi16((short)(u & 0xffff)), flip);
    __m128i sum = _mm_adds_epu16(_mm_mulhi_epu16(top, _mm_mulhi_epu16(fx, above)),
                                 _mm_mulhi_epu16(bottom, _mm_mulhi_epu16(fx, below)));
    sum = _mm_adds_epu16(sum, _mm_srli_si128(sum, 6));
    __m128i lit = _mm_srli_epi16(_mm_mulhi_epu16(sum, widen3(target)), 7);
    store3(target, _mm_packus_epi16(lit, lit));
  }
#else
  for (int i = 0; i < count; i++, target += 3, u = step(u, du)) {
    int x0 = u >> 16;
    unsigned w[4];
    weights16((unsigned)u & 0xffff, fy, w);
    const uint8_t* p0 = row0 + (size_t)x0 * 3;
    const uint8_t* p1 = row1 + (size_t)x0 * 3;
    for (int c = 0; c < 3; c++) {
      unsigned s = adds16(adds16(adds16(hi16(p0[c] * 257u, w[0]), hi16(p0[3 + c] * 257u, w[1])), hi16(p1[3 + c] * 257u, w[2])),
                          hi16(p1[c] * 257u, w[3]));
      unsigned lit = hi16(s, target[c] * 257u) >> 7;
      target[c] = (uint8_t)(lit > 255 ? 255 : lit);
    }
  }
#endif
}

void shade_span_plain(uint8_t* target, int count, const uint8_t* shading, int samples_per_row, int32_t u, int32_t v,
                      int32_t du) {
  int64_t limit = 256LL * samples_per_row - 257;
  int64_t vv = (int64_t)(v >> 8) < limit ? (int64_t)(v >> 8) : limit;
  int y0 = (int)(vv >> 8);
  unsigned fy = (unsigned)(vv & 255);
  const uint8_t* row0 = shading + (size_t)y0 * samples_per_row * 3;
  const uint8_t* row1 = row0 + (size_t)samples_per_row * 3;
  for (int i = 0; i < count; i++, target += 3, u = step(u, du)) {
    int64_t uu = (int64_t)(u >> 8) < limit ? (int64_t)(u >> 8) : limit;
    int x0 = (int)(uu >> 8);
    unsigned fx = (unsigned)(uu & 255);
    const uint8_t* p0 = row0 + (size_t)x0 * 3;
    const uint8_t* p1 = row1 + (size_t)x0 * 3;
    unsigned w00 = (256 - fy) * (256 - fx), w10 = (256 - fy) * fx, w01 = fy * (256 - fx), w11 = fy * fx;
    for (int c = 0; c < 3; c++) {
      uint64_t s = (uint64_t)w00 * p0[c] + (uint64_t)w10 * p0[3 + c] + (uint64_t)w01 * p1[c] + (uint64_t)w11 * p1[3 + c];
      uint64_t lit = (target[c] * s) >> 23;
      target[c] = (uint8_t)(lit > 255 ? 255 : lit);
    }
  }
}
