// The ground of the sample track drawn under a real GL context: the mesh
// from cameras over rough ground, the texture cache filling up, the three
// compositors against each other, and a deformation reaching the screen.
// Frames are saved as PNG under the build tree's "ground_frames" folder.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "assets/image_files.h"
#include "files/index.h"
#include "files/paths.h"
#include "files/util.h"
#include "gfx/gl_caps.h"
#include "gfx/shader.h"
#include "gfx/stats.h"
#include "race/lighting.h"
#include "render/world_draw.h"
#include "support/gl_fixture.h"
#include "terrain/compose_hw.h"
#include "terrain/deform.h"
#include "terrain/ground_mesh.h"
#include "terrain/lod_error.h"
#include "terrain/shading_upload.h"
#include "terrain/terrain_files.h"
#include "terrain/texture_cache.h"

namespace {

struct Vec {
  float x, y, z;
};

Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec unit(Vec a) {
  float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return {a.x / l, a.y / l, a.z / l};
}

struct GroundGl : GlAssetsTest {
  TempFolder home;
  EnvGuard data_home{"XDG_DATA_HOME", home.path.c_str()};
  EnvGuard data{"VL_HOME", VELMORA_BUILD_DIR};
  Terrain* terrain = (Terrain*)calloc(1, sizeof(Terrain));
  GroundDetail saved_detail = ground_detail;
  GroundGl() {
    width = 800;
    height = 600;
  }
  void SetUp() override {
    GlAssetsTest::SetUp();
    search_folders_reset_for_test();
    file_index_reset_for_test();
    ground_detail = {0.125f / 50, 1, 128, 1, 0, 0};
    ground_renderer_workaround = -1;
    std::filesystem::create_directories(std::string(VELMORA_BUILD_DIR) + "/ground_frames");
  }
  void TearDown() override {
    terrain_free(terrain);
    free(terrain);
    ground_detail = saved_detail;
    search_folders_reset_for_test();
    file_index_reset_for_test();
    GlAssetsTest::TearDown();
  }
  void load(int method) {
    terrain_free(terrain);
    ASSERT_EQ(terrain_load(terrain, "@quarnridge", method), 1);
    ASSERT_EQ(terrain->method, method);
  }
  // One frame as the world drawing makes it: the camera into the terrain,
  // the cache updated, then the view, a magenta clear and the ground.
  void frame(Vec eye, Vec target) {
    Vec forward = unit(sub(target, eye));
    terrain->camera_position[0] = eye.x;
    terrain->camera_position[1] = eye.y;
    terrain->camera_position[2] = eye.z;
    terrain->view_direction[0] = forward.x;
    terrain->view_direction[1] = forward.y;
    terrain->view_direction[2] = forward.z;
    ground_textures_update(terrain);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    double near_plane = 0.5, top = near_plane * std::tan(30.0 * M_PI / 180), right = top * width / height;
    glFrustum(-right, right, -top, top, near_plane, 6000);
    Vec side = unit(cross(forward, {0, 1, 0}));
    Vec up = cross(side, forward);
    float m[16] = {side.x, up.x, -forward.x, 0, side.y, up.y, -forward.y, 0, side.z, up.z, -forward.z, 0, 0, 0, 0, 1};
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m);
    glTranslatef(-eye.x, -eye.y, -eye.z);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    if (sun) {
      glFogf(GL_FOG_DENSITY, 0);
      sun_light_set();
    }
    terrain_draw(terrain);
    terrain_idle_update(terrain);
  }
  bool sun = false;  // light 0 as the world frame sets it, for the terrain program
  int magenta(const std::vector<uint8_t>& px) const {
    int count = 0;
    for (size_t k = 0; k + 2 < px.size(); k += 3) count += px[k] == 255 && px[k + 1] == 0 && px[k + 2] == 255;
    return count;
  }
  // Rows bottom-up, as frames are read back (texture rows, from z = 0,
  // likewise show z growing upward).
  void save(const std::vector<uint8_t>& bottom_up, int w, int h, const std::string& name) const {
    std::string path = std::string(VELMORA_BUILD_DIR) + "/ground_frames/" + name + ".png";
    EXPECT_TRUE(image_write_png_rgb(path.c_str(), bottom_up.data(), w, h));
  }
  // A texture's level 0 as RGB.
  std::vector<uint8_t> texture_rgb(unsigned id) {
    std::vector<uint8_t> rgba = level_pixels(id, 0), rgb;
    for (size_t k = 0; k < rgba.size(); k += 4) rgb.insert(rgb.end(), rgba.begin() + k, rgba.begin() + k + 3);
    return rgb;
  }
  // The place of the roughest 32 x 32 samples of the course in the middle
  // of the track (the most height changes from sample to sample), in feet.
  Vec roughest() const {
    int s = terrain->size;
    float best = -1;
    Vec at = {0, 0, 0};
    for (int z = s / 4; z + s / 4 < s; z += 16) {
      for (int x = s / 4; x + s / 4 < s; x += 16) {
        float change = 0;
        for (int r = z; r < z + 32; r++) {
          for (int c = x; c < x + 32; c++) {
            const float* h = &terrain->heights[(size_t)r * s + c];
            change += std::fabs(h[1] - 2 * h[0] + h[-1]) + std::fabs(h[s] - 2 * h[0] + h[-s]);
          }
        }
        if (change > best) {
          best = change;
          float fx = (x + 16) * terrain->spacing, fz = (z + 16) * terrain->spacing;
          at = {fx, terrain_height(terrain, fx, fz), fz};
        }
      }
    }
    return at;
  }
};

