// Everything of the world that is not a bike: the sky faces and the
// environment map, the roost clod, the plain white texture, the trackside
// statues (start gate, hay bale, tuff block, banner, tree) with their
// textures, and the HUD and title images.
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/databuild/art.h"
#include "tools/databuild/art_image.h"
#include "tools/databuild/art_mesh.h"
#include "tools/databuild/art_text.h"
#include "tools/databuild/sun.h"

namespace {

const float PI = 3.14159265f;

// Sky colour seen along a unit direction: haze at the horizon, blue above,
// soft clouds, a glow toward the default sun, distant hills and brown ground
// below the horizon.
Rgba sky_colour(V3 d) {
  V3 sun = normalise(v3(SAMPLE_SUN[0], SAMPLE_SUN[1], SAMPLE_SUN[2]));
  float az = std::atan2(d.x, -d.z);
  float hill = 0.03f + 0.05f * fractal2(az * 3 + 10, 0.5f, 3, 5);
  Rgba c;
  if (d.y < hill) {
    float t = std::fmin(1.0f, (hill - d.y) * 4);
    c = d.y < 0 ? rgba_mix(rgba(120, 110, 90), rgba(96, 80, 58), t) : rgba_mix(rgba(120, 140, 130), rgba(90, 110, 90), t);
  } else {
    float up = std::fmax(0.0f, d.y);
    c = rgba_mix(rgba(200, 215, 230), rgba(60, 120, 205), std::pow(up, 0.6f));
    if (up > 0.05f) {
      float px = d.x / (up + 0.2f), pz = d.z / (up + 0.2f);
      float cloud = fractal2(px * 2.5f + 3, pz * 2.5f + 7, 5, 19);
      float amount = std::fmin(1.0f, std::fmax(0.0f, (cloud - 0.5f) * 3.0f)) * std::fmin(1.0f, up * 4);
      c = rgba_mix(c, rgba(248, 248, 250), amount * 0.85f);
    }
  }
  float glow = std::fmax(0.0f, dot(d, sun));
  c = rgba_mix(c, rgba(255, 250, 225), std::pow(glow, 24.0f) * 0.8f);
  // The sun's disc, about 3 degrees across, every channel far above 223.
  float edge = std::cos(1.5f * PI / 180);
  if (glow > edge) c = rgba(255, 252, 240);
  return c;
}

// A lens flare's element: white, its shape in the alpha.
ArtImage flare_image(int kind) {
  const int size = 64;
  ArtImage im = image_make(size, size, 4, rgba(255, 255, 255, 0));
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      float dx = (float(x) + 0.5f) / (size / 2) - 1, dy = (float(y) + 0.5f) / (size / 2) - 1;
      float r = std::sqrt(dx * dx + dy * dy);
      float a = 0;
      if (kind == 0) {  // soft glow
        a = std::pow(std::fmax(0.0f, 1 - r), 2.2f);
      } else if (kind == 1) {  // ring
        a = std::fmax(0.0f, 1 - std::fabs(r - 0.78f) / 0.12f) * 0.9f;
      } else if (kind == 2) {  // disc with a soft rim
        a = r < 0.8f ? 0.75f : std::fmax(0.0f, 0.75f * (1 - (r - 0.8f) / 0.2f));
      } else {  // hexagon
        float ax = std::fabs(dx), ay = std::fabs(dy);
        float hex = std::fmax(ax * 0.8660254f + ay * 0.5f, ay);
        a = hex < 0.8f ? 0.6f : std::fmax(0.0f, 0.6f * (1 - (hex - 0.8f) / 0.1f));
      }
      image_set(&im, x, y, rgba(255, 255, 255, int(std::fmin(1.0f, a) * 255 + 0.5f)));
    }
  return im;
}

// A cube face as the sky box draws it: image column 0 at the face's first
// corner, row 0 at its top.
ArtImage sky_face(V3 origin, V3 across, V3 down, int size) {
  ArtImage im = image_make(size, size, 3, rgba(0, 0, 0));
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      float u = (float(x) + 0.5f) / float(size), t = (float(y) + 0.5f) / float(size);
      image_set(&im, x, y, sky_colour(normalise(origin + across * (2 * u) + down * (2 * t))));
    }
  return im;
}

// The angular environment map: straight up at the centre, the horizon on
// the circle of radius 0.25 and straight down on the rim.
ArtImage environment_map(int size) {
  ArtImage im = image_make(size, size, 3, rgba(0, 0, 0));
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      float hx = (float(x) + 0.5f) / float(size) - 0.5f, hz = (float(y) + 0.5f) / float(size) - 0.5f;
      float r = std::hypot(hx, hz);
      float theta = std::fmin(PI, r * 2 * PI);
      V3 d = r > 0 ? v3(std::sin(theta) * hx / r, std::cos(theta), std::sin(theta) * hz / r) : v3(0, 1, 0);
      image_set(&im, x, y, sky_colour(d));
    }
  return im;
}

