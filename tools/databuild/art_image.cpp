/*
 * Paints into 8-bit interleaved pixel buffers and turns them into shader maps or file bytes in
 * memory. Shapes work out how much of each pixel they cover and hand that to image_blend, which
 * reads, mixes and stores through image_set. Writes are clipped at the image edges but reads
 * through image_get are not, so code that reads must stay inside. The noise hashes integer lattice
 * points, so a seed fixes the pattern, and both the grain and the relief of the normal map are
 * built on it.
 */
#include "tools/databuild/art_image.h"

#include <png.h>

#include <cmath>
#include <cstdio>

Rgba rgba_mix(Rgba a, Rgba b, float t) {
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  // The clamped t keeps the result within 0..255, and halves round up: 10 to 20 at 0.25 is 12.5,
  // stored as 13.
  auto m = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(float(x) + (float(y) - float(x)) * t)); };
  return Rgba{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

Rgba rgba_scale(Rgba c, float s) {
  auto f = [s](uint8_t x) {
    float v = float(x) * s;
    // Clamped before the cast, since 200 * 1.5 = 300 would otherwise wrap to 44.
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : std::lround(v));
  };
  return Rgba{f(c.r), f(c.g), f(c.b), c.a};
}

ArtImage image_make(int width, int height, int channels, Rgba fill) {
  ArtImage im;
  im.width = width;
  im.height = height;
  im.channels = channels;
  // Must come before the fill, because image_set indexes the buffer and does not grow it.
  im.px.resize(size_t(width) * size_t(height) * size_t(channels));
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) image_set(&im, x, y, fill);
  return im;
}

// No bounds check: x and y must lie inside the image. A three-channel image reads as opaque.
Rgba image_get(const ArtImage& im, int x, int y) {
  const uint8_t* p = &im.px[(size_t(y) * size_t(im.width) + size_t(x)) * size_t(im.channels)];
  return Rgba{p[0], p[1], p[2], im.channels == 4 ? p[3] : uint8_t(255)};
}

void image_set(ArtImage* im, int x, int y, Rgba c) {
  // Clipping here lets rectangles and shapes run past the edges.
  if (x < 0 || y < 0 || x >= im->width || y >= im->height) return;
  uint8_t* p = &im->px[(size_t(y) * size_t(im->width) + size_t(x)) * size_t(im->channels)];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  if (im->channels == 4) p[3] = c.a;
}

void image_blend(ArtImage* im, int x, int y, Rgba c, float a) {
  if (x < 0 || y < 0 || x >= im->width || y >= im->height || a <= 0) return;
  // The colour's own alpha scales the coverage, so alpha 128 at coverage 0.5 paints with about
  // 0.25.
  a *= float(c.a) / 255.0f;
  Rgba old = image_get(*im, x, y);
  Rgba out = rgba_mix(old, c, a);
  float oa = float(old.a) / 255.0f;
  // Replaces the alpha that rgba_mix interpolated: layers add up, so 0.5 over 0.5 gives 0.5 + 0.5
  // * 0.5 = 0.75, and an opaque pixel stays opaque.
  out.a = uint8_t(std::lround((a + oa * (1 - a)) * 255));
  image_set(im, x, y, out);
}

// x1 and y1 are excluded, so rectangles that share an edge do not overlap.
void image_rect(ArtImage* im, int x0, int y0, int x1, int y1, Rgba c) {
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) image_set(im, x, y, c);
}

// The negative inner radius switches off the hole in image_ring. A radius of 0 would not: a pixel
// centred on the disc would get only half coverage.
void image_disc(ArtImage* im, float cx, float cy, float radius, Rgba c) { image_ring(im, cx, cy, -1, radius, c); }

void image_ring(ArtImage* im, float cx, float cy, float r0, float r1, Rgba c) {
  int x0 = int(std::floor(cx - r1 - 1)), x1 = int(std::ceil(cx + r1 + 1));
  int y0 = int(std::floor(cy - r1 - 1)), y1 = int(std::ceil(cy + r1 + 1));
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
      // Coverage falls from 1 to 0 over one pixel centred on the edge: with r1 = 10, a pixel
      // centre at distance 10.25 gets 0.25.
      float cover = std::fmin(std::fmax(r1 - d + 0.5f, 0.0f), 1.0f);
      if (r0 >= 0) cover = std::fmin(cover, std::fmin(std::fmax(d - r0 + 0.5f, 0.0f), 1.0f));
      image_blend(im, x, y, c, cover);
    }
}