const char* const METHOD_NAMES[] = {"", "software", "copy", "direct"};

// Looking down at the roughest ground from several heights and sides, with
// the magenta clear colour: no pixel of the ground view stays magenta, by
// every method and in both drawing forms.
TEST_F(GroundGl, MeshIsCrackFreeOverRoughGround) {
  for (int method = 1; method <= 3; method++) {
    load(method);
    Vec target = roughest();
    for (int no_arrays = 0; no_arrays <= 1; no_arrays++) {
      ground_detail.no_vertex_arrays = no_arrays;
      struct View {
        float back, side, up;
      };
      for (View v : {View{60, 10, 70}, View{-150, 40, 160}, View{20, -200, 220}}) {
        Vec eye = {target.x + v.side, target.y + v.up, target.z - v.back};
        for (int k = 0; k < 3; k++) frame(eye, target);
        std::vector<uint8_t> px = read_back();
        EXPECT_EQ(magenta(px), 0) << METHOD_NAMES[method] << " arrays " << !no_arrays << " view " << v.back;
        EXPECT_GT(terrain->ground_polygon_count, 1000);
        if (!no_arrays) save(px, width, height, std::string("crack_") + METHOD_NAMES[method] + "_" + std::to_string((int)v.back));
      }
    }
    ground_detail.no_vertex_arrays = 0;
  }
}

// Both drawing forms give the same picture.
TEST_F(GroundGl, ImmediateFansDrawWhatTheArraysDraw) {
  load(GROUND_TEXTURE_SOFTWARE);
  Vec target = roughest();
  Vec eye = {target.x - 40, target.y + 50, target.z - 90};
  for (int k = 0; k < 90; k++) frame(eye, target);
  std::vector<uint8_t> arrays = read_back();
  int polygons = terrain->ground_polygon_count;
  ground_detail.no_vertex_arrays = 1;
  frame(eye, target);
  EXPECT_EQ(read_back(), arrays);
  EXPECT_EQ(terrain->ground_polygon_count, polygons);
}

// A camera moving along the track: after enough frames every window slot
// of the levels in use and every base texture is composed, and none of
// them still shows its placeholder checkerboard.
TEST_F(GroundGl, NoPlaceholderRemainsAfterEnoughFrames) {
  for (int method = 1; method <= 3; method++) {
    load(method);
    Vec target = roughest();
    for (int k = 0; k < 120; k++) {
      Vec eye = {target.x - 60 + k * 0.5f, target.y + 40, target.z - 80};
      frame(eye, {eye.x + 30, target.y, eye.z + 70});
    }
    save(read_back(), width, height, std::string("moving_") + METHOD_NAMES[method]);
    auto composed = [&](unsigned id) {
      std::vector<uint8_t> rgb = texture_rgb(id);
      std::set<uint32_t> colours;
      for (size_t k = 0; k < rgb.size(); k += 3) colours.insert(rgb[k] | rgb[k + 1] << 8 | rgb[k + 2] << 16);
      return colours.size() > 16;  // a placeholder has two colours
    };
    for (int level = 1; level < 6; level++) {
      for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
          ASSERT_EQ(terrain->window_valid[level][r][c], 1) << level;
          EXPECT_TRUE(composed(terrain->window_textures[level][r][c])) << METHOD_NAMES[method] << " " << level;
        }
      }
    }
    int bases = 1 << (2 * (terrain->n - 6));
    for (int k = 0; k < bases; k++) {
      EXPECT_EQ(terrain->base_texture_stamps[k], 0);
      EXPECT_TRUE(composed(terrain->base_textures[k])) << METHOD_NAMES[method] << " base " << k;
    }
  }
}

