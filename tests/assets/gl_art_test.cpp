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
#include "files/index.h"
#include "files/paths.h"
#include "gfx/listener.h"
#include "physics/build.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "render/rider_draw.h"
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
  // The whole rider as the race draws it: the bike parts on their bodies,
  // the body skinned to the limb poses, the head, the plates.
  const dReal* centre = dBodyGetPosition(r->body[BODY_FRAME]);
  V c = {float(centre[0]), float(centre[1]), float(centre[2])};
  camera(c + V{-10, 2.5f, -5}, c + V{0, 0.9f, 0.4f}, 45);
  rider_draw(r, RIDER_DRAW_ALL, sound_listener.position);
  glDisable(GL_BLEND);
  float cover = shot("bike.png");
  EXPECT_GT(cover, 0.12f);
  rider_destroy(r);
  physics_world_close();
}

}  // namespace