ArtImage roost_image() {
  ArtImage im = image_make(64, 64, 4, rgba(110, 84, 56, 0));
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      float dx = (float(x) - 31.5f) / 28, dy = (float(y) - 31.5f) / 28;
      float edge = 0.75f + 0.3f * fractal2(float(x) / 9, float(y) / 9, 3, 31);
      float d = std::sqrt(dx * dx + dy * dy) / edge;
      float shade = 0.75f + 0.5f * fractal2(float(x) / 4, float(y) / 4, 2, 37);
      Rgba c = rgba_scale(rgba(120, 92, 62), shade);
      c.a = uint8_t(d < 0.9f ? 255 : d < 1 ? 255 * (1 - d) * 10 : 0);
      image_set(&im, x, y, c);
    }
  return im;
}

ArtMesh statue_mesh(float shininess) {
  ArtMesh m;
  m.material = shininess;
  m.r = m.g = m.b = 0.2f;
  return m;
}

// The start gate lies flat at rest: a plate hinged on its x axis at the
// origin, reaching toward the riders (+z); the race stands it up by turning
// it about that axis.
ArtModel startgate_model() {
  ArtModel model;
  ArtMesh m = statue_mesh(20);
  mesh_box(&m, v3(0, 0.06f, 1.35f), v3(1.6f, 0.05f, 1.3f), uv_cell(0, 0, 2, 2, 1));
  mesh_box(&m, v3(0, 0.1f, 2.6f), v3(1.6f, 0.08f, 0.06f), uv_cell(0, 1, 2));
  mesh_tube(&m, v3(-1.7f, 0.08f, 0), v3(1.7f, 0.08f, 0), 0.08f, 0.08f, 8, uv_cell(1, 1, 2), true);
  model.meshes.push_back(m);
  return model;
}

ArtImage startgate_image() {
  ArtImage im = image_make(128, 128, 3, rgba(200, 200, 205));
  for (int x = 0; x < 128; x += 32) image_polygon(&im, {float(x), 0, float(x) + 16, 0, float(x) + 48, 64, float(x) + 32, 64}, rgba(230, 40, 30));
  image_rect(&im, 0, 0, 128, 3, rgba(60, 60, 60));
  image_rect(&im, 0, 61, 128, 64, rgba(60, 60, 60));
  image_rect(&im, 0, 64, 64, 128, rgba(90, 90, 95));
  image_rect(&im, 64, 64, 128, 128, rgba(150, 150, 155));
  image_grain(&im, 0, 0, 128, 128, 8, 0.15f, 3);
  return im;
}

ArtModel haybale_model() {
  ArtModel model;
  ArtMesh m = statue_mesh(2);
  // A round bale lying on its side along x.
  mesh_tube(&m, v3(-1.9f, 1.2f, 0), v3(1.9f, 1.2f, 0), 1.2f, 1.2f, 14, uv_cell(0, 0, 2, 2, 1), true);
  model.meshes.push_back(m);
  return model;
}

ArtImage straw_image(uint32_t seed) {
  ArtImage im = image_make(128, 128, 3, rgba(214, 180, 96));
  for (int y = 0; y < 128; y++)
    for (int x = 0; x < 128; x++) {
      float n = fractal2(float(x) / 2, float(y) / 12, 3, seed);
      image_set(&im, x, y, rgba_scale(rgba(214, 180, 96), 0.7f + 0.5f * n));
    }
  return im;
}

ArtModel tuffblock_model() {
  ArtModel model;
  ArtMesh m = statue_mesh(4);
  mesh_box(&m, v3(0, 0.9f, 0), v3(2.4f, 0.9f, 0.9f), uv_cell(0, 0, 1));
  model.meshes.push_back(m);
  return model;
}

ArtImage tuffblock_image() {
  ArtImage im = image_make(64, 64, 3, rgba(240, 240, 236));
  for (int x = 0; x < 64; x += 16) image_rect(&im, x, 0, x + 8, 64, rgba(40, 90, 200));
  image_grain(&im, 0, 0, 64, 64, 4, 0.12f, 9);
  return im;
}

ArtModel banner_model() {
  ArtModel model;
  ArtMesh m = statue_mesh(8);
  for (float x : {-3.9f, 3.9f}) mesh_tube(&m, v3(x, 0, 0), v3(x, 4.2f, 0), 0.08f, 0.08f, 6, uv_cell(1, 1, 2), true);
  // The cloth faces both ways.
  mesh_quad(&m, v3(-3.8f, 2.0f, 0.01f), v3(3.8f, 2.0f, 0.01f), v3(3.8f, 4.0f, 0.01f), v3(-3.8f, 4.0f, 0.01f), uv_cell(0, 0, 2, 2, 1));
  mesh_quad(&m, v3(3.8f, 2.0f, -0.01f), v3(-3.8f, 2.0f, -0.01f), v3(-3.8f, 4.0f, -0.01f), v3(3.8f, 4.0f, -0.01f), uv_cell(0, 0, 2, 2, 1));
  model.meshes.push_back(m);
  return model;
}

