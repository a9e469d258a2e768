// The world frame on the driver: what it resets and leaves behind, "--fugly"
// against the sky box, billboards batched by texture, and the sun's lens
// flare: seen over the sky, not with the setting off, not behind a statue.
#include "render/world_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assets/textures.h"
#include "core/detail.h"
#include "platform/vector.h"
#include "race/lighting.h"
#include "race/track.h"
#include "render/billboard_draw.h"
#include "render/flares.h"
#include "robots/lines.h"
#include "terrain/terrain.h"
#include "tests/render/scene_fixture.h"
#include "ui/settings.h"

namespace {

struct WorldGl : SceneGl {
  TrackSky saved_sky = track_sky;
  Lighting saved_light = track_lighting;
  void SetUp() override {
    width = 400;
    height = 300;
    SceneGl::SetUp();
    if (HasFatalFailure()) return;
    flare_reads_count();
    flare_pixel_reads = 0;
    track_lighting = LIGHTING_DEFAULTS;
    track_sky = TrackSky{};
  }
  void TearDown() override {
    flare_reads_stop();
    zent_vector_free(&track_sky.flares);
    track_sky = saved_sky;
    track_lighting = saved_light;
    detail_params.flat_shading = 0;
    detail_params.debug_level = 0;
    lens_flare_choice.selected = 1;
    zent_vector_free(&track.billboards);
    zent_vector_free(&track.sort_buffer);
    zent_vector_free(&track.statues);
    SceneGl::TearDown();
  }
  void sky_load() {
    const char* names[5] = {"@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm", "@sky-w.ppm", "@sky-u.ppm"};
    for (int f = 0; f < 5; f++) {
      track_sky.faces[f] = texture_load(names[f]);
      ASSERT_NE(track_sky.faces[f], 0u);
    }
    track_sky.environment = texture_load("@sky-env.ppm");
  }
  // The sample track's sun and its flare: a glow on the sun and a ring
  // across the centre.
  Vec3 sun_flare() {
    Vec3 sun = normalise({0.62f, 0.5f, -0.6f});
    vec3_store(sun, track_lighting.sun_vector);
    zent_vector_init(&track_sky.flares, sizeof(Flare));
    Flare f = {};
    vec3_store(sun, f.source);
    f.kind = 1;
    f.element_count = 2;
    f.elements[0] = {{0, 1}, {1, 0.95f, 0.8f}, 0.3f, texture_load("@flare-glow.png")};
    f.elements[1] = {{0, -0.5f}, {0.6f, 0.7f, 1}, 0.1f, texture_load("@flare-ring.png")};
    zent_vector_append(&track_sky.flares, &f);
    return sun;
  }
  void camera_toward(Vec3 direction, float R[9]) {
    float eye[3] = {0, 0, 0}, target[3];
    vec3_store(direction, target);
    camera_look_at(eye, target, R);
  }
};

TEST_F(WorldGl, ResetsItsCountersAndLeavesIdentityAndAlways) {
  render_stats = {9, 9, 9, 9, 9, 9, 9};
  float eye[3] = {100, 20, 100}, R[9];
  float target[3] = {110, 15, 130};
  camera_look_at(eye, target, R);
  world_draw(eye, R, 80, -1, view_settings_current());
  EXPECT_EQ(render_stats.model_polygons, 0);
  EXPECT_EQ(render_stats.model_vertices, 0);
  EXPECT_EQ(render_stats.billboards, 0);
  EXPECT_EQ(render_stats.texture_changes, 0);
  EXPECT_EQ(render_stats.shader_changes, 0);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(sound_listener.position[k], eye[k]);
    EXPECT_EQ(terrain_ground.camera_position[k], eye[k]);
    EXPECT_EQ(terrain_ground.view_direction[k], -R[k * 3 + 2]);
  }
  EXPECT_EQ(memcmp(sound_listener.rotation, R, sizeof R), 0);
  float m[16], identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_EQ(memcmp(m, identity, sizeof m), 0);
  GLint depth = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &depth);
  EXPECT_EQ(depth, GL_ALWAYS);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(WorldGl, FuglyClearsTheFrameWhereTheSkyWouldBe) {
  sky_load();
  float eye[3] = {0, 10, 0}, R[9];
  matrix_from_yaw_pitch(R, 0.2f, 1.0f);
  glClearColor(1, 0, 1, 1);
  detail_params.flat_shading = 1;
  world_draw(eye, R, 90, -1, view_settings_current());
  std::vector<uint8_t> px = save("world_fugly.png");
  size_t magenta = 0;
  for (size_t i = 0; i < px.size(); i += 3) magenta += px[i] == 255 && px[i + 1] == 0 && px[i + 2] == 255;
  EXPECT_EQ(magenta, px.size() / 3);
  detail_params.flat_shading = 0;
  glClear(GL_COLOR_BUFFER_BIT);
  world_draw(eye, R, 90, -1, view_settings_current());
  px = save("world_sky.png");
  magenta = 0;
  size_t blue = 0;
  for (size_t i = 0; i < px.size(); i += 3) {
    magenta += px[i] == 255 && px[i + 1] == 0 && px[i + 2] == 255;
    blue += px[i + 2] > px[i] + 20;
  }
  EXPECT_EQ(magenta, 0u);  // looking up: sky everywhere
  EXPECT_GT(blue, px.size() / 3 / 2);
}

