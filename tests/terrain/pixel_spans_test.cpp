#include "terrain/pixel_spans.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "platform/log.h"
#include "support/testing.h"
#include "terrain/decals.h"

namespace {

// The packed 16-bit arithmetic written out one channel at a time: the
// oracle the fast spans must match bit for bit.
unsigned hi(unsigned a, unsigned b) { return (a * b) >> 16; }
unsigned adds(unsigned a, unsigned b) { return a + b > 65535 ? 65535 : a + b; }
int clampi(int v, int lo, int hi_) { return v < lo ? lo : v > hi_ ? hi_ : v; }

void blend16(uint8_t* d, const unsigned c[3], unsigned a) {
  if (a == 0) return;
  for (int k = 0; k < 3; k++) d[k] = a == 255 ? (uint8_t)c[k] : (uint8_t)(adds(hi(c[k] * 257, a * 257), hi(d[k] * 257u, (255 - a) * 257)) >> 8);
}

void nearest16(uint8_t* t, int count, const uint8_t* tex, int w, int h, int32_t u, int32_t v, int32_t du, int32_t dv) {
  for (int i = 0; i < count; i++, t += 3, u += du, v += dv) {
    const uint8_t* p = tex + ((size_t)clampi(v >> 16, 0, h - 1) * w + clampi(u >> 16, 0, w - 1)) * 4;
    unsigned c[3] = {p[0], p[1], p[2]};
    blend16(t, c, p[3]);
  }
}

void bilinear16(uint8_t* t, int count, const uint8_t* tex, int w, int h, int32_t u, int32_t v, int32_t du, int32_t dv) {
  u -= 0x8000;
  v -= 0x8000;
  for (int i = 0; i < count; i++, t += 3, u += du, v += dv) {
    int uu = clampi(u, 0, std::max(0, w * 65536 - 65537)), vv = clampi(v, 0, std::max(0, h * 65536 - 65537));
    int x0 = uu >> 16, y0 = vv >> 16, x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    unsigned fx = uu & 0xffff, fy = vv & 0xffff;
    unsigned w00 = hi(65535 - fx, 65535 - fy), w10 = hi(fx, 65535 - fy), w11 = hi(fx, fy), w01 = hi(65535 - fx, fy);
    unsigned s[4];
    for (int k = 0; k < 4; k++) {
      auto texel = [&](int x, int y) { return (unsigned)tex[((size_t)y * w + x) * 4 + k] * 257; };
      s[k] = adds(adds(adds(hi(texel(x0, y0), w00), hi(texel(x1, y0), w10)), hi(texel(x1, y1), w11)), hi(texel(x0, y1), w01)) >> 8;
    }
    blend16(t, s, s[3]);
  }
}

void shade16(uint8_t* t, int count, const uint8_t* sh, int S, int32_t u, int32_t v, int32_t du) {
  int y0 = v >> 16;
  unsigned fy = v & 0xffff;
  for (int i = 0; i < count; i++, t += 3, u += du) {
    int x0 = u >> 16;
    unsigned fx = u & 0xffff;
    unsigned w00 = hi(65535 - fx, 65535 - fy), w10 = hi(fx, 65535 - fy), w11 = hi(fx, fy), w01 = hi(65535 - fx, fy);
    for (int k = 0; k < 3; k++) {
      auto p = [&](int x, int y) { return (unsigned)sh[((size_t)y * S + x) * 3 + k] * 257; };
      unsigned s = adds(adds(adds(hi(p(x0, y0), w00), hi(p(x0 + 1, y0), w10)), hi(p(x0 + 1, y0 + 1), w11)), hi(p(x0, y0 + 1), w01));
      t[k] = (uint8_t)std::min(255u, hi(s, t[k] * 257u) >> 7);
    }
  }
}

std::vector<uint8_t> random_bytes(std::mt19937& rng, size_t n, bool alpha_extremes = false) {
  std::vector<uint8_t> v(n);
  for (size_t k = 0; k < n; k++) v[k] = (uint8_t)rng();
  if (alpha_extremes) {
    // Many texels fully clear or fully opaque, as real decals have.
    for (size_t k = 3; k < n; k += 4) {
      int pick = rng() % 4;
      if (pick == 0) v[k] = 0;
      if (pick == 1) v[k] = 255;
    }
  }
  return v;
}

struct MmxGuard {
  int saved = mmx_enabled;
  ~MmxGuard() { mmx_enabled = saved; }
};

TEST(PixelSpans, FastSpansFollowThe16BitArithmeticExactly) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; round++) {
    int w = 1 + rng() % 40, h = 1 + rng() % 40, count = 1 + rng() % 64;
    std::vector<uint8_t> texels = random_bytes(rng, (size_t)w * h * 4, true);
    std::vector<uint8_t> target = random_bytes(rng, (size_t)count * 3);
    // Starting outside the image and stepping across it exercises the clamps.
    int32_t u = (int32_t)(rng() % (w * 3 * 65536)) - w * 65536, v = (int32_t)(rng() % (h * 3 * 65536)) - h * 65536;
    int32_t du = (int32_t)(rng() % 200000) - 100000, dv = (int32_t)(rng() % 200000) - 100000;
    std::vector<uint8_t> fast = target, oracle = target;
    mmx_span_decal_nearest(fast.data(), count, texels.data(), w, h, u, v, du, dv);
    nearest16(oracle.data(), count, texels.data(), w, h, u, v, du, dv);
    ASSERT_EQ(fast, oracle) << "nearest, round " << round;
    fast = oracle = target;
    mmx_span_decal_bilinear(fast.data(), count, texels.data(), w, h, u, v, du, dv);
    bilinear16(oracle.data(), count, texels.data(), w, h, u, v, du, dv);
    ASSERT_EQ(fast, oracle) << "bilinear, round " << round;

    int S = 2 + rng() % 30;
    std::vector<uint8_t> shading = random_bytes(rng, (size_t)S * S * 3);
    int32_t su = (int32_t)(rng() % ((S - 1) * 65536 / 2)), sv = (int32_t)(rng() % ((S - 1) * 65536));
    int32_t sdu = (int32_t)(((int64_t)(S - 1) * 65536 - 1 - su) / count);
    fast = oracle = target;
    mmx_span_shade(fast.data(), count, shading.data(), S, su, sv, sdu);
    shade16(oracle.data(), count, shading.data(), S, su, sv, sdu);
    ASSERT_EQ(fast, oracle) << "shade, round " << round;
  }
}

