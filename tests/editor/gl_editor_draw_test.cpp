// The editor's top view of the sample track in a window: one frame per
// tool saved under build/render_frames/ (and $VELMORA_SHOT_DIR) for looking
// at, and a few pixels checked where they are robust: the ground spanning
// the window's height at Zoom 0, the selected gate in white, a gradient
// that is not selected drawn faint.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_state.h"
#include "editor/gradients.h"
#include "editor/tool_settings.h"
#include "platform/events.h"
#include "race/track.h"
#include "tests/render/scene_fixture.h"
#include "terrain/terrain.h"
#include "ui/fonts.h"

namespace {

struct EditorDraw : SceneGl {
  const char* folders[1] = {"quarnridge"};
  const char* names[1] = {"Quarn Ridge"};
  EditorDraw() {
    width = 1024;
    height = 768;
  }
  void SetUp() override {
    SceneGl::SetUp();
    if (HasFatalFailure()) return;
    fonts_load();
    tool_settings_reset();
    app_state.editor_enabled = 1;
    track_list = {folders, names, 1};
    track.folder_name = "quarnridge";
    ASSERT_EQ(track_load(), 1);
    ASSERT_NE(editor_state.terrain, nullptr);
  }
  void TearDown() override {
    track_free();
    app_state.editor_enabled = 0;
    track_list = {};
    tool_settings_reset();
    SceneGl::TearDown();
  }
  // One editor frame on a magenta clear; its pixels, bottom row first.
  std::vector<uint8_t> frame(const char* name) {
    projection_setup(float(width), float(height), 90);
    glClearColor(1, 0, 1, 1);
    editor_draw();
    return save((std::string("editor_") + name + ".png").c_str());
  }
  const uint8_t* pixel(const std::vector<uint8_t>& px, int x, int y_from_top) {
    return &px[((size_t)(height - 1 - y_from_top) * width + x) * 3];
  }
  static bool magenta(const uint8_t* p) { return p[0] > 240 && p[1] < 15 && p[2] > 240; }
  // The window pixel of a world point.
  void to_window(float x, float z, int* px, int* py) {
    float e = editor_view_extent();
    *px = (int)std::lround((x - editor_state.centre_x) / e * height + width / 2);
    *py = (int)std::lround((z - editor_state.centre_z) / e * height + height / 2);
  }
  // The brightest and darkest grey of the pixels within 2 of (x, y).
  void extremes(const std::vector<uint8_t>& px, int x, int y, int* lo, int* hi) {
    *lo = 255, *hi = 0;
    for (int dy = -2; dy <= 2; dy++)
      for (int dx = -2; dx <= 2; dx++) {
        const uint8_t* p = pixel(px, x + dx, y + dy);
        int g = (p[0] + p[1] + p[2]) / 3;
        *lo = std::min(*lo, g), *hi = std::max(*hi, g);
      }
  }
};

TEST_F(EditorDraw, EveryToolDrawsItsFrame) {
  // Centre the view on the start straight, where the overlays have work.
  if (track.timing_gate_count > 0) {
    editor_state.centre_x = track.timing_gates[0].x;
    editor_state.centre_z = track.timing_gates[0].z;
  }
  ASSERT_TRUE(gradient_new());
  editor_state.selected_point = 0;
  for (int mode = 0; mode < EDITOR_MODE_COUNT; mode++) {
    editor_state.mode = mode;
    std::vector<uint8_t> px = frame(("mode" + std::to_string(mode)).c_str());
    size_t ground = 0;
    for (size_t i = 0; i < px.size(); i += 3) ground += !magenta(&px[i]);
    EXPECT_GT(ground, px.size() / 3 / 2) << mode;
  }
}

TEST_F(EditorDraw, AtZoomZeroTheGroundSpansTheWindowHeight) {
  editor_zoom_slider.value = 0;
  std::vector<uint8_t> px = frame("zoom0");
  int edge = width / 2 + height / 2;
  EXPECT_FALSE(magenta(pixel(px, width / 2 + 100, 1)));
  EXPECT_FALSE(magenta(pixel(px, width / 2 + 100, height - 2)));
  EXPECT_FALSE(magenta(pixel(px, edge - 3, height / 2)));
  EXPECT_TRUE(magenta(pixel(px, edge + 3, height / 2)));
  EXPECT_TRUE(magenta(pixel(px, width - 2, height / 2)));
}

TEST_F(EditorDraw, TheSelectedGateIsWhiteAndTheOthersBlack) {
  ASSERT_GE(track.timing_gate_count, 2);
  editor_state.mode = MODE_TIMING_GATE;
  editor_state.selected_gate = 1;
  editor_state.centre_x = track.timing_gates[1].x;
  editor_state.centre_z = track.timing_gates[1].z;
  std::vector<uint8_t> px = frame("gates");
  for (int g = 0; g < 2; g++) {
    const TimingGate& gate = track.timing_gates[g];
    // The side of the half disc, a quarter turn from the direction.
    float a = std::atan2(gate.dx, gate.dz) + 3.14159265f / 2;
    int x, y;
    to_window(gate.x + gate.radius * std::sin(a), gate.z + gate.radius * std::cos(a), &x, &y);
    if (x < 2 || y < 2 || x >= width - 2 || y >= height - 2) continue;
    int lo, hi;
    extremes(px, x, y, &lo, &hi);
    if (g == 1) EXPECT_GT(hi, 245) << g;
    else EXPECT_LT(lo, 10) << g;
  }
}

TEST_F(EditorDraw, AGradientNotSelectedIsFaintInPlacement) {
  editor_state.mode = MODE_GRADIENT_PLACEMENT;
  ASSERT_TRUE(gradient_new());
  ASSERT_TRUE(gradient_new());
  Gradient* g = (Gradient*)editor_state.gradients.items;
  // Two lines across the view, 40 ft apart; the second selected.
  for (int k = 0; k < 2; k++) {
    g[k].x0 = editor_state.centre_x - 200;
    g[k].x1 = editor_state.centre_x + 200;
    g[k].z0 = g[k].z1 = editor_state.centre_z + 40.0f * k;
  }
  editor_state.selected_gradient = 1;
  std::vector<uint8_t> px = frame("gradients");
  int x, y, lo, hi, ground_lo, ground_hi;
  to_window(editor_state.centre_x + 100, g[0].z0, &x, &y);
  extremes(px, x, y, &lo, &hi);
  extremes(px, x, y + 10, &ground_lo, &ground_hi);
  EXPECT_LT(hi, 250);  // a quarter white over the ground
  EXPECT_GT(hi, ground_hi);
  to_window(editor_state.centre_x + 100, g[1].z0, &x, &y);
  extremes(px, x, y, &lo, &hi);
  EXPECT_GT(hi, 250);
}

}  // namespace