// The same ground textures composed on the processor and by the graphics
// card: tiles sampled nearest against filtered, the shading sampled half a
// pixel apart; the pictures agree closely on average.
TEST_F(GroundGl, SoftwareAndHardwareCompositorsMatch) {
  std::vector<uint8_t> pictures[4][3];
  for (int method = 1; method <= 3; method++) {
    load(method);
    // Over the first decal: the window texture of level 1 under the
    // camera, one of level 4 and a base texture there.
    ASSERT_GT(terrain->decals.count, 0);
    const Decal* decals = (const Decal*)terrain->decals.items;
    Vec at = {decals[0].x, 0, decals[0].z};
    for (int k = 0; k < 100; k++) frame({at.x, 60, at.z}, {at.x, 0, at.z + 1});
    int ox1 = texture_window_origin(terrain, 1, terrain->camera_cell[0]);
    int oz1 = texture_window_origin(terrain, 1, terrain->camera_cell[1]);
    int c = (terrain->camera_cell[0] >> 2) - ox1, r = (terrain->camera_cell[1] >> 2) - oz1;
    ASSERT_TRUE(c >= 0 && c < 4 && r >= 0 && r < 4);
    pictures[method][0] = texture_rgb(terrain->window_textures[1][r][c]);
    pictures[method][1] = texture_rgb(terrain->window_textures[4][1][1]);
    pictures[method][2] = texture_rgb(terrain->base_textures[(int)(at.z / 256) * 8 + (int)(at.x / 256)]);
    for (int k = 0; k < 3; k++) {
      std::vector<uint8_t> flipped = pictures[method][k];
      save(flipped, 128, 128, std::string("compose_") + METHOD_NAMES[method] + "_" + std::to_string(k));
    }
  }
  for (int method = 2; method <= 3; method++) {
    for (int k = 0; k < 3; k++) {
      const std::vector<uint8_t>& a = pictures[1][k];
      const std::vector<uint8_t>& b = pictures[method][k];
      ASSERT_EQ(a.size(), b.size());
      double total = 0;
      int far_off = 0;
      for (size_t i = 0; i < a.size(); i++) {
        int d = std::abs(a[i] - b[i]);
        total += d;
        far_off += d > 48;
      }
      double mean = total / (double)a.size();
      EXPECT_LT(mean, 8.0) << METHOD_NAMES[method] << " texture " << k;
      EXPECT_LT(far_off, (int)a.size() / 50) << METHOD_NAMES[method] << " texture " << k;
    }
  }
}