ArtImage banner_image() {
  ArtImage im = image_make(256, 128, 3, rgba(240, 120, 20));
  image_rect(&im, 0, 0, 256, 8, rgba(20, 20, 20));
  image_rect(&im, 0, 56, 256, 64, rgba(20, 20, 20));
  if (art_text_open(true, false)) {
    int w = art_text_width(40, "VELMORA MX");
    art_text_draw(&im, (256 - w) / 2, 46, 40, "VELMORA MX", rgba(255, 255, 255));
    art_text_close();
  }
  image_rect(&im, 0, 64, 256, 128, rgba(120, 120, 125));
  return im;
}

ArtModel tree_model() {
  ArtModel model;
  ArtMesh m = statue_mesh(2);
  mesh_tube(&m, v3(0, 0, 0), v3(0, 4.5f, 0), 0.6f, 0.4f, 8, uv_cell(0, 1, 2, 2, 1), true);
  // Three cones of foliage, narrowing upward.
  float y = 3.0f, r = 4.0f;
  for (int i = 0; i < 3; i++) {
    mesh_loft(&m, {Ring{v3(0, y, 0), v3(r, 0, 0), v3(0, 0, -r)}, Ring{v3(0, y + 5.5f, 0), v3(0.05f, 0, 0), v3(0, 0, -0.05f)}}, 10,
              uv_cell(0, 0, 2, 2, 1), true);
    y += 3.6f;
    r *= 0.75f;
  }
  model.meshes.push_back(m);
  return model;
}

ArtImage tree_image() {
  ArtImage im = image_make(128, 128, 3, rgba(40, 90, 40));
  image_grain(&im, 0, 0, 128, 64, 5, 0.5f, 41);
  image_rect(&im, 0, 64, 128, 128, rgba(90, 64, 40));
  image_grain(&im, 0, 64, 128, 128, 3, 0.35f, 43);
  return im;
}

// The tachometer dial: 270 degrees for 0 to 16000 rpm, 0 at the lower left.
ArtImage tach_image() {
  ArtImage im = image_make(256, 256, 4, rgba(0, 0, 0, 0));
  image_disc(&im, 128, 128, 126, rgba(20, 20, 22, 230));
  image_ring(&im, 128, 128, 118, 124, rgba(200, 200, 205));
  art_text_open(true, false);
  for (int k = 0; k <= 32; k++) {
    float rpm = float(k) * 500;
    float a = (rpm * 0.000046875f - 0.375f) * 2 * PI;  // clockwise from up
    float sx = std::sin(a), sy = -std::cos(a);
    float inner = k % 2 ? 104 : 96;
    Rgba c = rpm >= 12000 ? rgba(230, 40, 30) : rgba(240, 240, 240);
    for (float r = inner; r < 116; r += 0.5f) image_disc(&im, 128 + sx * r, 128 + sy * r, k % 2 ? 1.2f : 2.2f, c);
    if (k % 4 == 0) {
      char label[8];
      snprintf(label, sizeof label, "%d", k / 2);
      int w = art_text_width(24, label);
      art_text_draw(&im, int(128 + sx * 76) - w / 2, int(128 + sy * 76) + 9, 24, label, c);
    }
  }
  int w = art_text_width(14, "x1000 rpm");
  art_text_draw(&im, 128 - w / 2, 190, 14, "x1000 rpm", rgba(180, 180, 180));
  art_text_close();
  image_disc(&im, 128, 128, 12, rgba(80, 80, 84));
  return im;
}

// Gear g stands in the cell of column g mod 3, row g div 3.
ArtImage shifter_image() {
  ArtImage im = image_make(256, 256, 4, rgba(0, 0, 0, 0));
  art_text_open(true, false);
  for (int g = 0; g < 9; g++) {
    int cx = (g % 3) * 85 + 42, cy = (g / 3) * 85 + 42;
    char label[4];
    snprintf(label, sizeof label, "%d", g + 1);
    image_disc(&im, float(cx), float(cy), 34, rgba(0, 0, 0, 200));
    int w = art_text_width(52, label);
    art_text_draw(&im, cx - w / 2, cy + 19, 52, label, rgba(255, 220, 40));
  }
  art_text_close();
  return im;
}

