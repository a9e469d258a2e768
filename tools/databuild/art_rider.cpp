// The rider: a body skinned to the nine bones that rider drawing poses
// (forearms 0 and 1, upper arms 2 and 3, shins 4 and 5, thighs 6 and 7, the
// torso 8), built in the rest pose those bones start from: arms straight out
// to the sides at shoulder height, legs straight down, facing -z. The helmet
// is its own model in the head's frame; the back number is skinned to the
// torso. Textures: riding gear and helmets in a few colour schemes.
#include <cmath>
#include <cstring>
#include <vector>

#include "tools/databuild/art.h"
#include "tools/databuild/art_image.h"
#include "tools/databuild/art_mesh.h"

namespace {

enum Bone { L_FOREARM, R_FOREARM, L_UPPER_ARM, R_UPPER_ARM, L_SHIN, R_SHIN, L_THIGH, R_THIGH, TORSO };

const float SHOULDER_X = 0.556f, ARM_Y = 0.875f, ELBOW_X = 1.456f, WRIST_X = 2.606f;
const float HIP_X = 0.269f, HIP_Y = -0.88f, KNEE_Y = -2.208f, FOOT_Y = -3.909f;

// Gives the vertices added since `first` their bone, blending into the
// parent bone over the first part of the limb (s along root -> end).
void limb_weights(ArtMesh* m, size_t first, V3 root, V3 end, int bone, int parent, float blend) {
  V3 d = end - root;
  float len2 = dot(d, d);
  for (size_t i = first; i < m->v.size(); i++) {
    ArtVertex& v = m->v[i];
    memset(v.w, 0, sizeof v.w);
    float s = dot(v.p - root, d) / len2;
    float wp = 0;
    if (parent >= 0 && s < blend) wp = 0.5f * (1 - (s < 0 ? 0 : s) / blend);
    v.w[bone] = 1 - wp;
    if (parent >= 0) v.w[parent] += wp;
  }
}

// A limb as a loft of round rings from root to end with the given radii.
void limb(ArtMesh* m, V3 root, V3 end, const std::vector<float>& radii, UvRect uv, int sides) {
  std::vector<Ring> rings;
  V3 d = normalise(end - root);
  V3 a = std::fabs(d.y) > 0.9f ? v3(1, 0, 0) : v3(0, 1, 0);
  V3 b = normalise(cross(d, a));
  for (size_t i = 0; i < radii.size(); i++) {
    float s = float(i) / float(radii.size() - 1);
    rings.push_back(Ring{lerp(root, end, s), a * radii[i], b * radii[i]});
  }
  mesh_loft(m, rings, sides, uv, true);
}

// Cells of the 4 x 4 gear texture.
UvRect gear(int col, int row, int w = 1, int h = 1) { return uv_cell(col, row, 4, w, h); }

void add_torso(ArtMesh* m, int sides) {
  size_t first = m->v.size();
  std::vector<Ring> rings;
  struct R {
    float y, rx, rz, z;
  } shape[] = {{-1.02f, 0.3f, 0.22f, 0.02f}, {-0.7f, 0.34f, 0.23f, 0.02f}, {-0.2f, 0.35f, 0.25f, 0.0f},
               {0.35f, 0.42f, 0.29f, -0.02f}, {0.78f, 0.46f, 0.26f, 0.0f},  {1.0f, 0.2f, 0.16f, 0.02f}};
  for (const R& r : shape) rings.push_back(Ring{v3(0, r.y, r.z), v3(r.rx, 0, 0), v3(0, 0, -r.rz)});
  mesh_loft(m, rings, sides, gear(0, 0, 2, 2), true);
  mesh_weight(m, first, TORSO);
}

void add_arms(ArtMesh* m, int sides) {
  for (int side = 0; side < 2; side++) {
    float x = side ? 1.0f : -1.0f;
    V3 shoulder = v3(SHOULDER_X * x, ARM_Y, 0.01f), elbow = v3(ELBOW_X * x, ARM_Y, 0.01f);
    V3 wrist = v3(WRIST_X * x, ARM_Y, 0.01f);
    size_t first = m->v.size();
    limb(m, shoulder - v3(0.12f * x, 0, 0), elbow + v3(0.06f * x, 0, 0), {0.17f, 0.17f, 0.15f, 0.13f}, gear(2, 0), sides);
    limb_weights(m, first, shoulder, elbow, side ? R_UPPER_ARM : L_UPPER_ARM, TORSO, 0.2f);
    first = m->v.size();
    limb(m, elbow - v3(0.04f * x, 0, 0), wrist, {0.13f, 0.125f, 0.1f, 0.09f}, gear(3, 0), sides);
    limb_weights(m, first, elbow, wrist, side ? R_FOREARM : L_FOREARM, side ? R_UPPER_ARM : L_UPPER_ARM, 0.15f);
    // Glove closed around the grip.
    first = m->v.size();
    mesh_box(m, wrist + v3(0.12f * x, -0.02f, 0), v3(0.13f, 0.09f, 0.1f), gear(2, 1));
    mesh_weight(m, first, side ? R_FOREARM : L_FOREARM);
  }
}

void add_legs(ArtMesh* m, int sides) {
  for (int side = 0; side < 2; side++) {
    float x = side ? 1.0f : -1.0f;
    V3 hip = v3(HIP_X * x, HIP_Y, 0.01f), knee = v3(HIP_X * x, KNEE_Y, 0.01f), foot = v3(HIP_X * x, FOOT_Y, 0.01f);
    size_t first = m->v.size();
    limb(m, hip + v3(0, 0.12f, 0), knee - v3(0, 0.05f, 0), {0.21f, 0.22f, 0.19f, 0.16f}, gear(0, 2, 2, 1), sides);
    limb_weights(m, first, hip, knee, side ? R_THIGH : L_THIGH, TORSO, 0.15f);
    first = m->v.size();
    limb(m, knee + v3(0, 0.05f, 0), foot + v3(0, 0.15f, 0), {0.16f, 0.15f, 0.15f, 0.17f}, gear(2, 2), sides);
    // Boot: the upper from mid-shin, then the foot pointing forward.
    limb(m, lerp(knee, foot, 0.45f), foot + v3(0, 0.1f, 0), {0.165f, 0.17f, 0.175f}, gear(3, 2), sides);
    mesh_box(m, foot + v3(0, -0.01f, -0.12f), v3(0.12f, 0.1f, 0.3f), gear(3, 2));
    mesh_box(m, foot + v3(0, -0.1f, -0.12f), v3(0.125f, 0.02f, 0.31f), gear(0, 3));
    limb_weights(m, first, knee, foot, side ? R_SHIN : L_SHIN, side ? R_THIGH : L_THIGH, 0.1f);
  }
}

ArtMesh gear_mesh() {
  ArtMesh m;
  m.material = 6;
  m.r = m.g = m.b = 0.15f;
  return m;
}

ArtModel body_model(bool first_person, bool detailed) {
  ArtModel model;
  model.bones = 9;
  ArtMesh m = gear_mesh();
  int sides = detailed ? 10 : 6;
  if (!first_person) add_torso(&m, detailed ? 14 : 8);
  add_arms(&m, sides);
  add_legs(&m, sides);
  model.meshes.push_back(m);
  return model;
}

// The back number: a plate on the jersey's back, on the torso bone.
ArtModel rider_plate_model() {
  ArtModel model;
  model.bones = 9;
  ArtMesh m = gear_mesh();
  float w = 0.26f, y0 = -0.15f, y1 = 0.45f, z = 0.3f;
  mesh_quad(&m, v3(-w, y0, z), v3(w, y0, z), v3(w, y1, z + 0.02f), v3(-w, y1, z + 0.02f), UvRect{0, 0, 1, 1});
  mesh_weight(&m, 0, TORSO);
  model.meshes.push_back(m);
  return model;
}

// Turns a point about x by the angle (the helmet's face looks up by it, so
// that a head tilted forward by the pose looks ahead).
V3 tilt_x(V3 p, float a) { return v3(p.x, p.y * std::cos(a) - p.z * std::sin(a), p.y * std::sin(a) + p.z * std::cos(a)); }

ArtModel head_model() {
  ArtModel model;
  ArtMesh m = gear_mesh();
  m.material = 40;
  m.r = m.g = m.b = 0.5f;
  mesh_ellipsoid(&m, v3(0, 0.3f, 0.02f), v3(0.41f, 0.44f, 0.48f), 16, 10, uv_cell(0, 0, 4, 2, 2));
  // Chin bar, visor peak and goggles.
  mesh_loft(&m,
            {Ring{v3(-0.33f, 0.05f, -0.2f), v3(0, 0.1f, 0), v3(0, 0, -0.08f)},
             Ring{v3(0, 0.0f, -0.5f), v3(0, 0.12f, 0), v3(0, 0, -0.09f)},
             Ring{v3(0.33f, 0.05f, -0.2f), v3(0, 0.1f, 0), v3(0, 0, -0.08f)}},
            8, uv_cell(2, 0, 4), true);
  mesh_box(&m, v3(0, 0.66f, -0.5f), v3(0.3f, 0, 0), v3(0, 0.025f, 0.04f), v3(0, -0.08f, 0.2f), uv_cell(3, 0, 4));
  mesh_box(&m, v3(0, 0.33f, -0.44f), v3(0.3f, 0, 0), v3(0, 0.09f, 0), v3(0, 0, 0.06f), uv_cell(2, 1, 4));
  for (ArtVertex& v : m.v) {
    v.p = tilt_x(v.p, 0.5f);
    v.n = tilt_x(v.n, 0.5f);
  }
  model.meshes.push_back(m);
  return model;
}

struct Gear {
  Rgba jersey, trim, pants, gloves, boots;
};

ArtImage gear_image(const Gear& g, uint32_t seed) {
  ArtImage im = image_make(256, 256, 3, g.jersey);
  // Jersey body: trim bands at the waist and over the shoulders, a panel
  // down each side; the back number area stays plain.
  image_rect(&im, 0, 112, 128, 128, g.trim);
  image_rect(&im, 0, 0, 128, 10, g.trim);
  image_rect(&im, 0, 0, 8, 128, g.trim);
  image_rect(&im, 60, 0, 68, 128, g.trim);
  image_rect(&im, 120, 0, 128, 128, g.trim);
  image_polygon(&im, {14, 20, 50, 20, 40, 60, 24, 60}, g.trim);
  image_rect(&im, 128, 0, 192, 64, g.jersey);
  image_rect(&im, 128, 20, 192, 30, g.trim);
  image_rect(&im, 192, 0, 256, 64, g.jersey);
  image_rect(&im, 240, 0, 256, 64, g.trim);
  image_rect(&im, 128, 64, 192, 128, g.gloves);
  image_rect(&im, 192, 64, 256, 128, rgba(30, 30, 30));
  image_rect(&im, 0, 128, 128, 192, g.pants);
  image_rect(&im, 0, 128, 128, 136, g.trim);
  image_polygon(&im, {0, 150, 128, 170, 128, 178, 0, 158}, g.trim);
  image_rect(&im, 128, 128, 192, 192, g.pants);
  image_rect(&im, 128, 176, 192, 192, g.trim);
  image_rect(&im, 192, 128, 256, 192, g.boots);
  for (int y = 140; y < 192; y += 14) image_rect(&im, 192, y, 256, y + 4, rgba(60, 60, 64));
  image_rect(&im, 0, 192, 64, 256, rgba(20, 20, 20));
  image_grain(&im, 0, 0, 256, 256, 6, 0.12f, seed);
  return im;
}

ArtImage helmet_image(Rgba shell, Rgba stripe, uint32_t seed) {
  ArtImage im = image_make(256, 256, 3, shell);
  // Shell: a band over the top and star-like flashes on the sides.
  image_rect(&im, 0, 40, 128, 56, stripe);
  for (int i = 0; i < 4; i++) {
    float cx = 16.0f + float(i) * 32, cy = 100;
    image_polygon(&im, {cx, cy - 14, cx + 5, cy - 4, cx + 14, cy, cx + 5, cy + 4, cx, cy + 14, cx - 5, cy + 4, cx - 14, cy, cx - 5, cy - 4},
                  stripe);
  }
  image_rect(&im, 128, 0, 192, 64, stripe);
  image_rect(&im, 192, 0, 256, 64, shell);
  image_rect(&im, 128, 64, 192, 128, rgba(60, 90, 120));
  image_rect(&im, 128, 84, 192, 92, rgba(200, 220, 240));
  image_grain(&im, 0, 0, 256, 128, 20, 0.06f, seed);
  return im;
}

}  // namespace

