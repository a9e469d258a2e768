// The generated art drawn as the game draws it: a part model with its livery
// from the built data set, and a whole bike with its rider posed on it, each
// read back and saved as a PNG (in the test's folder, and in
// $VELMORA_SHOT_DIR when that is set, for looking at).
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/image_files.h"
#include "assets/model_cache.h"
#include "assets/model_draw.h"
#include "assets/number_plate.h"
#include "files/index.h"
#include "files/paths.h"
#include "physics/build.h"
#include "physics/catalogue.h"
#include "physics/feet.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "render/listener.h"
#include "support/gl_fixture.h"
#include "ui/fonts.h"

namespace {

struct V {
  float x, y, z;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V unit(V a) {
  float l = std::sqrt(dot(a, a));
  return l > 0 ? a * (1 / l) : a;
}

V body_point(dBodyID body, const float* p) {
  dVector3 out;
  dBodyGetRelPointPos(body, p[0], p[1], p[2], out);
  return {float(out[0]), float(out[1]), float(out[2])};
}
V body_point(dBodyID body, float x, float y, float z) {
  float p[3] = {x, y, z};
  return body_point(body, p);
}
V body_vector(dBodyID body, float x, float y, float z) {
  dVector3 out;
  dBodyVectorToWorld(body, x, y, z, out);
  return {float(out[0]), float(out[1]), float(out[2])};
}

// The elbow or knee of a limb of lengths a and b from root toward target,
// bent toward the pole.
V ik_two_bone(V root, float a, V target, float b, V pole) {
  V d = target - root;
  float L = std::sqrt(dot(d, d));
  V u = d * (1 / L);
  if (L > 0.95f * (a + b)) L = 0.95f * (a + b);
  float x = (a * a + L * L - b * b) / (2 * L);
  V p = pole - root;
  V n = unit(p - u * dot(p, u));
  float h = std::sqrt(std::fmax(a * a - x * x, 0.0f));
  return root + u * x + n * h;
}

// The nine bones of the rider's body, posed with the hands on the grips and
// the feet on the pegs, the way rider drawing poses them.
struct BodyPose {
  float translations[27];
  float rotations[81];
  void set(int bone, V t, V r0, V r1, V r2) {
    float* T = translations + bone * 3;
    T[0] = t.x, T[1] = t.y, T[2] = t.z;
    float* R = rotations + bone * 9;
    V rows[3] = {r0, r1, r2};
    for (int i = 0; i < 3; i++) R[i * 3] = rows[i].x, R[i * 3 + 1] = rows[i].y, R[i * 3 + 2] = rows[i].z;
  }
};

BodyPose rider_pose(const Rider* r) {
  const BikeModel& m = r->model;
  dBodyID torso = r->body[BODY_TORSO], fork = r->body[BODY_FORK_UPPER];
  const float* ls = m.shoulder_point[0];
  const float* rs = m.shoulder_point[1];
  const float* lh = m.hip_point[0];
  const float* rh = m.hip_point[1];
  BodyPose pose = {};
  V up = body_vector(torso, 0, ls[1] - lh[1], ls[2] - lh[2]);
  V LS = body_point(torso, ls), RS = body_point(torso, rs);
  V LG = body_point(fork, m.grip_point[0]), RG = body_point(fork, m.grip_point[1]);
  V s = RS - LS, g = RG - LG;
  V left_pole = body_point(torso, ls[0] - 0.5f, ls[1] - (std::fmax(0.0f, s.y) * 1.5f + 1.0f), ls[2] + 2.0f) - g;
  V LE = ik_two_bone(LS, m.upper_arm_length, LG, m.forearm_length, left_pole);
  V r0 = unit(LS - LE), r2 = unit(cross(LS - LE, up));
  pose.set(2, LS, r0, cross(r2, r0), r2);
  r0 = unit(LE - LG);
  V r1 = unit(cross(g * -1, LE - LG));
  pose.set(0, LE, r0, r1, cross(r0, r1));
  V right_pole =
      body_point(torso, rs[0] + 0.5f, rs[1] - (r->throttle * 0.125f + std::fmax(0.0f, -s.y) * 1.5f + 0.9f), rs[2] + 2.0f) + g;
  V RE = ik_two_bone(RS, m.upper_arm_length, RG, m.forearm_length, right_pole);
  r0 = unit(RE - RS), r2 = unit(cross(RE - RS, up));
  pose.set(3, RS, r0, cross(r2, r0), r2);
  r0 = unit(RG - RE), r1 = unit(cross(g, RG - RE));
  pose.set(1, RE, r0, r1, cross(r0, r1));

  V LH = body_point(torso, lh), RH = body_point(torso, rh), k = RH - LH;
  float lf[3], rf[3], wl = 0, wr = 0;
  rider_foot_points(r, lf, &wl, rf, &wr);
  V LF = {lf[0], lf[1], lf[2]}, RF = {rf[0], rf[1], rf[2]};
  struct Leg {
    V hip, foot, pole;
    float weight;
    int thigh, shin;
  } legs[2] = {{LH, LF, body_point(torso, lh[0] - 0.5f, lh[1], lh[2] - 2.0f), wl, 6, 4},
               {RH, RF, body_point(torso, rh[0] + 0.5f, rh[1], rh[2] - 2.0f), wr, 7, 5}};
  for (const Leg& leg : legs) {
    V K = ik_two_bone(leg.hip, m.thigh_length, leg.foot, m.shin_length, leg.pole);
    r1 = unit(leg.hip - K), r2 = unit(cross(k, leg.hip - K));
    pose.set(leg.thigh, leg.hip, cross(r1, r2), r1, r2);
    V n = cross(leg.hip - K, leg.foot - K);
    V side = dot(n, n) >= 0.001f ? k + (n - k) * leg.weight : k;
    r1 = unit(K - leg.foot), r2 = unit(cross(side, K - leg.foot));
    pose.set(leg.shin, K, cross(r1, r2), r1, r2);
  }
  V A = body_point(torso, 0, ls[1], ls[2]), B = body_point(torso, 0, lh[1], lh[2]);
  V X = body_vector(torso, 1, 0, 0);
  r1 = unit(A - B);
  pose.set(8, B, X, r1, cross(X, r1));
  return pose;
}

// Pushes the body's pose onto the modelview matrix; gives its position and
// row-major rotation for the model drawing.
void push_body(dBodyID body, float position[3], float rotation[9]) {
  const dReal* p = dBodyGetPosition(body);
  const dReal* R = dBodyGetRotation(body);
  float m[16] = {float(R[0]), float(R[4]), float(R[8]), 0, float(R[1]), float(R[5]), float(R[9]), 0,
                 float(R[2]), float(R[6]), float(R[10]), 0, 0, 0, 0, 1};
  for (int i = 0; i < 3; i++) {
    position[i] = float(p[i]);
    for (int j = 0; j < 3; j++) rotation[i * 3 + j] = float(R[i * 4 + j]);
  }
  glPushMatrix();
  glTranslatef(position[0], position[1], position[2]);
  glMultMatrixf(m);
}

struct ArtTest : GlAssetsTest {
  EnvGuard home{"XDG_DATA_HOME", folder.file("home").c_str()};
  EnvGuard data{"VL_HOME", VELMORA_BUILD_DIR};
  void SetUp() override {
    width = 640;
    height = 480;
    search_folders_reset_for_test();
    file_index_reset_for_test();
    GlAssetsTest::SetUp();
    models_reset_for_test();
  }
  void TearDown() override {
    models_reset_for_test();
    GlAssetsTest::TearDown();
    search_folders_reset_for_test();
    file_index_reset_for_test();
  }
  // A camera at eye looking at target, with the sun from the upper left.
  void camera(V eye, V target, float fov_degrees = 40) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    float n = 0.5f, t = n * std::tan(fov_degrees * 3.14159265f / 360);
    glFrustum(-t * width / height, t * width / height, -t, t, n, 500);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    V f = unit(target - eye), s = unit(cross(f, {0, 1, 0})), u = cross(s, f);
    float m[16] = {s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0, s.z, u.z, -f.z, 0, 0, 0, 0, 1};
    glMultMatrixf(m);
    glTranslatef(-eye.x, -eye.y, -eye.z);
    sound_listener.position[0] = eye.x;
    sound_listener.position[1] = eye.y;
    sound_listener.position[2] = eye.z;
    glClearColor(0.55f, 0.7f, 0.9f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    float sun[4] = {-0.5f, 0.8f, -0.3f, 0}, white[4] = {0.9f, 0.9f, 0.85f, 1}, ambient[4] = {0.45f, 0.45f, 0.5f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    float one[4] = {1, 1, 1, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, one);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  // The picture saved, and the share of its pixels that are not sky.
  float shot(const char* name) {
    std::vector<uint8_t> px = read_back();
    std::string path = folder.file(name);
    EXPECT_EQ(image_write_png_rgb(path.c_str(), px.data(), width, height), 1);
    if (const char* dir = getenv("VELMORA_SHOT_DIR"))
      image_write_png_rgb((std::string(dir) + "/" + name).c_str(), px.data(), width, height);
    int covered = 0;
    for (size_t i = 0; i < px.size(); i += 3)
      if (std::abs(px[i] - 140) > 6 || std::abs(px[i + 1] - 178) > 6 || std::abs(px[i + 2] - 229) > 6) covered++;
    return float(covered) / float(width * height);
  }
};

TEST_F(ArtTest, APartModelWithItsLiveryFromTheGeneratedData) {
  Model* frame = model_get("@crf450_frame.qm");
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->lod_next, nullptr);  // its "_lod6" companion
  unsigned livery = texture_load("@crf450.png");
  ASSERT_NE(livery, 0u);
  camera({-6, 1.8f, -3}, {0, 0.3f, 0.2f});
  glBindTexture(GL_TEXTURE_2D, livery);
  float position[3] = {0, 0, 0}, rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  model_draw(frame, sound_listener.position, position, rotation);
  float cover = shot("frame.png");
  EXPECT_GT(cover, 0.08f);
  // The livery's red dominates the painted parts.
  std::vector<uint8_t> px = read_back();
  int red = 0;
  for (size_t i = 0; i < px.size(); i += 3)
    if (px[i] > px[i + 1] + 40 && px[i] > px[i + 2] + 40) red++;
  EXPECT_GT(red, width * height / 100);
}

TEST_F(ArtTest, ABikeWithItsRiderFromTheGeneratedModelsAndTextures) {
  ASSERT_TRUE(physics_world_open());
  fonts_load();
  ASSERT_NE(font_numbers.pixels, nullptr);
  ASSERT_NE(font_numbers_condensed.pixels, nullptr);
  EXPECT_NE(font_main.texture, 0u);
  EXPECT_GT(font_main.advances['W'], font_main.advances['i']);
  EXPECT_FLOAT_EQ(font_main.advances[' '], font_main.advances['-']);
  Rider* r = rider_create("crf450(2013)", 0, "27", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(r, nullptr);
  const BikeModel& m = r->model;
  struct Part {
    const char* model;
    int body;
    const char* texture;
  } parts[] = {
      {m.frame_model, BODY_FRAME, m.bike_texture},           {m.fork_upper_model, BODY_FORK_UPPER, m.bike_texture},
      {m.fork_lower_model, BODY_FORK_LOWER, m.bike_texture}, {m.swingarm_model, BODY_SWINGARM, m.bike_texture},
      {m.front_wheel_model, BODY_FRONT_WHEEL, m.wheels_texture}, {m.rear_wheel_model, BODY_REAR_WHEEL, m.wheels_texture},
      {m.head_model, BODY_TORSO, m.head_texture},
  };
  const dReal* centre = dBodyGetPosition(r->body[BODY_FRAME]);
  V c = {float(centre[0]), float(centre[1]), float(centre[2])};
  camera(c + V{-10, 2.5f, -5}, c + V{0, 0.9f, 0.4f}, 45);
  float position[3], rotation[9];
  for (const Part& p : parts) {
    Model* model = model_get(p.model);
    unsigned texture = texture_load(p.texture);
    ASSERT_NE(model, nullptr) << p.model;
    ASSERT_NE(texture, 0u) << p.texture;
    glBindTexture(GL_TEXTURE_2D, texture);
    push_body(r->body[p.body], position, rotation);
    if (p.model == m.head_model) {
      // The helmet sits on the torso's head point.
      glTranslatef(m.head_point[0], m.head_point[1], m.head_point[2]);
    }
    model_draw(model, sound_listener.position, position, rotation);
    glPopMatrix();
  }
  // The body, skinned to its posed bones, in world coordinates.
  Model* body = model_get(m.body_model);
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->bone_count, 9);
  BodyPose pose = rider_pose(r);
  glBindTexture(GL_TEXTURE_2D, texture_load(m.body_texture));
  push_body(r->body[BODY_TORSO], position, rotation);
  glPopMatrix();
  float centres[27];
  for (int b = 0; b < 9; b++)
    for (int i = 0; i < 3; i++) centres[b * 3 + i] = m.rest_pose[b][i];
  model_draw_skinned(body, sound_listener.position, position, rotation, centres, pose.translations, pose.rotations, 9);
  // The plates with the rider's number.
  uint8_t background[3] = {255, 255, 255}, foreground[3] = {0, 0, 0};
  unsigned plate = texture_number_plate("27", 128, 128, background, foreground);
  ASSERT_NE(plate, 0u);
  glBindTexture(GL_TEXTURE_2D, plate);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const struct {
    const char* model;
    int body;
  } plates[] = {{m.front_plate_model, BODY_FORK_UPPER}, {m.side_plates_model, BODY_FRAME}};
  for (const auto& p : plates) {
    push_body(r->body[p.body], position, rotation);
    model_draw(model_get(p.model), sound_listener.position, position, rotation);
    glPopMatrix();
  }
  glDisable(GL_BLEND);
  glDeleteTextures(1, &plate);
  float cover = shot("bike.png");
  EXPECT_GT(cover, 0.12f);
  rider_destroy(r);
  physics_world_close();
}

}  // namespace
