// The collision shapes: the seven stock shapes of every bike, fitted to the
// bodies they ride on (centres in the frame of that body, feet), and the
// shapes of the trackside statues. The digest of the stock files becomes a
// build setting that the start-up check compares against.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "files/ripemd160.h"
#include "tools/databuild/art.h"

const char* const STOCK_SHAPE_NAMES[7] = {"generic_frame.shp", "generic_fork_upper.shp", "generic_fork_lower.shp",
                                          "generic_swingarm.shp", "front_wheel.shp", "rear_wheel.shp",
                                          "generic_rider.shp"};

namespace {

struct Sphere {
  float x, y, z, r;
  float friction;
};

// Every sphere contact uses the same spring and damping.
const float SPRING = 2500, DAMPING = 250;

std::string shape_text(const std::vector<Sphere>& spheres) {
  std::string out = std::to_string(spheres.size()) + "\n";
  for (const Sphere& s : spheres) {
    char line[160];
    snprintf(line, sizeof line, "%.4f %.4f %.4f %.4f %.2f %.0f %.0f\n", double(s.x), double(s.y), double(s.z),
             double(s.r), double(s.friction), double(SPRING), double(DAMPING));
    out += line;
  }
  return out;
}

// Bike points are given in bike coordinates and moved into the body's frame.
std::vector<Sphere> relative(std::vector<Sphere> spheres, float ox, float oy, float oz) {
  for (Sphere& s : spheres) {
    s.x -= ox;
    s.y -= oy;
    s.z -= oz;
  }
  return spheres;
}

std::vector<Sphere> wheel_ring(float major, float section, float friction) {
  std::vector<Sphere> out;
  for (int i = 0; i < 12; i++) {
    float a = 6.2831853f * float(i) / 12;
    out.push_back({0, major * std::cos(a), major * std::sin(a), section, friction});
  }
  return out;
}

void stock_texts(std::string texts[7]) {
  // Frame body centre (0, 1.98, 3.6): engine, skid plate, tank, head, seat,
  // rear fender, shrouds, pegs and silencer.
  texts[0] = shape_text(relative({{0, 1.05f, 3.3f, 0.4f, 0.4f},
                                  {0, 1.5f, 2.65f, 0.4f, 0.4f},
                                  {0, 2.85f, 2.95f, 0.45f, 0.5f},
                                  {0, 2.75f, 2.25f, 0.35f, 0.5f},
                                  {0, 3.2f, 4.2f, 0.35f, 0.6f},
                                  {0, 3.25f, 5.3f, 0.35f, 0.6f},
                                  {0, 3.15f, 6.4f, 0.25f, 0.5f},
                                  {-0.5f, 2.5f, 3.0f, 0.3f, 0.5f},
                                  {0.5f, 2.5f, 3.0f, 0.3f, 0.5f},
                                  {-0.6f, 1.42f, 4.18f, 0.2f, 0.4f},
                                  {0.6f, 1.42f, 4.18f, 0.2f, 0.4f},
                                  {0.55f, 2.55f, 5.7f, 0.25f, 0.4f}},
                                 0, 1.98f, 3.6f));
  // Fork upper centre (0, 2.9, 2.16): bar ends, bar centre, top clamp,
  // front plate and the high front fender.
  texts[1] = shape_text(relative({{-1.097f, 4.045f, 2.913f, 0.2f, 0.6f},
                                  {1.097f, 4.045f, 2.913f, 0.2f, 0.6f},
                                  {0, 4.0f, 2.86f, 0.25f, 0.6f},
                                  {0, 3.05f, 2.1f, 0.3f, 0.5f},
                                  {0, 3.15f, 1.75f, 0.3f, 0.5f},
                                  {0, 2.45f, 1.1f, 0.3f, 0.5f}},
                                 0, 2.9f, 2.16f));
  // Fork lower centre (0, 1.77, 1.59): the two legs down to the axle.
  texts[2] = shape_text(relative({{-0.417f, 2.05f, 1.73f, 0.15f, 0.5f},
                                  {0.417f, 2.05f, 1.73f, 0.15f, 0.5f},
                                  {-0.417f, 1.55f, 1.48f, 0.15f, 0.5f},
                                  {0.417f, 1.55f, 1.48f, 0.15f, 0.5f},
                                  {-0.417f, 1.09f, 1.11f, 0.15f, 0.5f},
                                  {0.417f, 1.09f, 1.11f, 0.15f, 0.5f}},
                                 0, 1.77f, 1.59f));
  // Swingarm centre (0, 1.34, 4.99): pivot and both arms to the axle.
  std::vector<Sphere> arm = {{0, 1.6f, 4.08f, 0.2f, 0.4f}};
  for (float t : {0.3f, 0.65f, 0.95f})
    for (float x : {-0.417f, 0.417f}) arm.push_back({x, 1.6f + (1.04f - 1.6f) * t, 4.08f + (6.0f - 4.08f) * t, 0.15f, 0.4f});
  texts[3] = shape_text(relative(arm, 0, 1.34f, 4.99f));
  texts[4] = shape_text(wheel_ring(10.0f / 12, 4.0f / 12, 0.8f));
  texts[5] = shape_text(wheel_ring(0.75f, 4.0f / 12, 0.8f));
  // Torso centre at the seat point: head, chest, hips, shoulders.
  texts[6] = shape_text({{0, 0.808f, -0.943f, 0.45f, 0.6f},
                         {0, 0.25f, -0.35f, 0.5f, 0.6f},
                         {0, -0.35f, 0.45f, 0.5f, 0.6f},
                         {-0.556f, 0.58f, -0.654f, 0.3f, 0.6f},
                         {0.556f, 0.58f, -0.654f, 0.3f, 0.6f},
                         {-0.269f, -0.571f, 0.671f, 0.35f, 0.6f},
                         {0.269f, -0.571f, 0.671f, 0.35f, 0.6f}});
}

// Writes the header only when its text changes, so an unchanged data set
// does not rebuild the game.
int header_write(const std::string& path, const std::string& text) {
  std::string old;
  if (file_read(path, &old) && old == text) return 1;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return 0;
  size_t written = fwrite(text.data(), 1, text.size(), file);
  return fclose(file) == 0 && written == text.size();
}

}  // namespace

