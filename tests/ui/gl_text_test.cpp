// Text and widgets drawn with the generated font on the test display, saved
// as PNG (kept in $VELMORA_SHOT_DIR when it is set) and checked by pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/image_files.h"
#include "core/app_state.h"
#include "files/index.h"
#include "files/paths.h"
#include "support/gl_fixture.h"
#include "ui/fonts.h"
#include "ui/gui.h"
#include "ui/gui_sink.h"
#include "ui/widget_draw.h"

extern float view_half_width;
extern float view_half_height;

namespace {

// The environment guards are members, so they are constructed before SetUp runs its two resets and
// loads the font. They use the base class's folder, which exists by then because a base is
// constructed first.
struct GlTextTest : GlAssetsTest {
  EnvGuard home{"XDG_DATA_HOME", folder.file("home").c_str()};
  EnvGuard data{"VL_HOME", VELMORA_BUILD_DIR};
  AppState saved_app = app_state;
  float saved_w = view_half_width, saved_h = view_half_height;
  void SetUp() override {
    // The tests below count in pixels of this size: 480 rows make 30 pixels a line at 16 lines, 60
    // at 8 and 20 at 24.
    width = 640;
    height = 480;
    search_folders_reset_for_test();
    file_index_reset_for_test();
    GlAssetsTest::SetUp();
    fonts_load();
    // A fatal failure here ends SetUp early; gtest then skips the test body but still runs
    // TearDown.
    ASSERT_NE(font_main.texture, 0u);
    // The view at distance 1 is 2 x 1.5, as the game's 90 degree view of a
    // 4:3 window.
    view_half_width = 1, view_half_height = 0.75f;
    app_state.view_width = width, app_state.view_height = height;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The near plane at 0.5 has half sizes 0.5 and 0.375, which double to 1 and 0.75 at distance
    // 1, the same as the view half sizes set above. If the two disagree, text no longer lands on
    // the expected pixels.
    glFrustum(-0.5, 0.5, -0.375, 0.375, 0.5, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Text goes over its shadow and over boxes at the same distance, so the drawing order has to
    // decide, which GL's default depth comparison would not allow.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    clear(0.15f, 0.3f, 0.45f);
  }
  static void clear(float r, float g, float b) {
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    app_state = saved_app;
    view_half_width = saved_w, view_half_height = saved_h;
    font_main = font_empty();
    // The pixel memory is freed before the fonts are emptied, as the assignment below would lose
    // the pointers.
    free(font_numbers.pixels);
    free(font_numbers_condensed.pixels);
    font_numbers = font_numbers_condensed = font_empty();
    GlAssetsTest::TearDown();
    search_folders_reset_for_test();
    file_index_reset_for_test();
  }
  std::vector<uint8_t> shot(const char* name) {
    std::vector<uint8_t> px = read_back();
    EXPECT_EQ(image_write_png_rgb(folder.file(name).c_str(), px.data(), width, height), 1);
    if (const char* dir = getenv("VELMORA_SHOT_DIR"))
      image_write_png_rgb((std::string(dir) + "/" + name).c_str(), px.data(), width, height);
    return px;
  }
  // The pixel at window column x, row y counted from the top.
  const uint8_t* at(const std::vector<uint8_t>& px, int x, int y) const {
    // The rows run from the bottom up, three bytes a pixel without padding, so the row is flipped:
    // x 10, y 0 is at byte (479 x 640 + 10) x 3 = 919710.
    return &px[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 3];
  }
  struct Box {
    // An empty box starts inside out, so the first point sets all four sides; x1 still at -1 means
    // that no pixel was found.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    void add(int x, int y) {
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  };
};

TEST_F(GlTextTest, SampleLinesInColourWithShadowsAndAlignment) {
  // 16 lines to the window height: 30 pixels a line.
  gui_begin_lines(16);
  text_draw_white("Plain white text: The quick brown fox 0123456789");
  // The translations add up, one line down at a time: the yellow line takes rows 30 to 60 and the
  // right-aligned one rows 120 to 150, where the checks below look.
  gui_sink.translate(0, -1, 0);
  text_draw_colour(0.9f, 0.9f, 0.2f, 1, "Yellow with a \033[31mred\033[0m word and \033[1;32mbright green\033[0m");
  gui_sink.translate(0, -1, 0);
  text_draw_shadowed(1, 1, 1, 1, "Shadowed white, \033[42mshadow coloured\033[0m here");
  gui_sink.translate(0, -1, 0);
  text_draw_centred_shadowed(0.6f, 0.8f, 1, 1, 0, 21.33f, "Centred in the window");
  gui_sink.translate(0, -1, 0);
  text_draw_right_shadowed(1, 0.6f, 0.2f, 1, 21.33f, "Right-aligned to the edge");
  gui_sink.translate(0, -1, 0);
  text_draw_shadowed_grey("Grey\twith a tab, then\nthe next line");
  gui_end();
  std::vector<uint8_t> px = shot("text_lines.png");

  // "red" on the second line: from the width of what precedes it.
  float x0 = text_width("Yellow with a "), x1 = text_width("Yellow with a red");
  int red = 0, yellow = 0;
  for (int y = 30; y < 60; y++)
    for (int x = int(x0 * 30) + 1; x < int(x1 * 30); x++) {
      const uint8_t* p = at(px, x, y);
      if (p[0] > 160 && p[1] < 80 && p[2] < 80) red++;
      if (p[0] > 160 && p[1] > 160 && p[2] < 100) yellow++;
    }
  EXPECT_GT(red, 40);
  EXPECT_EQ(yellow, 0);
  // The right-aligned line ends at the window's right edge.
  int last = -1;
  for (int y = 120; y < 150; y++)
    for (int x = 0; x < width; x++) {
      const uint8_t* p = at(px, x, y);
      // The line's colour is about 255, 153, 51, and the background's red of 38 fails the first
      // test. When nothing matches, last stays at -1 and the check fails.
      if (p[0] > 200 && p[2] < 110) last = std::max(last, x);
    }
  EXPECT_GT(last, width - 12);
}

TEST_F(GlTextTest, TheShadowLiesASixteenthOfALineLowerRight) {
  // 8 lines: 60 pixels a line, so the shadow is 3.75 pixels off.
  clear(0.5f, 0.5f, 0.5f);
  gui_begin_lines(8);
  gui_sink.translate(2, -2, 0);
  text_draw_shadowed(1, 1, 1, 1, "HH");
  gui_end();
  std::vector<uint8_t> px = shot("text_shadow.png");
  Box text, shadow;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const uint8_t* p = at(px, x, y);
      // The background is a grey of about 128, between both limits, so it counts as neither text
      // nor shadow.
      if (p[0] > 220 && p[1] > 220) text.add(x, y);
      if (p[0] < 90) shadow.add(x, y);
    }
  ASSERT_GE(text.x1, 0);
  ASSERT_GE(shadow.x1, 0);
  EXPECT_NEAR(shadow.x1 - text.x1, 3.75, 1.5);
  EXPECT_NEAR(shadow.y1 - text.y1, 3.75, 1.5);
  EXPECT_NEAR(shadow.x0 - text.x0, 3.75, 1.5);
  // Two lines of 60 pixels right and down put the text's cell at 120, 120; two pixels are allowed
  // for soft edges.
  EXPECT_GT(text.x0, 2 * 60 - 2);
  EXPECT_GT(text.y0, 2 * 60 - 2);
}

TEST_F(GlTextTest, AMenuOfWidgets) {
  const char* skills[] = {"Novice", "Amateur", "Expert"};
  const char* gates[] = {"Empty", "Human", "Robot", "Robot (2 stroke)", "Robot (4 stroke)"};
  MenuButton back = {"Back to Main Menu", RECT_NOT_DRAWN};
  MenuButton start = {"Start Race", RECT_NOT_DRAWN};
  MenuChoice skill = menu_choice("Robot Skill", skills, 3, 2);
  MenuChoice gate = menu_choice("Gate 1", gates, 5, 3);
  MenuSlider laps = menu_slider("Laps", 5, 1, 0, 50);
  // 110 is (110 - 10) / (170 - 10) = 5/8 of the way along the range, the fill that is checked
  // below.
  MenuSlider fov = menu_slider("Field Of View", 110, 1, 10, 170);
  char name[64] = "Kip Sarno";
  MenuTextField field = {"Name", 63, name, 4, 1, RECT_NOT_DRAWN};
  MenuButton item = {"quarnridge", RECT_NOT_DRAWN};
  // gate is a local, so the pointer must be cleared again before the test ends.
  typeahead_choice = &gate;
  strcpy(typeahead_text, "ro");

  GuiPen pen;
  GuiScale scale;
  gui_begin_menu(24, 1, 0, &pen, &scale);
  // The pen marks the bottom of a line: at 0 the first row would lie above the window.
  gui_move(&pen, 0, -1);
  widget_button_draw(&back, 0, pen, scale, 15, 0.5f);
  gui_move(&pen, 0, -1.5f);
  widget_choice_draw(&skill, 0, pen, scale, 30, 0, 0.5f);
  gui_move(&pen, 0, -1.5f);
  widget_choice_draw(&gate, 1, pen, scale, 30, 0, 0.5f);
  gui_move(&pen, 0, -1.5f);
  widget_slider_draw(&laps, 0, pen, scale, 30, 0, 0.5f);
  gui_move(&pen, 0, -1.5f);
  widget_slider_draw(&fov, 1, pen, scale, 30, 0, 0.5f);
  gui_move(&pen, 0, -1.5f);
  widget_text_draw(&field, 1, pen, scale, 30, 0, 0.5f);
  gui_move(&pen, 0, -1.5f);
  widget_list_item_draw(&item, 0, pen, scale, 15, 0, 1);
  gui_move(&pen, 0, -1.5f);
  widget_label_draw(&start, pen, scale, 15, 0.5f, PAIR_GREEN_BRIGHT.text, PAIR_GREEN_BRIGHT.box);
  gui_end();
  std::vector<uint8_t> px = shot("widgets.png");
  typeahead_choice = nullptr, typeahead_text[0] = 0;

  // 20 pixels a line: the back button, one line down from the origin's
  // top, covers 20..320 by 0..20.
  EXPECT_EQ(back.rect.x0, 20);
  EXPECT_EQ(back.rect.y0, 0);
  EXPECT_EQ(back.rect.x1, 320);
  EXPECT_EQ(back.rect.y1, 20);
  // The focused slider's bar is filled to 5/8 of its length.
  int mid_y = (fov.rect.y0 + fov.rect.y1) / 2;
  int full = fov.bar_x0 + (fov.bar_x1 - fov.bar_x0) * 5 / 8;
  // Six pixels to either side of the level's end keep the samples off its edge.
  const uint8_t* filled = at(px, full - 6, mid_y);
  const uint8_t* empty = at(px, full + 6, mid_y);
  EXPECT_LT(filled[0], 40);  // the focused pair's text colour is black
  EXPECT_GT(empty[0], 150);
  // The start label is green.
  const uint8_t* green = at(px, start.rect.x0 + 3, (start.rect.y0 + start.rect.y1) / 2);
  EXPECT_GT(green[1], green[0] + 60);
}

}  // namespace
