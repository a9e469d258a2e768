// The editor's top view of the sample track in a window: one frame per
// tool saved under build/render_frames/ (and $VELMORA_SHOT_DIR) for looking
// at, and a few pixels checked where they are robust: the ground spanning
// the window's height at Zoom 0, the selected gate in white, a gradient
// that is not selected drawn faint. The menus drawn over the editor look as
// over a race, and the frame leaves the GL state as the world frame does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/main_loop.h"
#include "editor/editor.h"
#include "editor/editor_state.h"
#include "editor/gradients.h"
#include "editor/tool_settings.h"
#include "platform/events.h"
#include "race/track.h"
#include "render/cameras.h"
#include "render/world_draw.h"
#include "terrain/terrain.h"
#include "tests/render/scene_fixture.h"
#include "ui/fonts.h"
#include "ui/menu_state.h"
#include "ui/menus.h"
#include "ui/settings.h"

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

// The GL state that the drawing after a view relies on without setting it
// itself: what is enabled, the depth function, the program, the texture
// units, the client arrays and the matrices. (The 2D layers bind their own
// textures and choose their own blending.)
std::vector<std::pair<std::string, std::vector<float>>> gl_state() {
  static const struct {
    const char* name;
    GLenum cap;
  } ENABLED[] = {{"depth test", GL_DEPTH_TEST}, {"blending", GL_BLEND},        {"alpha test", GL_ALPHA_TEST},
                 {"lighting", GL_LIGHTING},     {"fog", GL_FOG},               {"culling", GL_CULL_FACE},
                 {"scissor", GL_SCISSOR_TEST},  {"vertex array", GL_VERTEX_ARRAY}, {"colour array", GL_COLOR_ARRAY},
                 {"normal array", GL_NORMAL_ARRAY}, {"texture coordinate array", GL_TEXTURE_COORD_ARRAY}};
  static const struct {
    const char* name;
    GLenum what;
    int count;
  } VALUES[] = {{"depth function", GL_DEPTH_FUNC, 1},     {"depth writes", GL_DEPTH_WRITEMASK, 1},
                {"program", GL_CURRENT_PROGRAM, 1},       {"active texture unit", GL_ACTIVE_TEXTURE, 1},
                {"client texture unit", GL_CLIENT_ACTIVE_TEXTURE, 1}, {"matrix mode", GL_MATRIX_MODE, 1},
                {"projection", GL_PROJECTION_MATRIX, 16}, {"model-view", GL_MODELVIEW_MATRIX, 16},
                {"viewport", GL_VIEWPORT, 4}};
  std::vector<std::pair<std::string, std::vector<float>>> out;
  for (const auto& e : ENABLED) out.push_back({e.name, {float(glIsEnabled(e.cap))}});
  for (const auto& v : VALUES) {
    GLfloat f[16] = {};
    glGetFloatv(v.what, f);
    out.push_back({v.name, std::vector<float>(f, f + v.count)});
  }
  for (int unit = 0; unit < gl_caps.texture_units && unit < 4; unit++) {
    if (gl_procs.glActiveTextureARB) gl_procs.glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    std::string u = " of unit " + std::to_string(unit);
    out.push_back({"texturing" + u, {float(glIsEnabled(GL_TEXTURE_2D))}});
    out.push_back({"texture environment" + u, {float(env)}});
  }
  if (gl_procs.glActiveTextureARB) gl_procs.glActiveTextureARB(GL_TEXTURE0_ARB);
  return out;
}

// The editor and a race frame from above the start gate, with the shader
// programs, then the same menus over each.
struct EditorMenus : EditorDraw {
  EditorMenus() { programs = true; }
  void SetUp() override {
    EditorDraw::SetUp();
    if (HasFatalFailure()) return;
    main_loop.app_time = 20;  // past the main menu's notice
    menu_state = MenuState();
  }
  void TearDown() override {
    menu_state = MenuState();
    main_loop.app_time = 0;
    EditorDraw::TearDown();
  }
  void race_frame() {
    float eye[3] = {track.timing_gates[0].x, 40, track.timing_gates[0].z + 60};
    float target[3] = {track.timing_gates[0].x, 0, track.timing_gates[0].z};
    float R[9];
    camera_look_at(eye, target, R);
    projection_setup(float(width), float(height), float(fov_slider.value));
    world_draw(eye, R, float(fov_slider.value), -1, view_settings_current());
  }
  void editor_frame() {
    projection_setup(float(width), float(height), float(fov_slider.value));
    editor_draw();
  }
};

TEST_F(EditorMenus, TheFrameLeavesTheStateAsTheWorldFrameDoes) {
  ASSERT_GT(track.timing_gate_count, 0);
  race_frame();
  race_frame();
  auto race = gl_state();
  for (int mode : {int(MODE_RAISE), int(MODE_STATUES), int(MODE_DECALS), int(MODE_TIMING_GATE)}) {
    race_frame();
    editor_state.mode = mode;
    editor_frame();
    auto editor = gl_state();
    ASSERT_EQ(editor.size(), race.size());
    for (size_t k = 0; k < race.size(); k++)
      EXPECT_EQ(editor[k].second, race[k].second) << editor[k].first << " in mode " << mode;
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The focused row of the main menu as over a race: its box lets 0.2 of the
// dimmed frame through, the frame half of the background, so its pixels
// differ by a tenth of the background at most. The exit screen's white
// lines lie on the same pixels, but for a few on the glyphs' edges.
TEST_F(EditorMenus, TheMenusLookAsOverARace) {
  ASSERT_GT(track.timing_gate_count, 0);
  for (int id : {int(MENU_MAIN), int(MENU_EXIT)}) {
    menu_state = {id, 0, 0};
    race_frame();
    menu_draw();
    std::vector<uint8_t> over_race = save(("editor_menu" + std::to_string(id) + "_race.png").c_str());
    editor_frame();
    menu_draw();
    std::vector<uint8_t> over_editor = save(("editor_menu" + std::to_string(id) + "_editor.png").c_str());
    ScreenRect area = {0, height / 3, width, height * 2 / 3};
    if (id == MENU_MAIN) area = *menu_screen_rects(menu_screen_current())[0];
    int worst = 0, white = 0, white_apart = 0, dark = 0;
    for (int y = area.y0; y < area.y1; y++)
      for (int x = area.x0; x < area.x1; x++) {
        const uint8_t *a = pixel(over_race, x, y), *b = pixel(over_editor, x, y);
        for (int c = 0; c < 3; c++) worst = std::max(worst, std::abs(a[c] - b[c]));
        bool white_a = a[0] > 230 && a[1] > 230 && a[2] > 230, white_b = b[0] > 230 && b[1] > 230 && b[2] > 230;
        white += white_b;
        white_apart += white_a != white_b;
        dark += b[0] < 40 && b[1] < 40 && b[2] < 40;
      }
    if (id == MENU_MAIN) {
      EXPECT_LE(worst, 28);
      EXPECT_GT(dark, 10) << "the caption in black";
    } else {
      EXPECT_GT(white, 500) << "the exit screen's lines";
      EXPECT_LE(white_apart, white / 50) << "only the glyphs' edges show the background";
    }
  }
}

}  // namespace