ArtImage pitboard_image() {
  ArtImage im = image_make(256, 256, 4, rgba(0, 0, 0, 0));
  // Only rows 48 to 224 are shown; the board fills them.
  image_rect(&im, 8, 52, 248, 222, rgba(30, 30, 30, 255));
  image_rect(&im, 16, 60, 240, 214, rgba(236, 236, 226, 255));
  for (int x : {24, 232}) image_disc(&im, float(x), 68, 4, rgba(120, 120, 120));
  image_grain(&im, 16, 60, 240, 214, 10, 0.05f, 5);
  return im;
}

ArtImage title_image() {
  ArtImage im = image_make(512, 256, 3, rgba(0, 0, 0));
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 512; x++) {
      float t = float(y) / 256;
      Rgba c = rgba_mix(rgba(40, 90, 170), rgba(240, 170, 90), t * 1.3f);
      float ridge = 170 + 30 * fractal2(float(x) / 90, 0.5f, 4, 8) - 20 * std::sin(float(x) / 80);
      if (float(y) > ridge) c = rgba_scale(rgba(110, 76, 46), 0.6f + 0.5f * fractal2(float(x) / 6, float(y) / 6, 2, 12));
      image_set(&im, x, y, c);
    }
  if (art_text_open(true, false)) {
    // A 4:3 window shows the middle two thirds of the width: the name fits
    // in it with a margin on both sides.
    int size = 84;
    while (size > 24 && art_text_width(size, "VELMORA") > 512 * 9 / 16) size--;
    int w = art_text_width(size, "VELMORA");
    art_text_draw(&im, (512 - w) / 2 + 3, 123, size, "VELMORA", rgba(0, 0, 0, 160));
    art_text_draw(&im, (512 - w) / 2, 120, size, "VELMORA", rgba(255, 255, 255));
    int w2 = art_text_width(20, "dirt-bike racing");
    art_text_draw(&im, (512 - w2) / 2, 148, 20, "dirt-bike racing", rgba(255, 230, 200));
    art_text_close();
  }
  return im;
}

}  // namespace

int art_world_step(DataBuild* build) {
  const int face = 256;
  struct Face {
    const char* name;
    V3 origin, across, down;
  } faces[] = {
      {"sky-n.ppm", v3(-1, 1, -1), v3(1, 0, 0), v3(0, -1, 0)}, {"sky-e.ppm", v3(1, 1, -1), v3(0, 0, 1), v3(0, -1, 0)},
      {"sky-s.ppm", v3(1, 1, 1), v3(-1, 0, 0), v3(0, -1, 0)},  {"sky-w.ppm", v3(-1, 1, 1), v3(0, 0, -1), v3(0, -1, 0)},
      {"sky-u.ppm", v3(-1, 1, 1), v3(1, 0, 0), v3(0, 0, -1)},
  };
  for (const Face& f : faces)
    if (!art_stage(build, f.name, ppm_bytes(sky_face(f.origin, f.across, f.down, face)))) return build_fail("art_world", f.name);
  struct File {
    std::string name;
    std::string bytes;
  } files[] = {
      {"sky-env.ppm", ppm_bytes(environment_map(128))},
      {"roost.png", png_bytes(roost_image(), nullptr)},
      {"colors/white.png", png_bytes(image_make(8, 8, 3, rgba(255, 255, 255)), nullptr)},
      {"startgate.qm", qm_text(startgate_model(), "")},
      {"startgate.ppm", ppm_bytes(startgate_image())},
      {"haybale.qm", qm_text(haybale_model(), "")},
      {"haybale.png", png_bytes(straw_image(21), nullptr)},
      {"haybale_norm.png", png_bytes(normal_map_from(straw_image(21), 2.5f, 0.2f, 91), nullptr)},
      {"haybale_spec.png", png_bytes(specular_map_from(straw_image(21), 0.15f, 8), nullptr)},
      {"flare-glow.png", png_bytes(flare_image(0), nullptr)},
      {"flare-ring.png", png_bytes(flare_image(1), nullptr)},
      {"flare-disc.png", png_bytes(flare_image(2), nullptr)},
      {"flare-hex.png", png_bytes(flare_image(3), nullptr)},
      {"tuffblock.qm", qm_text(tuffblock_model(), "")},
      {"tuffblock.png", png_bytes(tuffblock_image(), nullptr)},
      {"banner.qm", qm_text(banner_model(), "")},
      {"banner.png", png_bytes(banner_image(), nullptr)},
      {"tree.qm", qm_text(tree_model(), "")},
      {"tree.png", png_bytes(tree_image(), nullptr)},
      {"tach.png", png_bytes(tach_image(), nullptr)},
      {"shifter.png", png_bytes(shifter_image(), nullptr)},
      {"pitboard.png", png_bytes(pitboard_image(), nullptr)},
      {"title.png", png_bytes(title_image(), nullptr)},
  };
  for (const File& f : files)
    if (f.bytes.empty() || !art_stage(build, f.name, f.bytes)) return build_fail("art_world", f.name);
  return 1;
}
