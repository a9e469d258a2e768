// Bike models and their textures. Every part model is written in the frame
// of the body that carries it (its points are bike points less the body's
// centre), so the drawing can place it with that body's pose. One shared
// body style per engine family, with a livery texture per base word.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/databuild/art.h"
#include "tools/databuild/art_image.h"
#include "tools/databuild/art_mesh.h"

namespace {

// Body centres of the bike as built.
const V3 FRAME_ORIGIN = {0, 1.98f, 3.6f};
const V3 STEERING_HEAD = {0, 2.9f, 2.16f};
const V3 STEERING_BASE = {0, 1.77f, 1.59f};
const V3 SWINGARM_POSITION = {0, 1.34f, 4.99f};
const V3 SWINGARM_PIVOT = {0, 1.6f, 4.08f};
const V3 FRONT_AXLE = {0, 1.09f, 1.11f};
const V3 REAR_AXLE = {0, 1.04f, 6.0f};
const float FORK_X = 5.0f / 12;  // half the fork width

// The livery texture is a 4 x 4 grid of 64-pixel cells.
enum Cell { TANK, SHROUD, SIDE_PANEL, FRONT_FENDER, REAR_FENDER, FRAME, ENGINE, SEAT, SWINGARM, FORK_TUBE, FORK_LEG,
            FRONT_PLATE, GRILLE, EXHAUST, RUBBER };
UvRect cell(Cell c) {
  switch (c) {
    case TANK: return uv_cell(0, 0, 4, 2, 1);
    case SHROUD: return uv_cell(2, 0, 4);
    case SIDE_PANEL: return uv_cell(3, 0, 4);
    case FRONT_FENDER: return uv_cell(0, 1, 4);
    case REAR_FENDER: return uv_cell(1, 1, 4);
    case FRAME: return uv_cell(2, 1, 4);
    case ENGINE: return uv_cell(3, 1, 4);
    case SEAT: return uv_cell(0, 2, 4);
    case SWINGARM: return uv_cell(1, 2, 4);
    case FORK_TUBE: return uv_cell(2, 2, 4);
    case FORK_LEG: return uv_cell(3, 2, 4);
    case FRONT_PLATE: return uv_cell(0, 3, 4);
    case GRILLE: return uv_cell(1, 3, 4);
    case EXHAUST: return uv_cell(2, 3, 4);
    case RUBBER: return uv_cell(3, 3, 4);
  }
  return uv_cell(0, 0, 4);
}

// The unit vector of the steering axis, pointing up.
V3 fork_axis() { return normalise(STEERING_HEAD - STEERING_BASE); }
// A point on a fork tube: s feet up the axis from the axle, on side x.
V3 fork_point(float x, float s) { return FRONT_AXLE + fork_axis() * s + v3(x, 0, 0); }

enum Family { FOUR_STROKE, TWO_STROKE };

ArtMesh lit_mesh(float shininess) {
  ArtMesh m;
  m.material = shininess;
  m.r = m.g = m.b = 0.35f;
  return m;
}

ArtMesh chrome_mesh(float intensity) {
  ArtMesh m;
  m.material = -1;
  m.intensity = intensity;
  m.r = m.g = m.b = 1;
  return m;
}

void tubes(ArtMesh* m, const std::vector<V3>& points, float r, Cell c) {
  for (size_t i = 0; i + 1 < points.size(); i++) mesh_tube(m, points[i], points[i + 1], r, r, 6, cell(c), false);
}

void mirrored_tubes(ArtMesh* m, std::vector<V3> points, float r, Cell c) {
  tubes(m, points, r, c);
  for (V3& p : points) p.x = -p.x;
  tubes(m, points, r, c);
}

// The exhaust runs on the right: a header and silencer for a four-stroke,
// a fat expansion chamber for a two-stroke.
std::vector<V3> exhaust_path(Family family, float* radius) {
  if (family == TWO_STROKE) {
    *radius = 0.19f;
    return {v3(0, 1.95f, 2.45f), v3(0.2f, 1.55f, 2.25f), v3(0.33f, 1.6f, 2.9f), v3(0.38f, 1.95f, 3.7f), v3(0.42f, 2.3f, 4.3f)};
  }
  *radius = 0.09f;
  return {v3(0, 2.25f, 2.55f), v3(0.18f, 2.0f, 2.3f), v3(0.32f, 1.75f, 2.7f), v3(0.36f, 2.05f, 3.6f), v3(0.42f, 2.45f, 4.4f)};
}

ArtModel frame_model(Family family, bool detailed) {
  ArtModel model;
  ArtMesh m = lit_mesh(24);
  int sides = detailed ? 10 : 6;
  V3 a = fork_axis();
  // Head tube and the twin spars to the swingarm pivot, down tube and cradle.
  mesh_tube(&m, STEERING_HEAD - a * 0.45f, STEERING_HEAD + a * 0.08f, 0.12f, 0.12f, sides, cell(FRAME), true);
  mirrored_tubes(&m, {v3(0.08f, 2.75f, 2.3f), v3(0.32f, 2.45f, 3.2f), v3(0.3f, 2.05f, 4.0f), v3(0.28f, 1.2f, 4.2f)}, 0.08f, FRAME);
  tubes(&m, {v3(0, 2.45f, 2.08f), v3(0, 1.4f, 2.35f)}, 0.085f, FRAME);
  mirrored_tubes(&m, {v3(0.05f, 1.4f, 2.35f), v3(0.18f, 0.95f, 2.75f), v3(0.2f, 0.95f, 3.8f), v3(0.28f, 1.2f, 4.2f)}, 0.06f, FRAME);
  // Subframe under the seat.
  mirrored_tubes(&m, {v3(0.3f, 2.5f, 3.5f), v3(0.24f, 3.05f, 5.9f)}, 0.05f, FRAME);
  mirrored_tubes(&m, {v3(0.3f, 2.0f, 4.05f), v3(0.24f, 2.95f, 5.5f)}, 0.045f, FRAME);
  // Engine: crankcases, the cylinder leaning forward, and its head.
  mesh_box(&m, v3(0, 1.38f, 3.3f), v3(0.3f, 0.36f, 0.55f), cell(ENGINE));
  mesh_box(&m, v3(0.33f, 1.4f, 3.25f), v3(0.04f, 0.22f, 0.22f), cell(ENGINE));
  float cyl_r = family == TWO_STROKE ? 0.26f : 0.3f;
  mesh_tube(&m, v3(0, 1.65f, 3.05f), v3(0, 2.25f, 2.8f), cyl_r, cyl_r * 0.95f, sides, cell(ENGINE), false);
  mesh_box(&m, v3(0, 2.33f, 2.77f), v3(0.28f, 0.1f, 0.3f), cell(ENGINE));
  // Radiators behind the shrouds.
  for (float x : {-0.36f, 0.36f}) mesh_box(&m, v3(x, 2.3f, 2.62f), v3(0.06f, 0.32f, 0.24f), cell(GRILLE));
  // Fuel tank, then the shrouds along its sides.
  mesh_loft(&m,
            {Ring{v3(0, 2.82f, 2.4f), v3(0.33f, 0, 0), v3(0, 0.22f, 0)},
             Ring{v3(0, 2.98f, 2.75f), v3(0.4f, 0, 0), v3(0, 0.3f, 0)},
             Ring{v3(0, 3.06f, 3.25f), v3(0.34f, 0, 0), v3(0, 0.26f, 0)},
             Ring{v3(0, 3.12f, 3.7f), v3(0.2f, 0, 0), v3(0, 0.16f, 0)}},
            sides, cell(TANK), true);
  for (float x : {-1.0f, 1.0f}) {
    mesh_box(&m, v3(0.45f * x, 2.62f, 2.75f), v3(0.05f * x, 0, 0.0f), v3(0, 0.36f, 0.08f), v3(0, -0.05f, 0.42f), cell(SHROUD));
    // Side panels under the seat carry the number background.
    mesh_box(&m, v3(0.34f * x, 2.85f, 5.1f), v3(0.035f, 0, 0), v3(0, 0.3f, 0.05f), v3(0, -0.04f, 0.45f), cell(SIDE_PANEL));
  }
  // Seat from the tank to the tail, and the rear fender beyond it.
  mesh_loft(&m,
            {Ring{v3(0, 3.2f, 3.45f), v3(0.16f, 0, 0), v3(0, 0.09f, 0)},
             Ring{v3(0, 3.3f, 4.0f), v3(0.27f, 0, 0), v3(0, 0.11f, 0)},
             Ring{v3(0, 3.33f, 5.2f), v3(0.26f, 0, 0), v3(0, 0.1f, 0)},
             Ring{v3(0, 3.3f, 6.0f), v3(0.2f, 0, 0), v3(0, 0.08f, 0)}},
            sides, cell(SEAT), true);
  mesh_loft(&m,
            {Ring{v3(0, 3.18f, 5.6f), v3(0.3f, 0, 0), v3(0, 0.04f, 0)},
             Ring{v3(0, 3.28f, 6.3f), v3(0.27f, 0, 0), v3(0, 0.035f, 0)},
             Ring{v3(0, 3.3f, 6.85f), v3(0.2f, 0, 0), v3(0, 0.03f, 0)}},
            sides, cell(REAR_FENDER), true);
  // Shock absorber from the frame to the linkage, and the foot pegs.
  mesh_tube(&m, v3(0, 2.65f, 4.0f), v3(0, 1.6f, 4.55f), 0.13f, 0.13f, sides, cell(FORK_TUBE), true);
  mesh_tube(&m, v3(0, 2.75f, 3.95f), v3(0, 1.5f, 4.6f), 0.05f, 0.05f, 6, cell(EXHAUST), false);
  for (float x : {-0.6f, 0.6f}) mesh_box(&m, v3(x, 1.42f, 4.18f), v3(0.15f, 0.03f, 0.07f), cell(RUBBER));
  // Exhaust and silencer.
  float pipe_r;
  std::vector<V3> pipe = exhaust_path(family, &pipe_r);
  for (size_t i = 0; i + 1 < pipe.size(); i++) {
    float r0 = family == TWO_STROKE ? pipe_r * (0.45f + 0.55f * std::sin(3.14159f * float(i) / 4)) : pipe_r;
    float r1 = family == TWO_STROKE ? pipe_r * (0.45f + 0.55f * std::sin(3.14159f * float(i + 1) / 4)) : pipe_r;
    mesh_tube(&m, pipe[i], pipe[i + 1], r0, r1, sides, cell(EXHAUST), false);
  }
  V3 can0 = v3(0.42f, 2.42f, 4.3f), can1 = v3(0.47f, 2.95f, 6.05f);
  mesh_tube(&m, can0, can1, 0.15f, 0.13f, sides, cell(EXHAUST), true);
  model.meshes.push_back(m);
  if (detailed) {
    // A chrome shine over the silencer.
    ArtMesh c = chrome_mesh(0.35f);
    mesh_tube(&c, can0, can1, 0.15f, 0.13f, sides, cell(EXHAUST), true);
    model.meshes.push_back(c);
  }
  model_translate(&model, v3(0, 0, 0) - FRAME_ORIGIN);
  return model;
}

// The front plate stands in front of the steering head, leaning with the fork.
void front_plate_corners(V3 out[4], float lift) {
  V3 up = fork_axis();
  V3 n = v3(0, up.z, -up.y);  // forward and a little up
  V3 c = v3(0, 3.25f, 1.72f) + n * lift;
  float w = 0.34f, h = 0.32f;
  out[0] = c + v3(w, 0, 0) - up * h;
  out[1] = c - v3(w, 0, 0) - up * h;
  out[2] = c - v3(w, 0, 0) + up * h;
  out[3] = c + v3(w, 0, 0) + up * h;
}

ArtModel fork_upper_model() {
  ArtModel model;
  ArtMesh m = lit_mesh(32);
  V3 a = fork_axis();
  // Outer fork tubes, triple clamps and steering stem.
  for (float x : {-FORK_X, FORK_X}) mesh_tube(&m, fork_point(x, 1.2f), fork_point(x, 2.2f), 0.13f, 0.13f, 10, cell(FORK_TUBE), true);
  for (float s : {2.12f, 1.55f}) {
    V3 c = fork_point(0, s);
    mesh_box(&m, c + v3(0, 0, 0.05f), v3(FORK_X + 0.14f, 0, 0), a * 0.06f, v3(0, -a.z, a.y) * 0.16f, cell(ENGINE));
  }
  mesh_tube(&m, STEERING_HEAD - a * 0.5f, STEERING_HEAD + a * 0.12f, 0.07f, 0.07f, 6, cell(ENGINE), false);
  // Bar risers and the handlebar ending at the grips.
  V3 clamp = fork_point(0, 2.18f);
  for (float x : {-0.14f, 0.14f}) mesh_tube(&m, clamp + v3(x, 0, 0.05f), v3(x, 3.82f, 2.72f), 0.05f, 0.05f, 6, cell(RUBBER), false);
  tubes(&m, {v3(-1.05f, 4.045f, 2.913f), v3(-0.55f, 3.95f, 2.8f), v3(-0.2f, 3.86f, 2.72f), v3(0.2f, 3.86f, 2.72f),
             v3(0.55f, 3.95f, 2.8f), v3(1.05f, 4.045f, 2.913f)},
        0.045f, EXHAUST);
  for (float x : {-1.0f, 1.0f})
    mesh_tube(&m, v3(0.75f * x, 4.0f, 2.86f), v3(1.15f * x, 4.06f, 2.93f), 0.07f, 0.07f, 8, cell(RUBBER), true);
  // Number plate background and the high front fender.
  V3 p[4];
  front_plate_corners(p, 0);
  mesh_quad(&m, p[0], p[1], p[2], p[3], cell(FRONT_PLATE));
  V3 back = fork_point(0, 0) * 0 + v3(0, 0, 0.02f);
  mesh_quad(&m, p[3] + back, p[2] + back, p[1] + back, p[0] + back, cell(FRONT_PLATE));
  mesh_loft(&m,
            {Ring{v3(0, 2.1f, 0.25f), v3(0.18f, 0, 0), v3(0, 0.025f, 0.01f)},
             Ring{v3(0, 2.36f, 0.65f), v3(0.25f, 0, 0), v3(0, 0.03f, 0)},
             Ring{v3(0, 2.48f, 1.1f), v3(0.27f, 0, 0), v3(0, 0.03f, 0)},
             Ring{v3(0, 2.44f, 1.55f), v3(0.25f, 0, 0), v3(0, 0.03f, 0)},
             Ring{v3(0, 2.28f, 1.85f), v3(0.2f, 0, 0), v3(0, 0.025f, 0)}},
            8, cell(FRONT_FENDER), true);
  model.meshes.push_back(m);
  model_translate(&model, v3(0, 0, 0) - STEERING_HEAD);
  return model;
}

ArtModel fork_lower_model() {
  ArtModel model;
  ArtMesh m = lit_mesh(48);
  ArtMesh c = chrome_mesh(0.5f);
  for (float x : {-FORK_X, FORK_X}) {
    mesh_tube(&m, fork_point(x, 0.15f), fork_point(x, 1.4f), 0.09f, 0.09f, 10, cell(FORK_LEG), true);
    mesh_tube(&c, fork_point(x, 0.15f), fork_point(x, 1.4f), 0.09f, 0.09f, 10, cell(FORK_LEG), true);
    mesh_tube(&m, fork_point(x, -0.12f), fork_point(x, 0.3f), 0.115f, 0.11f, 8, cell(ENGINE), true);
    // Brake caliper on the left leg.
    if (x < 0) mesh_box(&m, fork_point(x, 0.05f) + v3(0.04f, 0, 0.25f), v3(0.05f, 0.14f, 0.09f), cell(ENGINE));
  }
  mesh_tube(&m, FRONT_AXLE - v3(0.52f, 0, 0), FRONT_AXLE + v3(0.52f, 0, 0), 0.035f, 0.035f, 6, cell(EXHAUST), true);
  model.meshes.push_back(m);
  model.meshes.push_back(c);
  model_translate(&model, v3(0, 0, 0) - STEERING_BASE);
  return model;
}

ArtModel swingarm_model() {
  ArtModel model;
  ArtMesh m = lit_mesh(40);
  for (float x : {-1.0f, 1.0f}) {
    V3 p = v3(0.3f * x, SWINGARM_PIVOT.y, SWINGARM_PIVOT.z + 0.1f);
    V3 q = v3(0.42f * x, REAR_AXLE.y, REAR_AXLE.z + 0.18f);
    V3 mid = lerp(p, q, 0.4f) + v3(0.02f * x, 0.05f, 0);
    mesh_loft(&m,
              {Ring{p, v3(0.07f, 0, 0), v3(0, 0.13f, 0)}, Ring{mid, v3(0.08f, 0, 0), v3(0, 0.16f, 0)},
               Ring{q, v3(0.06f, 0, 0), v3(0, 0.1f, 0)}},
              8, cell(SWINGARM), true);
  }
  mesh_box(&m, v3(0, 1.55f, 4.45f), v3(0.34f, 0.08f, 0.12f), cell(SWINGARM));
  mesh_tube(&m, SWINGARM_PIVOT - v3(0.4f, 0, 0), SWINGARM_PIVOT + v3(0.4f, 0, 0), 0.07f, 0.07f, 8, cell(ENGINE), true);
  // Chain guard along the left arm and the rear axle.
  mesh_box(&m, v3(-0.5f, 1.28f, 5.2f), v3(0.02f, 0.09f, 0.55f), cell(RUBBER));
  mesh_tube(&m, REAR_AXLE - v3(0.5f, 0, 0), REAR_AXLE + v3(0.5f, 0, 0), 0.035f, 0.035f, 6, cell(EXHAUST), true);
  model.meshes.push_back(m);
  model_translate(&model, v3(0, 0, 0) - SWINGARM_POSITION);
  return model;
}

// Number quads over the plate backgrounds, textured with the whole plate.
ArtModel side_plates_model() {
  ArtModel model;
  ArtMesh m = lit_mesh(8);
  float x = 0.34f + 0.04f, y0 = 2.6f, y1 = 3.12f, z0 = 4.72f, z1 = 5.5f;
  UvRect all = {0, 0, 1, 1};
  mesh_quad(&m, v3(x, y0, z1), v3(x, y0, z0), v3(x, y1, z0), v3(x, y1, z1), all);
  mesh_quad(&m, v3(-x, y0, z0), v3(-x, y0, z1), v3(-x, y1, z1), v3(-x, y1, z0), all);
  model.meshes.push_back(m);
  model_translate(&model, v3(0, 0, 0) - FRAME_ORIGIN);
  return model;
}

ArtModel front_plate_model() {
  ArtModel model;
  ArtMesh m = lit_mesh(8);
  V3 p[4];
  front_plate_corners(p, 0.012f);
  mesh_quad(&m, p[0], p[1], p[2], p[3], UvRect{0, 0, 1, 1});
  model.meshes.push_back(m);
  model_translate(&model, v3(0, 0, 0) - STEERING_HEAD);
  return model;
}

// Wheels, each in its axle's frame. The texture holds the tread in its top
// half and the rim, hub, spokes and discs in the cells below.
ArtModel wheel_model(bool front, bool detailed) {
  ArtModel model;
  ArtMesh m = lit_mesh(20);
  float outer = front ? 14.0f / 12 : 13.0f / 12;
  float rim_r = front ? 0.875f : 0.79f;
  float tyre_rr = (outer - rim_r) / 2, tyre_rw = front ? 0.14f : 0.18f;
  int major = detailed ? 40 : 16, minor = detailed ? 10 : 6;
  mesh_torus_x(&m, v3(0, 0, 0), rim_r + tyre_rr, tyre_rr * 0.92f, tyre_rw, major, minor, uv_cell(0, 0, 4, 4, 2), detailed,
               0.03f);
  mesh_torus_x(&m, v3(0, 0, 0), rim_r - 0.02f, 0.035f, 0.07f, detailed ? 32 : 12, 6, uv_cell(0, 2, 4), false, 0);
  mesh_tube(&m, v3(-0.22f, 0, 0), v3(0.22f, 0, 0), 0.11f, 0.11f, detailed ? 10 : 6, uv_cell(1, 2, 4), true);
  if (detailed) {
    for (int i = 0; i < 18; i++) {
      float a = 6.2831853f * float(i) / 18;
      float side = i % 2 ? 1.0f : -1.0f;
      float b = a + 0.35f * side;
      V3 hub = v3(0.16f * side, 0.1f * std::cos(a), 0.1f * std::sin(a));
      V3 rim = v3(0.03f * side, (rim_r - 0.04f) * std::cos(b), (rim_r - 0.04f) * std::sin(b));
      mesh_tube(&m, hub, rim, 0.012f, 0.012f, 3, uv_cell(2, 2, 4), false);
    }
  }
  // Brake disc (front on the left, rear on the right) and the rear sprocket.
  float disc_x = front ? -0.2f : 0.18f, disc_r = front ? 0.45f : 0.38f;
  mesh_tube(&m, v3(disc_x - 0.01f, 0, 0), v3(disc_x + 0.01f, 0, 0), disc_r, disc_r, detailed ? 20 : 10, uv_cell(3, 2, 4), true);
  if (!front) mesh_tube(&m, v3(-0.2f, 0, 0), v3(-0.18f, 0, 0), 0.36f, 0.36f, detailed ? 24 : 10, uv_cell(0, 3, 4), true);
  model.meshes.push_back(m);
  return model;
}

// Liveries.
struct Livery {
  Rgba primary, secondary, plate, digits, frame, seat, fork;
};

// The colour scheme of a base word: its maker's colours by the word's
// letters, then two alternates.
Livery livery_of(const char* base, int variant) {
  Rgba red = rgba(204, 24, 30), white = rgba(240, 240, 236), black = rgba(28, 28, 30), green = rgba(90, 190, 40);
  Rgba yellow = rgba(250, 210, 20), blue = rgba(20, 60, 180), orange = rgba(245, 110, 10), silver = rgba(170, 172, 176);
  Rgba gold = rgba(200, 160, 60), navy = rgba(20, 30, 80);
  Livery l = {white, red, white, black, red, black, gold};
  if (!strncmp(base, "kx", 2)) l = {green, black, white, black, green, black, gold};
  if (!strncmp(base, "rm", 2)) l = {yellow, blue, yellow, black, blue, blue, gold};
  if (!strncmp(base, "yz", 2)) l = {blue, white, blue, white, blue, navy, gold};
  if (strstr(base, "sx")) l = {orange, black, white, black, orange, black, silver};
  if (!strncmp(base, "cr", 2)) l = {red, white, white, black, red, black, gold};
  if (!strcmp(base, "yz250f_se")) l = {white, blue, white, blue, silver, blue, gold};
  if (variant == 1) l = {black, l.primary, black, white, silver, black, silver};
  if (variant == 2) l = {white, l.primary, l.primary, white, l.frame, l.seat, gold};
  return l;
}

uint32_t seed_of(const char* text) {
  uint32_t h = 2166136261u;
  for (const char* p = text; *p; p++) h = (h ^ uint8_t(*p)) * 16777619u;
  return h;
}

void cell_fill(ArtImage* im, int col, int row, int cols, int rows, Rgba c) { image_rect(im, col * 64, row * 64, (col + cols) * 64, (row + rows) * 64, c); }

ArtImage livery_image(const char* base, int variant) {
  Livery l = livery_of(base, variant);
  uint32_t seed = seed_of(base) + uint32_t(variant) * 7919u;
  ArtImage im = image_make(256, 256, 3, l.primary);
  // Tank: primary with a swept stripe of the secondary colour and a pin line.
  cell_fill(&im, 0, 0, 2, 1, l.primary);
  float tilt = 8 + float(seed % 12);
  image_polygon(&im, {0, 40, 128, 40 - tilt, 128, 56 - tilt, 0, 58}, l.secondary);
  image_polygon(&im, {0, 36, 128, 36 - tilt, 128, 38 - tilt, 0, 38}, l.plate);
  // Shrouds: a big slanted graphic.
  cell_fill(&im, 2, 0, 1, 1, l.primary);
  image_polygon(&im, {128, 64, 150, 0, 192, 0, 170, 64}, l.secondary);
  image_polygon(&im, {176, 64, 188, 30, 192, 30, 192, 64}, l.plate);
  cell_fill(&im, 3, 0, 1, 1, l.plate);
  cell_fill(&im, 0, 1, 1, 1, variant == 1 ? l.secondary : l.primary);
  cell_fill(&im, 1, 1, 1, 1, variant == 1 ? l.secondary : l.primary);
  image_rect(&im, 64, 100, 128, 108, l.secondary);
  cell_fill(&im, 2, 1, 1, 1, l.frame);
  // Engine: dark metal with cooling fins.
  cell_fill(&im, 3, 1, 1, 1, rgba(70, 72, 76));
  for (int y = 64; y < 128; y += 8) image_rect(&im, 192, y, 256, y + 3, rgba(110, 112, 118));
  // Seat with a gripper pattern.
  cell_fill(&im, 0, 2, 1, 1, l.seat);
  for (int y = 128; y < 192; y += 6) image_rect(&im, 0, y, 64, y + 2, rgba_scale(l.seat, 1.6f));
  cell_fill(&im, 1, 2, 1, 1, rgba(180, 182, 186));
  cell_fill(&im, 2, 2, 1, 1, l.fork);
  cell_fill(&im, 3, 2, 1, 1, rgba(200, 200, 205));
  cell_fill(&im, 0, 3, 1, 1, l.plate);
  // Radiator grille.
  cell_fill(&im, 1, 3, 1, 1, rgba(40, 40, 44));
  for (int x = 64; x < 128; x += 4) image_rect(&im, x, 192, x + 1, 256, rgba(90, 90, 96));
  cell_fill(&im, 2, 3, 1, 1, rgba(190, 192, 196));
  image_rect(&im, 128, 240, 192, 256, rgba(60, 60, 64));
  cell_fill(&im, 3, 3, 1, 1, rgba(24, 24, 24));
  // A light grain over the plastics so they do not look flat.
  image_grain(&im, 0, 0, 256, 128, 24, 0.08f, seed);
  image_grain(&im, 0, 128, 64, 192, 3, 0.2f, seed + 1);
  return im;
}

std::string plate_tags(const Livery& l) {
  char text[160];
  snprintf(text, sizeof text, "[numberbackground:%.3f,%.3f,%.3f][numberforeground:%.3f,%.3f,%.3f]", l.plate.r / 255.0,
           l.plate.g / 255.0, l.plate.b / 255.0, l.digits.r / 255.0, l.digits.g / 255.0, l.digits.b / 255.0);
  return text;
}

struct Base {
  const char* word;
  Family family;
};

const Base BASES[] = {
    {"crf450", FOUR_STROKE},      {"kx450f", FOUR_STROKE},      {"rmz450", FOUR_STROKE},      {"yz450f", FOUR_STROKE},
    {"450sxf", FOUR_STROKE},      {"350sxf", FOUR_STROKE},      {"250sx", TWO_STROKE},        {"cr250", TWO_STROKE},
    {"kx250", TWO_STROKE},        {"rm250", TWO_STROKE},        {"yz250", TWO_STROKE},        {"crf250", FOUR_STROKE},
    {"kx250f", FOUR_STROKE},      {"rmz250", FOUR_STROKE},      {"yz250f", FOUR_STROKE},      {"250sxf", FOUR_STROKE},
    {"cr125", TWO_STROKE},        {"kx125", TWO_STROKE},        {"rm125", TWO_STROKE},        {"yz125", TWO_STROKE},
    {"125sx", TWO_STROKE},        {"crf450v2013", FOUR_STROKE}, {"450sxfv2013", FOUR_STROKE}, {"350sxfv2013", FOUR_STROKE},
    {"kx250fv2013", FOUR_STROKE}, {"250sxfv2013", FOUR_STROKE}, {"crf250v2010", FOUR_STROKE}, {"rmz250v2010", FOUR_STROKE},
    {"yz250fv2010", FOUR_STROKE},
};

const char* const VARIANT_NAMES[] = {"", "-alt1", "-alt2"};

ArtImage wheels_image(Rgba rim, Rgba hub) {
  ArtImage im = image_make(256, 256, 3, rgba(26, 26, 26));
  // Tread: knob blocks across the section (u), repeating around the tyre (t).
  for (int y = 0; y < 128; y++)
    for (int x = 0; x < 256; x++) {
      bool knob = (y / 8) % 2 == 0 && (x / 24 + y / 16) % 2 == 0 && x > 48 && x < 208;
      bool wall = x < 40 || x > 216;
      Rgba c = knob ? rgba(48, 48, 48) : wall ? rgba(34, 34, 34) : rgba(20, 20, 20);
      image_set(&im, x, y, c);
    }
  image_grain(&im, 0, 0, 256, 128, 4, 0.25f, 77);
  cell_fill(&im, 0, 2, 1, 1, rim);
  image_rect(&im, 0, 150, 64, 156, rgba_scale(rim, 1.4f));
  cell_fill(&im, 1, 2, 1, 1, hub);
  cell_fill(&im, 2, 2, 1, 1, rgba(200, 200, 204));
  cell_fill(&im, 3, 2, 1, 1, rgba(150, 150, 150));
  for (int i = 0; i < 8; i++) image_disc(&im, 200.0f + float(i % 4) * 14, 140.0f + float(i / 4) * 30, 4, rgba(60, 60, 60));
  cell_fill(&im, 0, 3, 1, 1, rgba(70, 70, 74));
  return im;
}

}  // namespace