void image_polygon(ArtImage* im, const std::vector<float>& xy, Rgba c) {
  size_t n = xy.size() / 2;
  // Also protects the reads of xy[0] and xy[1] below from an empty list.
  if (n < 3) return;
  float minx = xy[0], maxx = xy[0], miny = xy[1], maxy = xy[1];
  for (size_t i = 0; i < n; i++) {
    minx = std::fmin(minx, xy[2 * i]);
    maxx = std::fmax(maxx, xy[2 * i]);
    miny = std::fmin(miny, xy[2 * i + 1]);
    maxy = std::fmax(maxy, xy[2 * i + 1]);
  }
  // Even-odd test: each edge crossed to the right of the point flips the answer, so areas that a
  // self-crossing outline covers twice count as outside.
  auto inside = [&](float px, float py) {
    bool in = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
      // The first condition rejects horizontal edges, so yj - yi is not zero in the division.
      if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  };
  for (int y = int(std::floor(miny)); y <= int(std::ceil(maxy)); y++)
    for (int x = int(std::floor(minx)); x <= int(std::ceil(maxx)); x++) {
      int hits = 0;
      for (int sy = 0; sy < 4; sy++)
        for (int sx = 0; sx < 4; sx++) hits += inside(float(x) + (float(sx) + 0.5f) / 4, float(y) + (float(sy) + 0.5f) / 4);
      if (hits) image_blend(im, x, y, c, float(hits) / 16.0f);
    }
}

namespace {

// Unsigned arithmetic wraps by definition, and negative coordinates convert modulo 2^32, so the
// result does not depend on the platform.
uint32_t hash3(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

float lattice(int x, int y, uint32_t seed) { return float(hash3(x, y, seed) & 0xffff) / 65535.0f; }

}  // namespace

float noise2(float x, float y, uint32_t seed) {
  // Floor, not truncation, keeps the fraction in 0..1 left of zero: x = -0.25 is cell -1 with
  // fraction 0.75.
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  float fx = x - float(ix), fy = y - float(iy);
  // This easing curve is flat at 0 and 1, so neighbouring cells join without a crease.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
  float c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float fractal2(float x, float y, int octaves, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; i++) {
    // Each octave has its own seed so that the layers do not repeat one lattice. Dividing by the
    // summed weights (0.5 + 0.25 + 0.125 = 0.875 for three) keeps the result in 0..1, and needs at
    // least one octave.
    sum += noise2(x, y, seed + uint32_t(i) * 101u) * amp;
    norm += amp;
    x *= 2;
    y *= 2;
    amp *= 0.5f;
  }
  return sum / norm;
}

void image_grain(ArtImage* im, int x0, int y0, int x1, int y1, float size, float strength, uint32_t seed) {
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      // Centring the noise on zero keeps the average brightness about the same: strength 0.12
      // scales by 0.94 to 1.06. The rectangle must lie inside the image, since each pixel is read
      // first.
      float n = fractal2(float(x) / size, float(y) / size, 3, seed) - 0.5f;
      image_set(im, x, y, rgba_scale(image_get(*im, x, y), 1 + n * strength));
    }
}

namespace {

void write_cb(png_structp png, png_bytep data, size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), n);
}
void flush_cb(png_structp) {}

}  // namespace