TEST_F(WorldGl, BillboardsDrawnInRunsOfATexture) {
  unsigned a = texture_load("@roost.png"), b = texture_load("@colors/white.png");
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  zent_vector_init(&track.billboards, sizeof(Billboard));
  zent_vector_init(&track.sort_buffer, sizeof(int32_t));
  auto add = [&](float x, float z, unsigned texture) {
    Billboard bb = {};
    bb.x = x, bb.z = z, bb.y = -2, bb.width_factor = 1, bb.height = 2, bb.texture = texture;
    memset(bb.tint, 255, 4);
    zent_vector_append(&track.billboards, &bb);
    int32_t zero = 0;
    zent_vector_append(&track.sort_buffer, &zero);
    zent_vector_append(&track.sort_buffer, &zero);
  };
  for (int i = 0; i < PARTICLE_BILLBOARDS; i++) add(0, 0, 0);
  // Farthest first: a, a (apart from each other), b, then a and b nearer.
  add(-30, -100, a);
  add(30, -90, a);
  add(0, -60, b);
  add(-20, -40, a);
  add(20, -30, b);
  float eye[3] = {0, 0, 0}, R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  billboard_optimize_lookahead = 1;
  world_draw(eye, R, 90, -1, view_settings_current());
  EXPECT_EQ(render_stats.billboards, 5);
  EXPECT_EQ(render_stats.texture_changes, 4);  // a a | b | a | b
  billboard_optimize_lookahead = 8;
  world_draw(eye, R, 90, -1, view_settings_current());
  EXPECT_EQ(render_stats.billboards, 5);
  EXPECT_EQ(render_stats.texture_changes, 2);  // nothing covers another: a a a | b b
  save("world_billboards.png");
}