// The 16-bit shading weighs a sample as 257/256 of the 8-bit one and keeps
// eight more bits of the position: on even light the two forms differ by
// at most two steps, across the sharpest light steps by at most four.
TEST(PixelSpans, ShadeSpanStaysNearThePlainForm) {
  std::mt19937 rng(11);
  int worst = 0;
  for (int round = 0; round < 200; round++) {
    int S = 3 + rng() % 20, count = 1 + rng() % 50;
    std::vector<uint8_t> shading = random_bytes(rng, (size_t)S * S * 3);
    std::vector<uint8_t> target = random_bytes(rng, (size_t)count * 3);
    int32_t u = (int32_t)(rng() % ((S - 2) * 65536)), v = (int32_t)(rng() % ((S - 1) * 65536));
    int32_t du = (int32_t)(((int64_t)(S - 1) * 65536 - 1 - u) / count);
    std::vector<uint8_t> fast = target, plain = target;
    mmx_span_shade(fast.data(), count, shading.data(), S, u, v, du);
    shade_span_plain(plain.data(), count, shading.data(), S, u, v, du);
    for (size_t k = 0; k < fast.size(); k++) {
      int diff = std::abs(fast[k] - plain[k]);
      worst = std::max(worst, diff);
      ASSERT_LE(diff, 4) << round << " " << k;
    }
  }
  EXPECT_GE(worst, 1);
  // Full light (128) keeps the colour in the plain form; 64 halves it; 255
  // brightens up to 255. The fast form stays within two steps.
  struct Case {
    uint8_t light, colour, expected;
  };
  for (Case c : {Case{128, 200, 200}, Case{64, 200, 100}, Case{255, 100, 199}, Case{255, 200, 255}, Case{0, 90, 0}}) {
    std::vector<uint8_t> shading(4 * 4 * 3, c.light);
    uint8_t pixel[3] = {c.colour, c.colour, c.colour};
    shade_span_plain(pixel, 1, shading.data(), 4, 1 << 16, 1 << 16, 0);
    EXPECT_EQ(pixel[0], c.expected) << (int)c.light;
    uint8_t fast[3] = {c.colour, c.colour, c.colour};
    mmx_span_shade(fast, 1, shading.data(), 4, 1 << 16, 1 << 16, 0);
    EXPECT_LE(std::abs(fast[0] - c.expected), 2) << (int)c.light;
  }
}