// A deep dent by the camera: its shading changes, the block is uploaded
// (hardware methods) or the textures stamped (software), the textures over
// it are composed again and the dent shows on screen.
TEST_F(GroundGl, ADeformationIsVisibleAfterItsShadingUpload) {
  for (int method = 1; method <= 3; method++) {
    load(method);
    Vec target = {1030, 0, 700};
    target.y = terrain_height(terrain, target.x, target.z);
    Vec eye = {target.x, target.y + 60, target.z - 40};
    for (int k = 0; k < 100; k++) frame(eye, target);
    std::vector<uint8_t> before = read_back();
    for (int k = 0; k < 6; k++) terrain_deform(terrain, target.x + 3 * k, target.z, 6, -2.5f);
    if (method != GROUND_TEXTURE_SOFTWARE) {
      int v = terrain->shading_blocks_per_side, dirty = 0;
      for (int b = 0; b < v * v; b++) dirty += (terrain->shading_block_dirty[b >> 3] >> (b & 7)) & 1;
      EXPECT_GT(dirty, 0);
    }
    // A whole shading block's textures are composed again one per frame.
    for (int k = 0; k < 150; k++) frame(eye, target);
    int stale = 0;
    for (int l = 1; l < 6; l++) {
      for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) stale += terrain->window_stamps[l][r][c] != 0;
      }
    }
    EXPECT_EQ(stale, 0);
    std::vector<uint8_t> after = read_back();
    save(before, width, height, std::string("dent_before_") + METHOD_NAMES[method]);
    save(after, width, height, std::string("dent_after_") + METHOD_NAMES[method]);
    // The dent and its new light (the test's light is not the one the
    // track was baked with) show around the middle of the screen, and
    // nowhere else.
    int near_middle = 0, elsewhere = 0;
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        size_t k = ((size_t)y * width + x) * 3;
        bool changed = std::abs(before[k] - after[k]) + std::abs(before[k + 1] - after[k + 1]) > 24;
        bool middle = std::abs(x - width / 2) < 200 && std::abs(y - height / 2) < 150;
        (middle ? near_middle : elsewhere) += changed;
      }
    }
    EXPECT_GT(near_middle, 5000) << METHOD_NAMES[method];
    EXPECT_LT(elsewhere, near_middle / 10) << METHOD_NAMES[method];
    EXPECT_EQ(magenta(after), 0);
  }
}

// Uploads walk the blocks cyclically: with the software method nothing is
// examined; a count of 0 uploads every flagged block; the last block of a
// row is narrower and repeats its last sample column.
TEST_F(GroundGl, ShadingUploadsWalkTheBlocks) {
  load(GROUND_TEXTURE_SOFTWARE);
  terrain->shading_upload_cursor = 0;
  GLint before = 0;
  glBindTexture(GL_TEXTURE_2D, 77);
  shading_textures_upload(terrain, 0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &before);
  EXPECT_EQ(before, 77);
  EXPECT_EQ(terrain->shading_upload_cursor, 0);
  glBindTexture(GL_TEXTURE_2D, 0);

  load(GROUND_TEXTURE_COPY);
  int v = terrain->shading_blocks_per_side;
  ASSERT_EQ(v, ((1 << 10) / 128 + 2) / 3);  // 3 x 3 blocks for 1025 samples
  EXPECT_FLOAT_EQ(terrain->shading_block_scale, 1.0f / 512);
  // No flags: a full cycle brings the cursor back.
  terrain->shading_upload_cursor = 4;
  shading_textures_upload(terrain, 1);
  EXPECT_EQ(terrain->shading_upload_cursor, 4);
  // Change the shading of blocks 2 and 7, flag them, upload them in one call.
  int s = terrain->size;
  for (int r = 0; r < s; r++) {
    for (int c = 0; c < s; c++) terrain->shading[((size_t)r * s + c) * 3] = (uint8_t)(c * 7 + r);
  }
  terrain->shading_block_dirty[0] = 1 << 2;
  terrain->shading_block_dirty[0] |= 1 << 7;
  memset(terrain->base_texture_stamps, 0, 64 * sizeof(int32_t));
  terrain->frame_stamp = 9;
  shading_textures_upload(terrain, 0);
  EXPECT_EQ(terrain->shading_block_dirty[0], 0);
  EXPECT_EQ(terrain->shading_upload_cursor, 4);
  // Block 2 (column 2, row 0) starts at cell 768: base textures 6 and 7 of
  // the first rows are flagged.
  EXPECT_EQ(terrain->base_texture_stamps[6], 9);
  EXPECT_EQ(terrain->base_texture_stamps[7], 9);
  EXPECT_EQ(terrain->base_texture_stamps[0], 0);
  for (int b : {2, 7}) {
    int w, h;
    std::vector<uint8_t> expected(512 * 512 * 3);
    shading_block_image(terrain, b % v, b / v, expected.data(), &w, &h);
    int tw, th;
    std::vector<uint8_t> rgba = level_pixels(terrain->shading_block_textures[b], 0, &tw, &th);
    ASSERT_EQ(tw, w);
    ASSERT_EQ(th, h);
    for (int k = 0; k < w * h; k++) ASSERT_EQ(rgba[k * 4], expected[k * 3]) << b << " " << k;
    if (b == 2) {
      EXPECT_EQ(w, 512);  // 1024 - 768 + 128 = 384 -> 512
      // Texel 64 + (1024 - 768) = 320 is sample 1024, the last column; the
      // rest of the row repeats it.
      EXPECT_EQ(rgba[321 * 4], rgba[320 * 4]);
      EXPECT_EQ(rgba[511 * 4], rgba[320 * 4]);
    }
  }
}