TEST_F(WorldGl, SunFlareOverTheSkyNotWhenOffNotBehindAStatue) {
  sky_load();
  Vec3 sun = sun_flare();
  float eye[3] = {0, 0, 0}, R[9];
  camera_toward(normalise(sun + Vec3{0.15f, -0.1f, 0}), R);
  world_draw(eye, R, 90, -1, view_settings_current());
  const Flare* f = static_cast<const Flare*>(track_sky.flares.items);
  EXPECT_GT(f->visibility, 0.99f);
  EXPECT_EQ(flare_pixel_reads, 2);
  save("world_flare.png");
  // Facing the sun: the flare's screen place has the sun's direction.
  Vec3 e = {dot(sun, rotation_column(R, 0)), dot(sun, rotation_column(R, 1)), dot(sun, rotation_column(R, 2))};
  EXPECT_NEAR(f->screen[0], e.x / -e.z, 1e-5f);
  EXPECT_NEAR(f->screen[1], e.y / -e.z, 1e-5f);

  lens_flare_choice.selected = 0;
  flare_pixel_reads = 0;
  world_draw(eye, R, 90, -1, view_settings_current());
  EXPECT_EQ(flare_pixel_reads, 0);
  lens_flare_choice.selected = 1;

  // A hay bale just in front of the camera, over the sun.
  zent_vector_init(&track.statues, sizeof(Statue));
  Statue s;
  memset(&s, 0, sizeof s);
  s.model = model_get("@haybale.qm");
  s.texture = texture_load("@haybale.png");
  ASSERT_NE(s.model, nullptr);
  Vec3 at = sun * 6 - Vec3{0, 1.2f, 0};
  s.x = at.x, s.y = at.y, s.z = at.z;
  for (int i = 0; i < 3; i++) s.orientation[i][i] = 1;
  zent_vector_append(&track.statues, &s);
  flare_pixel_reads = 0;
  world_draw(eye, R, 90, -1, view_settings_current());
  EXPECT_EQ(f->visibility, 0);
  EXPECT_GE(flare_pixel_reads, 1);
  save("world_flare_statue.png");
  // Looking away, the flare is not even tested.
  camera_toward(-sun, R);
  flare_pixel_reads = 0;
  world_draw(eye, R, 90, -1, view_settings_current());
  EXPECT_EQ(flare_pixel_reads, 0);
  EXPECT_EQ(f->visibility, 0);
}

// At the deepest debug level the robots' lines of the first lap's segments
// are drawn, fading with the distance; the normal lap's are not.
TEST_F(WorldGl, RacingLinesAtTheDeepestDebugLevel) {
  LineSlot store[2 * LINE_SLOTS] = {};
  LineSample first[2] = {{-3, 0, -8, 10, 0}, {3, 0, -8, 10, 0}}, normal[2] = {{-3, -2, -8, 10, 0}, {3, -2, -8, 10, 0}};
  store[4].samples = first, store[4].count = 2;
  store[LINE_SLOTS + 4].samples = normal, store[LINE_SLOTS + 4].count = 2;
  LineSlot* saved = line_store;
  line_store = store;
  track.lap_layout = LapLayout{};
  track.lap_layout.first_segments = 1;
  track.lap_layout.normal_segments = 1;
  float eye[3] = {0, 0, 0}, R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  auto white_rows = [&]() {
    std::vector<uint8_t> px = read_back();
    std::vector<int> rows;
    for (int y = 0; y < height; y++) {
      int white = 0;
      for (int x = 0; x < width; x++) {
        const uint8_t* p = &px[(size_t(y) * width + x) * 3];
        white += p[0] > 200 && p[1] > 200 && p[2] > 200;
      }
      if (white > 50) rows.push_back(y);
    }
    return rows;
  };
  glClearColor(0, 0, 0, 1);
  detail_params.flat_shading = 1;  // a black frame, no sky
  world_draw(eye, R, 90, -1, view_settings_current());
  EXPECT_TRUE(white_rows().empty());
  detail_params.debug_level = 2;
  world_draw(eye, R, 90, -1, view_settings_current());
  std::vector<int> rows = white_rows();
  save("world_racing_lines.png");
  detail_params.debug_level = 0;
  line_store = saved;
  track.lap_layout = LapLayout{};
  ASSERT_FALSE(rows.empty());
  // The first lap's line on the camera's level, in the middle row; not the
  // normal lap's, below it.
  for (int y : rows) EXPECT_NEAR(y, height / 2, 2);
}

}  // namespace