// The rasteriser draws every row through the fast spans when the flag is
// set. Nearest texels blend within one step of the plain form; filtered
// ones, whose 16-bit weights keep eight more bits of the position, differ
// by up to six steps where alpha jumps from clear to opaque between
// neighbouring texels (as in this random image). A slightly negative texel
// coordinate samples the first texel in both forms.
TEST(PixelSpans, DecalRasteriserAgreesWithAndWithoutTheFastSpans) {
  MmxGuard guard;
  std::mt19937 rng(5);
  const int N = 64;
  for (int round = 0; round < 40; round++) {
    int w = 2 + rng() % 30, h = 2 + rng() % 30;
    std::vector<uint8_t> image = random_bytes(rng, (size_t)w * h * 4, true);
    std::vector<uint8_t> background = random_bytes(rng, N * N * 3);
    // A rotated rectangle, shrunk on even rounds (nearest) and magnified on
    // odd ones (filtered).
    float angle = (float)(rng() % 628) / 100.0f, scale = round % 2 ? 0.3f : 3.0f;
    float c = std::cos(angle), s = std::sin(angle);
    float side = w / scale;
    DecalPoint p00 = {20.3f, 10.1f}, p10 = {p00.x + c * side, p00.y - s * side};
    DecalPoint p01 = {p00.x + s * side * h / w, p00.y + c * side * h / w};
    DecalPoint p11 = {p10.x + p01.x - p00.x, p10.y + p01.y - p00.y};
    DecalPoint corners[4] = {p00, p01, p11, p10};
    int top = 0;
    for (int k = 1; k < 4; k++) {
      if (corners[k].y < corners[top].y) top = k;
    }
    DecalPoint sx = {c * scale, s * scale}, sy = {-s * scale, c * scale};
    std::vector<uint8_t> plain = background, fast = background;
    mmx_enabled = 0;
    decal_rasterise(plain.data(), N, image.data(), w, h, corners[top], corners[(top + 1) % 4], corners[(top + 2) % 4],
                    corners[(top + 3) % 4], p00, sx, sy);
    mmx_enabled = 1;
    decal_rasterise(fast.data(), N, image.data(), w, h, corners[top], corners[(top + 1) % 4], corners[(top + 2) % 4],
                    corners[(top + 3) % 4], p00, sx, sy);
    int changed = 0;
    for (size_t k = 0; k < plain.size(); k++) {
      ASSERT_LE(std::abs(plain[k] - fast[k]), round % 2 ? 6 : 1) << round << " " << k;
      changed += plain[k] != background[k];
    }
    EXPECT_GT(changed, 0);
  }
  // One row of a 2 x 2 opaque image starting just left of texel 0.
  const uint8_t image[16] = {10, 20, 30, 255, 200, 200, 200, 255, 10, 20, 30, 255, 200, 200, 200, 255};
  for (int flag : {0, 1}) {
    mmx_enabled = flag;
    uint8_t target[3 * 4] = {};
    decal_rasterise(target, 2, image, 2, 2, {0, 0}, {0, 2}, {2, 2}, {2, 0}, {0.6f, 0}, {1, 0}, {0, 1});
    EXPECT_EQ(target[0], 10) << flag;
    EXPECT_EQ(target[1], 20) << flag;
  }
}

TEST(PixelSpans, NoMmxSwitchLogsOnlyWhenTheFlagWasSet) {
  MmxGuard guard;
  cpu_detect_mmx();
#if defined(__SSE2__)
  EXPECT_EQ(mmx_enabled, 1);
#endif
  TempFolder folder;
  std::string path = folder.file("log.txt");
  for (int was_set : {0, 1}) {
    zent_log_reset_for_test();
    EnvGuard logfile("ZENT_LOGFILE", path.c_str());
    mmx_enabled = was_set;
    mmx_disable();
    EXPECT_EQ(mmx_enabled, 0);
    zent_log_close();
    bool logged = file_read_all(path).find("Ignoring MMX\n") != std::string::npos;
    EXPECT_EQ(logged, was_set == 1);
  }
  zent_log_reset_for_test();
}

}  // namespace
