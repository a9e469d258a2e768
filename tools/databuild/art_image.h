// Pictures the data builder paints: RGB or RGBA pixels with rows from the
// top, a few painting operations, value noise that is the same on every
// machine, and the PNG and PPM writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
  uint8_t r, g, b, a;
};
inline Rgba rgba(int r, int g, int b, int a = 255) { return Rgba{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)}; }
Rgba rgba_mix(Rgba a, Rgba b, float t);
Rgba rgba_scale(Rgba c, float s);

struct ArtImage {
  int width = 0, height = 0, channels = 3;
  std::vector<uint8_t> px;
};

ArtImage image_make(int width, int height, int channels, Rgba fill);
Rgba image_get(const ArtImage& im, int x, int y);
void image_set(ArtImage* im, int x, int y, Rgba c);
// Paints c over the pixel with coverage a (0..1), alpha included.
void image_blend(ArtImage* im, int x, int y, Rgba c, float a);
void image_rect(ArtImage* im, int x0, int y0, int x1, int y1, Rgba c);
void image_disc(ArtImage* im, float cx, float cy, float radius, Rgba c);
void image_ring(ArtImage* im, float cx, float cy, float r0, float r1, Rgba c);
// A filled convex or concave polygon, antialiased by 4 x 4 samples.
void image_polygon(ArtImage* im, const std::vector<float>& xy, Rgba c);
// Darkens or lightens every pixel of the rectangle by noise of the given
// feature size and strength.
void image_grain(ArtImage* im, int x0, int y0, int x1, int y1, float size, float strength, uint32_t seed);

// Smooth noise in 0..1 at (x, y) with unit feature size; octaves add detail.
float noise2(float x, float y, uint32_t seed);
float fractal2(float x, float y, int octaves, uint32_t seed);

// The maps the shader programs read beside a colour map: a tangent-space
// normal map (x, y, z as RGB, z up) from the colour's brightness as a relief
// of the given depth with fine noise on top, and a specular map whose colour
// is the shine (the brighter paint shining more) and whose alpha the
// exponent / 128.
ArtImage normal_map_from(const ArtImage& colour, float depth, float grain, uint32_t seed);
ArtImage specular_map_from(const ArtImage& colour, float shine, float exponent);

// The file bytes; text goes into a tEXt chunk when given.
std::string png_bytes(const ArtImage& im, const char* text);
std::string ppm_bytes(const ArtImage& im);
