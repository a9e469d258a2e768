#include "render/flares.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

void back_buffer_colour(int x, int y, unsigned char rgb[3]) {
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
}

float back_buffer_depth(int x, int y) {
  float depth = 1;
  glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  return depth;
}

// The fade within a border of width w at both ends of the extent h.
float edge_fade(float s, float h, float w) {
  if (s < -h + w) return std::clamp((s + h) / w, 0.0f, 1.0f);
  if (s > h - w) return std::clamp((h - s) / w, 0.0f, 1.0f);
  return 1;
}

}  // namespace

FramePixels flare_pixels = {back_buffer_colour, back_buffer_depth};

FlareView flare_view(Vec3 e, int direction, float hw, float hh, int width, int height, float n, float f) {
  FlareView v = {0, 0, 0};
  float ahead = -e.z;
  // In front of the camera (a source at the camera itself has no place on
  // the screen) and inside the side planes.
  if (!(ahead > 0) || std::fabs(e.x) > hw * ahead || std::fabs(e.y) > hh * ahead) return v;
  v.sx = e.x / ahead;
  v.sy = e.y / ahead;
  int px = int(std::clamp((v.sx + hw) / (2 * hw), 0.0f, 1.0f) * float(width));
  int py = int(std::clamp((v.sy + hh) / (2 * hh), 0.0f, 1.0f) * float(height));
  if (px < 0 || px >= width || py < 0 || py >= height) return v;
  unsigned char rgb[3];
  flare_pixels.colour(px, py, rgb);
  if (rgb[0] <= 223 || rgb[1] <= 223 || rgb[2] <= 223) return v;
  float depth = flare_pixels.depth(px, py);
  float range = f - n;
  float linear = 1;
  if (range > 0) {
    float eye = n * f / (f - range * depth);
    linear = (eye - n) / range;
  }
  bool seen = direction ? linear >= 0.4f : linear >= (range > 0 ? std::clamp((ahead - n) / range, 0.0f, 1.0f) : 0);
  if (!seen) return v;
  float w = std::min(hw, hh) / 32;
  v.intensity = std::min(edge_fade(v.sx, hw, w), edge_fade(v.sy, hh, w));
  return v;
}

void flare_element_centre(float a, float b, float sx, float sy, float* cx, float* cy) {
  *cx = a * sy + b * sx;
  *cy = -a * sx + b * sy;
}