int art_bikes_step(DataBuild* build) {
  auto stage_model = [&](const std::string& name, const ArtModel& model) { return art_stage(build, name, qm_text(model, "")); };
  for (const Base& b : BASES) {
    std::string base = b.word;
    if (!stage_model(base + "_frame.qm", frame_model(b.family, true)) ||
        !stage_model(base + "_frame_lod6.qm", frame_model(b.family, false)) ||
        !stage_model(base + "_fork_upper.qm", fork_upper_model()) || !stage_model(base + "_fork_lower.qm", fork_lower_model()) ||
        !stage_model(base + "_swingarm.qm", swingarm_model()) || !stage_model(base + "_side_plates.qm", side_plates_model()) ||
        !stage_model(base + "_front_plate.qm", front_plate_model()))
      return build_fail("art_bikes", base);
  }
  // Liveries: the stock one and the alternates, for every base word and for
  // the special edition that shares the yz250f parts.
  std::vector<std::string> words;
  for (const Base& b : BASES) words.push_back(b.word);
  words.push_back("yz250f_se");
  for (const std::string& w : words)
    for (int v = 0; v < 3; v++) {
      std::string tags = plate_tags(livery_of(w.c_str(), v));
      if (!art_stage(build, w + VARIANT_NAMES[v] + ".png", png_bytes(livery_image(w.c_str(), v), tags.c_str())))
        return build_fail("art_bikes", w);
    }
  // One livery with the maps of the shader programs: the paint's edges in
  // relief and a glossy shine.
  ArtImage livery = livery_image("crf450", 0);
  if (!art_stage(build, "crf450_norm.png", png_bytes(normal_map_from(livery, 1.2f, 0.03f, 81), nullptr)) ||
      !art_stage(build, "crf450_spec.png", png_bytes(specular_map_from(livery, 0.8f, 40), nullptr)))
    return build_fail("art_bikes", "crf450 maps");
  if (!stage_model("front_wheel.qm", wheel_model(true, true)) || !stage_model("front_wheel_lod6.qm", wheel_model(true, false)) ||
      !stage_model("rear_wheel.qm", wheel_model(false, true)) || !stage_model("rear_wheel_lod6.qm", wheel_model(false, false)))
    return build_fail("art_bikes", "wheels");
  // The stock wheels, the gold and blue ones, and the robot riders' red and
  // green anodised rims.
  const struct {
    const char* name;
    Rgba rim, hub;
  } wheels[] = {
      {"wheels.png", rgba(40, 40, 44), rgba(150, 150, 156)},       {"wheels-gold.png", rgba(200, 160, 60), rgba(150, 150, 156)},
      {"wheels-blue.png", rgba(190, 192, 198), rgba(20, 60, 180)}, {"wheels-alt1.png", rgba(190, 40, 36), rgba(40, 40, 44)},
      {"wheels-alt2.png", rgba(60, 170, 70), rgba(200, 200, 204)},
  };
  for (const auto& w : wheels)
    if (!art_stage(build, w.name, png_bytes(wheels_image(w.rim, w.hub), nullptr))) return build_fail("art_bikes", w.name);
  return 1;
}