int art_rider_step(DataBuild* build) {
  const char* skeleton = "rider";
  struct Model {
    const char* name;
    ArtModel model;
  } models[] = {
      {"rider_body.qm", body_model(false, true)},     {"rider_body_lod6.qm", body_model(false, false)},
      {"rider_body_fp.qm", body_model(true, true)},   {"rider_plate.qm", rider_plate_model()},
      {"rider_head.qm", head_model()},
  };
  for (const Model& m : models)
    if (!art_stage(build, m.name, qm_text(m.model, skeleton))) return build_fail("art_rider", m.name);

  struct GearFile {
    const char* name;
    Gear gear;
  } gear_files[] = {
      {"rider_body.png", {rgba(30, 70, 170), rgba(240, 240, 240), rgba(30, 30, 40), rgba(220, 40, 30), rgba(235, 235, 235)}},
      {"rider_body-red.png", {rgba(200, 30, 30), rgba(30, 30, 30), rgba(240, 240, 240), rgba(30, 30, 30), rgba(30, 30, 30)}},
      {"rider_body-lime.png", {rgba(150, 210, 30), rgba(20, 20, 20), rgba(20, 20, 20), rgba(150, 210, 30), rgba(240, 240, 240)}},
      {"rider_body-orange.png", {rgba(245, 120, 20), rgba(20, 40, 90), rgba(20, 40, 90), rgba(245, 120, 20), rgba(20, 20, 20)}},
  };
  uint32_t seed = 11;
  for (const GearFile& g : gear_files)
    if (!art_stage(build, g.name, png_bytes(gear_image(g.gear, seed++), nullptr))) return build_fail("art_rider", g.name);
  // The stock gear and helmet have the maps of the shader programs: seams
  // and fabric in relief, a dull shine; the helmet's shell glossy.
  ArtImage gear = gear_image(gear_files[0].gear, 11);
  ArtImage helmet = helmet_image(rgba(240, 240, 240), rgba(30, 70, 170), 15);
  const struct {
    const char* name;
    ArtImage image;
  } maps[] = {
      {"rider_body_norm.png", normal_map_from(gear, 1.5f, 0.15f, 71)},
      {"rider_body_spec.png", specular_map_from(gear, 0.25f, 12)},
      {"rider_head_norm.png", normal_map_from(helmet, 1.0f, 0.02f, 73)},
      {"rider_head_spec.png", specular_map_from(helmet, 0.9f, 60)},
  };
  for (const auto& m : maps)
    if (!art_stage(build, m.name, png_bytes(m.image, nullptr))) return build_fail("art_rider", m.name);
  struct HelmetFile {
    const char* name;
    Rgba shell, stripe;
  } helmets[] = {
      {"rider_head.png", rgba(240, 240, 240), rgba(30, 70, 170)},
      {"rider_head-black.png", rgba(24, 24, 26), rgba(230, 200, 40)},
      {"rider_head-red.png", rgba(210, 30, 30), rgba(250, 250, 250)},
  };
  for (const HelmetFile& h : helmets)
    if (!art_stage(build, h.name, png_bytes(helmet_image(h.shell, h.stripe, seed++), nullptr))) return build_fail("art_rider", h.name);
  // The robot riders' gear and helmets.
  const GearFile robot_gear[] = {
      {"rider_body-alt1.png", {rgba(20, 120, 110), rgba(240, 230, 60), rgba(25, 25, 30), rgba(240, 230, 60), rgba(20, 20, 20)}},
      {"rider_body-alt2.png", {rgba(110, 40, 150), rgba(235, 235, 240), rgba(40, 40, 48), rgba(90, 200, 230), rgba(235, 235, 240)}},
      {"rider_body-alt3.png", {rgba(235, 235, 232), rgba(200, 30, 40), rgba(30, 40, 70), rgba(30, 60, 160), rgba(200, 30, 40)}},
  };
  for (const GearFile& g : robot_gear)
    if (!art_stage(build, g.name, png_bytes(gear_image(g.gear, seed++), nullptr))) return build_fail("art_rider", g.name);
  const HelmetFile robot_helmets[] = {
      {"rider_head-alt1.png", rgba(240, 220, 40), rgba(20, 110, 100)},
      {"rider_head-alt2.png", rgba(100, 40, 150), rgba(100, 210, 235)},
      {"rider_head-alt3.png", rgba(30, 60, 160), rgba(235, 235, 232)},
  };
  for (const HelmetFile& h : robot_helmets)
    if (!art_stage(build, h.name, png_bytes(helmet_image(h.shell, h.stripe, seed++), nullptr))) return build_fail("art_rider", h.name);
  return 1;
}