// The placeholders of each level: checkerboards, coarser levels darker,
// with the filtering each method needs.
TEST_F(GroundGl, PlaceholdersShowTheirLevel) {
  load(GROUND_TEXTURE_DIRECT);
  for (int level = 0; level < 6; level++) {
    std::vector<uint8_t> rgb = texture_rgb(terrain->window_textures[level][2][1]);
    int checker = 64 >> level, brightness = (1530 - 255 * level) / 6;
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[checker * 3], brightness) << level;
    EXPECT_EQ(rgb[((size_t)checker * 128 + checker) * 3], 0);
    EXPECT_EQ(texture_parameter(terrain->window_textures[level][2][1], GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
  }
  std::vector<uint8_t> base = texture_rgb(terrain->base_textures[0]);
  EXPECT_EQ(*std::max_element(base.begin(), base.end()), 0);
  ground_detail.mipmaps = 0;
  load(GROUND_TEXTURE_SOFTWARE);
  EXPECT_EQ(texture_parameter(terrain->base_textures[3], GL_TEXTURE_MIN_FILTER), GL_NEAREST);
}

// An incomplete framebuffer is reported and leaves the texture as it was.
TEST_F(GroundGl, FramebufferErrorKeepsTheTexture) {
  load(GROUND_TEXTURE_DIRECT);
  unsigned id = terrain->window_textures[0][0][0];
  std::vector<uint8_t> before = texture_rgb(id);
  int shown = console_ring.next;
  // A texture of another size than the viewport still attaches; a deleted
  // name does not.
  GLuint gone = 0;
  glGenTextures(1, &gone);
  glDeleteTextures(1, &gone);
  ground_texture_target_begin(terrain, gone);
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
  EXPECT_EQ(bound, 0);
  ASSERT_NE(console_ring.next, shown);
  std::string line = console_ring.lines[(console_ring.next + 999) % 1000];
  EXPECT_EQ(line.rfind("Framebuffer error ", 0), 0u) << line;
  glDepthMask(GL_TRUE);
  EXPECT_EQ(texture_rgb(id), before);
}

// With dynamic lighting every ground texture has a normal map (the
// terrain's normal bytes through its shading blocks) and a specular map
// (the base value where no decal brings its own) composed beside it, and
// the ground is drawn under the terrain program, switched back afterwards.
TEST_F(GroundGl, DynamicLightingComposesNormalAndSpecularMaps) {
  // The real programs, as the start-up builds them.
  gl_caps.shaders_usable = 1;
  shader_table_reset();
  ASSERT_EQ(shaders_build(), 1);
  Lighting saved = track_lighting;
  track_lighting.dynamic_lighting = 1;
  ground_detail.terrain_shaders = 1;
  load(GROUND_TEXTURE_DIRECT);
  track_lighting = saved;
  ASSERT_TRUE(terrain->dynamic_lighting);
  ASSERT_NE(terrain->normal_map, nullptr);
  ASSERT_NE(terrain->window_normal_textures[1][0][0], 0u);
  ASSERT_NE(terrain->base_specular_textures[0], 0u);
  Vec at = {1100, 0, 900};
  at.y = terrain_height(terrain, at.x, at.z);
  int changes = render_stats.shader_changes;
  for (int k = 0; k < 100; k++) frame({at.x, at.y + 40, at.z - 20}, at);
  EXPECT_EQ(shader_table.current, SHADER_FIXED);
  EXPECT_GE(render_stats.shader_changes - changes, 200);
  int ox = texture_window_origin(terrain, 1, terrain->camera_cell[0]);
  int oz = texture_window_origin(terrain, 1, terrain->camera_cell[1]);
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) {
      ASSERT_EQ(terrain->window_valid[1][r][c], 1);
      // The texel in the middle of a level-1 texture lies by sample
      // (4 tx + 2, 4 tz + 2) of its square.
      int sx = (ox + c) * 4 + 2, sz = (oz + r) * 4 + 2;
      const uint8_t* expected = &terrain->normal_map[((size_t)sz * terrain->size + sx) * 3];
      std::vector<uint8_t> normal = texture_rgb(terrain->window_normal_textures[1][r][c]);
      const uint8_t* middle = &normal[((size_t)64 * 128 + 64) * 3];
      for (int k = 0; k < 3; k++) EXPECT_NEAR(middle[k], expected[k], 8) << r << "," << c << " channel " << k;
      std::vector<uint8_t> specular = texture_rgb(terrain->window_specular_textures[1][r][c]);
      EXPECT_EQ(specular[0], 0);
      EXPECT_EQ(specular[1], 255);
      EXPECT_EQ(specular[2], 255);
    }
  }
  save(read_back(), width, height, "dynamic_lighting");

  // Lit by the sun through the terrain program: ground turned toward the
  // sun is brighter than ground turned away.
  sun = true;
  float length = std::sqrt(track_lighting.sun_vector[0] * track_lighting.sun_vector[0] +
                           track_lighting.sun_vector[1] * track_lighting.sun_vector[1] +
                           track_lighting.sun_vector[2] * track_lighting.sun_vector[2]);
  Vec toward_sun = {track_lighting.sun_vector[0] / length, track_lighting.sun_vector[1] / length,
                    track_lighting.sun_vector[2] / length};
  Vec target = roughest();
  Vec eye = {target.x + 1, target.y + 180, target.z};
  for (int k = 0; k < 60; k++) frame(eye, target);
  std::vector<uint8_t> px = read_back();
  save(px, width, height, "dynamic_lighting_sun");
  float modelview[16], projection[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  std::vector<std::pair<float, int>> lit;  // how much each point faces the sun, its brightness
  for (float dz = -80; dz <= 80; dz += 2) {
    for (float dx = -80; dx <= 80; dx += 2) {
      float x = target.x + dx, z = target.z + dz;
      float n[3];
      terrain_normal(terrain, x, z, n);
      float nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      float d = (n[0] * toward_sun.x + n[1] * toward_sun.y + n[2] * toward_sun.z) / nl;
      float p[4] = {x, terrain_height(terrain, x, z), z, 1}, e[4] = {}, c[4] = {};
      for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) e[i] += modelview[j * 4 + i] * p[j];
      for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) c[i] += projection[j * 4 + i] * e[j];
      int sx = int((c[0] / c[3] + 1) / 2 * float(width)), sy = int((c[1] / c[3] + 1) / 2 * float(height));
      if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
      const uint8_t* q = &px[((size_t)sy * width + sx) * 3];
      lit.push_back({d, q[0] + q[1] + q[2]});
    }
  }
  ASSERT_GT(lit.size(), 400u);
  std::sort(lit.begin(), lit.end());
  size_t quarter = lit.size() / 4;
  double away = 0, toward = 0;
  for (size_t i = 0; i < quarter; i++) {
    away += lit[i].second;
    toward += lit[lit.size() - 1 - i].second;
  }
  EXPECT_GT(toward, away * 1.1) << lit[quarter].first << " " << lit[lit.size() - quarter].first;
  shaders_delete_all();
  shader_table_reset();
  gl_caps.shaders_usable = 0;
}

// The whole track from high above, drawn from its coarsest nodes: no hole
// inside the terrain's square.
TEST_F(GroundGl, WholeTrackFromAbove) {
  load(GROUND_TEXTURE_DIRECT);
  for (int k = 0; k < 100; k++) frame({1024, 2600, 1023}, {1024, 0, 1024});
  std::vector<uint8_t> px = read_back();
  save(px, width, height, "overview");
  // 60 degrees of view over 600 rows: 2600 ft away, 1501 ft per 300 rows;
  // 900 ft either side of the middle is inside the terrain.
  int reach = (int)(900.0 / 1501.0 * 300);
  int holes = 0;
  for (int y = height / 2 - reach; y < height / 2 + reach; y++) {
    for (int x = width / 2 - reach; x < width / 2 + reach; x++) {
      const uint8_t* p = &px[((size_t)y * width + x) * 3];
      holes += p[0] == 255 && p[1] == 0 && p[2] == 255;
    }
  }
  EXPECT_EQ(holes, 0);
  EXPECT_GT(magenta(px), 0);  // beyond the terrain's edges
}

}  // namespace