std::string png_bytes(const ArtImage& im, const char* text) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, so a failure in a later call frees both structs
  // and returns an empty string instead of partial bytes.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(png, &out, write_cb, flush_cb);
  png_set_IHDR(png, info, png_uint_32(im.width), png_uint_32(im.height), 8,
               im.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_text chunk = {};
  if (text) {
    chunk.compression = PNG_TEXT_COMPRESSION_NONE;
    chunk.key = const_cast<char*>("Comment");
    chunk.text = const_cast<char*>(text);
    // Set before png_write_info so that the chunk goes out ahead of the pixel rows.
    png_set_text(png, info, &chunk, 1);
  }
  // Fixed settings so the bytes are the same on every run.
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  size_t stride = size_t(im.width) * size_t(im.channels);
  for (int y = 0; y < im.height; y++) png_write_row(png, const_cast<png_bytep>(&im.px[stride * size_t(y)]));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Binary PPM has no alpha, so only three bytes per pixel are written.
std::string ppm_bytes(const ArtImage& im) {
  std::string out = "P6\n" + std::to_string(im.width) + " " + std::to_string(im.height) + "\n255\n";
  for (int y = 0; y < im.height; y++)
    for (int x = 0; x < im.width; x++) {
      Rgba c = image_get(im, x, y);
      out += char(c.r);
      out += char(c.g);
      out += char(c.b);
    }
  return out;
}

namespace {

float brightness(const ArtImage& im, int x, int y) {
  // The remainder of a negative number is negative in C++, hence the second step: -1 in a width of
  // 256 becomes 255.
  x = (x % im.width + im.width) % im.width;
  y = (y % im.height + im.height) % im.height;
  Rgba c = image_get(im, x, y);
  return (0.299f * float(c.r) + 0.587f * float(c.g) + 0.114f * float(c.b)) / 255;
}

uint8_t unit_byte(float v) {
  // Maps -1..1 to 0..255. Zero gives 127.5 and rounds to 128, the same value as the flat normal
  // used as the fill below.
  float b = (v + 1) * 127.5f;
  return uint8_t(b < 0 ? 0 : b > 255 ? 255 : b + 0.5f);
}

}  // namespace

ArtImage normal_map_from(const ArtImage& colour, float depth, float grain, uint32_t seed) {
  int w = colour.width, h = colour.height;
  // The whole relief is computed first because each slope reads eight neighbours; they wrap round
  // the edges, so the map tiles with the slopes across its borders.
  std::vector<float> height(size_t(w) * size_t(h));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      height[size_t(y) * size_t(w) + size_t(x)] =
          brightness(colour, x, y) + grain * fractal2(float(x) / 3, float(y) / 3, 2, seed);
  auto at = [&](int x, int y) {
    x = (x % w + w) % w;
    y = (y % h + h) % h;
    return height[size_t(y) * size_t(w) + size_t(x)];
  };
  ArtImage out = image_make(w, h, 3, rgba(128, 128, 255));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // Sobel slopes of the relief.
      float dx = (at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1)) -
                 (at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1));
      float dy = (at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1)) -
                 (at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1));
      // The normal leans away from rising ground; y keeps the sign of dy because image rows run
      // downwards. With depth 1, a rise of 0.25 from the left column to the right gives dx = 1 and
      // the bytes 37, 128, 218.
      float nx = -dx * depth, ny = dy * depth, nz = 1;
      float l = std::sqrt(nx * nx + ny * ny + nz * nz);
      image_set(&out, x, y, rgba(unit_byte(nx / l), unit_byte(ny / l), unit_byte(nz / l)));
    }
  return out;
}

ArtImage specular_map_from(const ArtImage& colour, float shine, float exponent) {
  ArtImage out = image_make(colour.width, colour.height, 4, rgba(0, 0, 0, 0));
  float a = exponent / 128 * 255;
  // The fraction is cut and the top is 254: exponent 60 gives 119.5, stored as 119, and 128 gives
  // 254.
  uint8_t alpha = uint8_t(a < 0 ? 0 : a > 254 ? 254 : a);
  for (int y = 0; y < colour.height; y++)
    for (int x = 0; x < colour.width; x++) {
      // Black paint keeps 35 percent of the shine. Only the upper end is limited below, so shine
      // must not be negative.
      float s = shine * (0.35f + 0.65f * brightness(colour, x, y)) * 255;
      uint8_t v = uint8_t(s > 255 ? 255 : s);
      image_set(&out, x, y, rgba(v, v, v, alpha));
    }
  return out;
}
