// The editor on a small in-memory ground, headless: a home folder of the
// test's own, a track record with the roost particles' billboards and no
// GL loaders, the fixed keys with made-up codes, and a view of 1024 x 512
// pixels. On the default ground (n 6, spacing 2: 256 ft, 129 samples) at
// Zoom 1 the view spans 128 ft, 4 pixels a foot, so whole pixels land on
// exact world points.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "editor/brushes.h"
#include "editor/editor.h"
#include "editor/editor_state.h"
#include "editor/gradients.h"
#include "editor/tool_settings.h"
#include "editor/undo.h"
#include "files/util.h"
#include "platform/vector.h"
#include "race/lighting.h"
#include "race/statue_grid.h"
#include "race/track.h"
#include "race/track_objects.h"
#include "support/temp_home.h"
#include "terrain/ground_fixture.h"
#include "ui/bindings.h"
#include "ui/widgets.h"

// Made-up codes for the fixed keys the editor reads.
enum : ZentEventCode {
  KEY_CLICK = 0x2000,
  KEY_PAN = 0x2002,
  KEY_LEFT = 0x1100 + 0x4b,
  KEY_RIGHT = 0x1100 + 0x4d,
  KEY_UP = 0x1100 + 0x48,
  KEY_DOWN = 0x1100 + 0x50,
};

struct EditorFixture : ::testing::Test {
  TempHome home{false};
  TerrainPtr ground;
  TrackAssetLoader saved_assets = track_assets;
  ZentEventCode saved_keys[MENU_KEY_COUNT];

  void SetUp() override {
    memcpy(saved_keys, menu_key_codes, sizeof saved_keys);
    menu_key_codes[MENU_KEY_CURSOR_LEFT] = KEY_CLICK;
    menu_key_codes[MENU_KEY_CURSOR_RIGHT] = KEY_PAN;
    menu_key_codes[MENU_KEY_LEFT] = KEY_LEFT;
    menu_key_codes[MENU_KEY_RIGHT] = KEY_RIGHT;
    menu_key_codes[MENU_KEY_UP] = KEY_UP;
    menu_key_codes[MENU_KEY_DOWN] = KEY_DOWN;
    track_assets = {nullptr, nullptr, nullptr};
    tool_settings_reset();
    undo_budget = UNDO_BUDGET;
    undo_allocate = malloc;
    app_state.view_width = 1024;
    app_state.view_height = 512;
    pointer_x = 512;
    pointer_y = 256;
  }

  void TearDown() override {
    editor_track_free();
    objects_drop();
    track.terrain = nullptr;
    track.folder_name = nullptr;
    track_assets = saved_assets;
    memcpy(menu_key_codes, saved_keys, sizeof saved_keys);
    undo_budget = UNDO_BUDGET;
    undo_allocate = malloc;
    tool_settings_reset();
  }

  static void vector_drop(ZentVector* v) {
    if (v->items) zent_vector_free(v);
    *v = {nullptr, 0, 0, 0};
  }
  void objects_drop() {
    vector_drop(&track.billboards);
    vector_drop(&track.sort_buffer);
    vector_drop(&track.statues);
    statue_grid_free();
    track.timing_gate_count = 0;
  }

  // Sets the editor up on the ground, as a track load in editor mode does.
  void load(TerrainPtr g) {
    editor_track_free();
    objects_drop();
    ground = std::move(g);
    track.terrain = ground.get();
    track.folder_name = string_intern("edtest");
    zent_vector_init(&track.billboards, sizeof(Billboard));
    zent_vector_init(&track.sort_buffer, sizeof(int32_t));
    zent_vector_init(&track.statues, sizeof(Statue));
    for (int i = 0; i < PARTICLE_BILLBOARDS; i++) billboard_add(0, 0, 0, 1, 1, nullptr);
    track.first_file_billboard = track.billboards.count;
    editor_track_load(ground.get());
  }
  // A flat ground at height h of n levels and the spacing.
  void load_flat(float h = 10, int n = 6, float spacing = 2) {
    load(ground_make(n, spacing, [h](int, int) { return h; }));
  }

  Terrain* t() { return ground.get(); }
  float height(int j, int i) { return t()->heights[(size_t)i * t()->size + j]; }
  std::vector<float> heights() { return {t()->heights, t()->heights + (size_t)t()->size * t()->size}; }
  std::vector<uint8_t> shading() { return {t()->shading, t()->shading + (size_t)t()->size * t()->size * 3}; }
  std::string status() { return editor_state.status ? editor_state.status : ""; }

  // The pointer on the pixel over world (x, z).
  void aim(float x, float z) {
    float e = editor_view_extent(), h = (float)app_state.view_height;
    pointer_x = (int)std::lround((x - editor_state.centre_x) / e * h + app_state.view_width / 2);
    pointer_y = (int)std::lround((z - editor_state.centre_z) / e * h + app_state.view_height / 2);
  }
  int key(ZentEventCode code, int pressed = 1) { return editor_key(code, pressed); }
  void steps(int n) {
    for (int k = 0; k < n; k++) editor_step();
  }
  // A left click in the view at (x, z), held for some steps.
  void click(float x, float z, int held = 1) {
    aim(x, z);
    key(KEY_CLICK, 1);
    steps(held);
    key(KEY_CLICK, 0);
  }
  // A track billboard placed as its file would.
  int billboard(float x, float z, float width_factor = 1, float h = 4, const char* texture = "bush.png") {
    return billboard_add(x, 0, z, width_factor, h, texture);
  }
  Billboard& bb(int i) { return ((Billboard*)track.billboards.items)[i]; }
  Gradient& gradient(int i) { return ((Gradient*)editor_state.gradients.items)[i]; }
  GradientPoint& point(int g, int k) { return ((GradientPoint*)gradient(g).points.items)[k]; }
  int type(int g, int k) { return ((uint8_t*)gradient(g).types.items)[k]; }
};