std::string stock_shapes_digest_hex(const std::string texts[7]) {
  Ripemd160Context context;
  ripemd160_init(&context);
  for (int i = 0; i < 7; i++) ripemd160_update(&context, texts[i].data(), texts[i].size());
  ripemd160_final(&context);
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : context.digest) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

int art_shapes_step(DataBuild* build) {
  std::string texts[7];
  stock_texts(texts);
  for (int i = 0; i < 7; i++)
    if (!art_stage(build, STOCK_SHAPE_NAMES[i], texts[i])) return build_fail("art_shapes", STOCK_SHAPE_NAMES[i]);

  // Statues: the start gate (a plate hinged at its origin lying towards +z),
  // a round hay bale, a tuff block, a banner frame and a tree trunk.
  std::vector<Sphere> gate;
  for (float x = -1.5f; x <= 1.51f; x += 0.75f)
    for (float z : {0.35f, 1.05f, 1.75f, 2.45f}) gate.push_back({x, 0.12f, z, 0.35f, 0.5f});
  struct Statue {
    const char* name;
    std::vector<Sphere> spheres;
  } statues[] = {
      {"startgate.shp", gate},
      {"haybale.shp", {{0, 1.2f, 0, 1.2f, 0.9f}, {-1.0f, 1.2f, 0, 1.2f, 0.9f}, {1.0f, 1.2f, 0, 1.2f, 0.9f}}},
      {"tuffblock.shp", {{-1.5f, 0.9f, 0, 0.9f, 0.7f}, {0, 0.9f, 0, 0.9f, 0.7f}, {1.5f, 0.9f, 0, 0.9f, 0.7f}}},
      {"banner.shp", {{-3.8f, 1.0f, 0, 0.3f, 0.5f}, {3.8f, 1.0f, 0, 0.3f, 0.5f}, {-3.8f, 3.0f, 0, 0.3f, 0.5f}, {3.8f, 3.0f, 0, 0.3f, 0.5f}}},
      {"tree.shp", {{0, 1.0f, 0, 0.8f, 0.6f}, {0, 3.0f, 0, 0.8f, 0.6f}, {0, 5.0f, 0, 0.7f, 0.6f}}},
  };
  for (const Statue& s : statues)
    if (!art_stage(build, s.name, shape_text(s.spheres))) return build_fail("art_shapes", s.name);

  std::string header = "// Made by the data builder from the stock shape files; do not edit.\n#pragma once\n"
                       "#define STOCK_SHAPES_DIGEST \"" + stock_shapes_digest_hex(texts) + "\"\n";
  if (!header_write(build->output + "generated/stock_shapes_digest.h", header))
    return build_fail("art_shapes", "can't write the stock shapes digest");
  return 1;
}
