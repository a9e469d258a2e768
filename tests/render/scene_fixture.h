// A window with the game's generated data for the drawing tests: the data
// folders of the build, the physics world, the shader programs when a test
// asks for them, a camera set up as the world frame sets it, and the frame
// read back and saved as a PNG under build/render_frames/ (and in
// $VELMORA_SHOT_DIR when that is set) for looking at.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "assets/image_files.h"
#include "assets/model_cache.h"
#include "core/app_state.h"
#include "files/index.h"
#include "files/paths.h"
#include "gfx/gl_caps.h"
#include "gfx/listener.h"
#include "gfx/shader.h"
#include "gfx/stats.h"
#include "physics/world.h"
#include "race/lighting.h"
#include "render/cameras.h"
#include "render/flares.h"
#include "render/projection.h"
#include "render/world_draw.h"
#include "support/gl_fixture.h"
#include "support/physics_harness.h"

struct SceneGl : GlAssetsTest {
  EnvGuard home{"XDG_DATA_HOME", folder.file("home").c_str()};
  EnvGuard data{"VL_HOME", VELMORA_BUILD_DIR};
  bool programs = false;  // set before SetUp: build the shader programs
  bool ground = false;    // set before SetUp: the physics harness's flat ground
  bool world_open = false;
  std::unique_ptr<PhysicsHarness> harness;

  void SetUp() override {
    search_folders_reset_for_test();
    file_index_reset_for_test();
    GlAssetsTest::SetUp();
    if (HasFatalFailure()) return;
    models_reset_for_test();
    shader_table_reset();
    gl_caps.shaders_usable = 0;
    if (programs) {
      gl_caps.shaders_usable = 1;
      ASSERT_EQ(shaders_build(), 1);
    }
    app_state.view_width = width;
    app_state.view_height = height;
    render_stats = RenderStats{};
    if (ground) {
      harness = std::make_unique<PhysicsHarness>();
    } else {
      world_open = physics_world_open();
      ASSERT_TRUE(world_open);
    }
  }
  void TearDown() override {
    harness.reset();
    if (world_open) physics_world_close();
    models_reset_for_test();
    shaders_delete_all();
    shader_table_reset();
    gl_caps.shaders_usable = 0;
    draw_opacity = 1;
    GlAssetsTest::TearDown();
    search_folders_reset_for_test();
    file_index_reset_for_test();
  }

  // The camera at eye looking at target, as the world frame loads it, with
  // the track's sun; the frame cleared to a plain sky colour.
  void look(const float eye[3], const float target[3], float fov_degrees) {
    float R[9];
    camera_look_at(eye, target, R);
    projection_setup(float(width), float(height), fov_degrees);
    gl_load_camera_rotation(R);
    glTranslatef(-eye[0], -eye[1], -eye[2]);
    for (int k = 0; k < 3; k++) sound_listener.position[k] = eye[k];
    for (int k = 0; k < 9; k++) sound_listener.rotation[k] = R[k];
    if (gl_caps.shaders_usable) shader_set_envmat(R);
    glClearColor(0.55f, 0.7f, 0.9f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glFogf(GL_FOG_DENSITY, 0);  // as the world frame leaves it without fog
    sun_light_set();
  }

  // The frame saved under the name; its pixels, bottom row first.
  std::vector<uint8_t> save(const char* name) {
    std::vector<uint8_t> px = read_back();
    std::string dir = std::string(VELMORA_BUILD_DIR) + "/render_frames";
    mkdir(dir.c_str(), 0755);
    image_write_png_rgb((dir + "/" + name).c_str(), px.data(), width, height);
    if (const char* shots = getenv("VELMORA_SHOT_DIR"))
      image_write_png_rgb((std::string(shots) + "/" + name).c_str(), px.data(), width, height);
    return px;
  }

  // Pixels that are not the plain sky colour.
  static std::vector<bool> covered(const std::vector<uint8_t>& px) {
    std::vector<bool> out(px.size() / 3);
    for (size_t i = 0; i < out.size(); i++) {
      const uint8_t* p = &px[i * 3];
      out[i] = std::abs(p[0] - 140) > 6 || std::abs(p[1] - 178) > 6 || std::abs(p[2] - 229) > 6;
    }
    return out;
  }
  static float share(const std::vector<bool>& mask) {
    size_t n = 0;
    for (bool b : mask) n += b;
    return mask.empty() ? 0 : float(n) / float(mask.size());
  }
};

// The lens flares' pixel reads counted (the real reads still made).
inline int flare_pixel_reads = 0;
inline FramePixels flare_real_pixels;
inline void flare_counted_colour(int x, int y, unsigned char rgb[3]) {
  flare_pixel_reads++;
  flare_real_pixels.colour(x, y, rgb);
}
inline float flare_counted_depth(int x, int y) {
  flare_pixel_reads++;
  return flare_real_pixels.depth(x, y);
}
inline void flare_reads_count() {
  flare_real_pixels = flare_pixels;
  flare_pixels = {flare_counted_colour, flare_counted_depth};
  flare_pixel_reads = 0;
}
inline void flare_reads_stop() { flare_pixels = flare_real_pixels; }
