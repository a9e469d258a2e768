// Every menu screen, the riding HUD, the results table, the title and the
// exit screen drawn for real over a race on the sample track, at 1024 x 768
// and in a window twice as wide as high. The frames are saved as
// build/render_frames/ui_*.png for looking at; cheap pixel checks catch the
// stamp, the focus and the needle.
#include <GL/gl.h>

#include <cmath>
#include <string>

#include "assets/textures.h"
#include "core/main_loop.h"
#include "core/race_state.h"
#include "physics/rider.h"
#include "race/race_restart.h"
#include "race/race_step.h"
#include "race/track.h"
#include "render/camera_views.h"
#include "render/scene_fixture.h"
#include "terrain/terrain.h"
#include "ui/bike_setup.h"
#include "ui/bindings.h"
#include "ui/chooser.h"
#include "ui/fonts.h"
#include "ui/hud.h"
#include "ui/hud_textures.h"
#include "ui/menu_state.h"
#include "ui/menus.h"
#include "ui/overlay.h"
#include "ui/settings.h"

namespace {

struct Pixel {
  int r, g, b;
};

struct UiFrames : SceneGl {
  const char* folders[1] = {"quarnridge"};
  const char* names[1] = {"Quarn Ridge"};
  HudTextures saved_textures = hud_textures;
  Font saved_font = font_main;

  explicit UiFrames(int h = 768) {
    width = 1024;
    height = h;
  }
  void SetUp() override {
    SceneGl::SetUp();
    if (HasFatalFailure()) return;
    main_loop.window = window;
    track_list = {folders, names, 1};
    track_choice.options = names;
    track_choice.option_count = 1;
    track_choice.selected = 0;
    fonts_load();
    hud_textures = {texture_load("!@tach.png"), texture_load("!@shifter.png"), texture_load("!@pitboard.png"),
                    texture_load("!@title.png")};
    for (unsigned t : {hud_textures.tach, hud_textures.shifter, hud_textures.pitboard, hud_textures.title})
      ASSERT_NE(t, 0u);
    menu_key_codes[MENU_KEY_ENTER] = 0x1300;
    menu_state = MenuState();
  }
  void TearDown() override {
    race_free_all();
    track_list = {};
    track_choice.options = nullptr;
    track_choice.option_count = 0;
    menu_state = MenuState();
    menu_key_codes[MENU_KEY_ENTER] = 0;
    hud_textures = saved_textures;
    font_main = saved_font;
    main_loop.window = nullptr;
    main_loop.app_time = 0;
    app_state.editor_enabled = 0;
    SceneGl::TearDown();
  }
  std::string name(const std::string& what) const {
    return "ui_" + what + "_" + std::to_string(width) + "x" + std::to_string(height) + ".png";
  }
  // The race from the watched rider's bike with the HUD and the overlay,
  // then the menus.
  void frame() {
    projection_setup(float(width), float(height), float(fov_slider.value));
    if (race_state.riders[app_state.watched_slot]) {
      bike_camera_view(rider_torso_body(race_state.riders[app_state.watched_slot]), app_state.watched_slot, view_settings_current());
      hud_race_overlay(app_state.watched_slot);
    } else {
      splash_draw("");
    }
    hud_overlay(app_state.watched_slot);
    menu_draw();
    glFinish();
  }
  // A frame drawn once put back as the background of the next, so that the
  // screens are drawn over one race frame.
  void background(const std::vector<uint8_t>& px) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRasterPos2f(-1, -1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(width, height, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    projection_setup(float(width), float(height), float(fov_slider.value));
  }
  // A pixel counted from the top-left corner.
  static Pixel at(const std::vector<uint8_t>& px, int w, int h, int x, int y) {
    const uint8_t* p = &px[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 3];
    return {p[0], p[1], p[2]};
  }
  void race(int robots) {
    int lineup[RACE_SLOTS] = {};
    lineup[0] = LINEUP_HUMAN;
    for (int i = 1; i <= robots; i++) lineup[i] = LINEUP_ROBOT;
    ASSERT_EQ(race_restart(lineup, 0, 0, 0, 3, 0), 1);
    app_state.watched_slot = 0;
  }
};

// The screens at 1024 x 768 and in a window twice as wide as high.
struct UiScreens : UiFrames, ::testing::WithParamInterface<int> {
  UiScreens() : UiFrames(GetParam()) {}
};

// The topmost row of stamp-grey pixels in the bottom-right corner, from the
// window's bottom.
int stamp_height(const std::vector<uint8_t>& px, int w, int h) {
  int top = -1;
  for (int y = h - 1; y >= h - h / 8; y--)
    for (int x = w - w / 4; x < w; x++) {
      Pixel p = UiFrames::at(px, w, h, x, y);
      if (p.r > 170 && std::abs(p.r - p.g) < 12 && std::abs(p.g - p.b) < 12) top = h - y;
    }
  return top;
}

TEST_P(UiScreens, EveryScreenOverARace) {
  race(3);
  for (int i = 0; i < 64; i++) race_step();
  menu_state.id = MENU_NONE;
  frame();
  std::vector<uint8_t> race_frame = read_back();
  const struct {
    int id;
    const char* what;
  } screens[] = {{MENU_MAIN, "main"},           {MENU_NEW_RACE, "new_race"},   {MENU_CHOOSER, "chooser"},
                 {MENU_PLAYBACK, "playback"},   {MENU_TIME_TRIAL, "time_trial"}, {MENU_BIKE_SETUP, "bike_setup"},
                 {MENU_SUSPENSION, "suspension"}, {MENU_STABILITY, "stability"}, {MENU_CONTROLS, "controls"},
                 {MENU_GRAPHICS, "graphics"},   {MENU_ADVANCED_GRAPHICS, "advanced_graphics"},
                 {MENU_MULTIPLAYER, "multiplayer"}, {MENU_EXIT, "exit"}};
  for (const auto& s : screens) {
    if (s.id == MENU_CHOOSER) {
      menu_state = {MENU_NEW_RACE, 2, 0};
      menu_key(0x1300);
    } else {
      menu_state = {s.id, 0, 0};
    }
    main_loop.app_time = 20;  // past the main menu's notice
    background(race_frame);
    menu_draw();
    std::vector<uint8_t> px = save(name(s.what).c_str());
    // The build stamp: in the bottom-right corner, one line 1/32 of the height
    // (its glyphs a little less), where no row reaches.
    if (s.id == MENU_MAIN || s.id == MENU_EXIT || s.id == MENU_CONTROLS) {
      int stamp = stamp_height(px, width, height);
      EXPECT_GT(stamp, height / 64) << s.what;
      EXPECT_LE(stamp, height / 32 + 2) << s.what;
    }
    // The focused row (row 0) in the focused colours: a light box with black text.
    const ScreenRect* focused = menu_screen_rects(menu_screen_current()) ? menu_screen_rects(menu_screen_current())[0] : nullptr;
    if (!focused) continue;
    int y = (focused->y0 + focused->y1) / 2;
    int light = 0, dark = 0;
    for (int x = focused->x0 + 2; x < focused->x1 - 2; x++) {
      Pixel p = at(px, width, height, x, y);
      light += p.r > 200 && p.g > 200 && p.b > 200;
      dark += p.r < 40 && p.g < 40 && p.b < 40;
    }
    EXPECT_GT(light, (focused->x1 - focused->x0) / 4) << s.what;
    EXPECT_GT(dark, 3) << s.what << ": the caption in black";
  }
}

TEST_F(UiFrames, TheHudMidRaceWithRobots) {
  race(5);
  race_state.tick = race_state.drop_tick - 64;
  for (int i = 0; i < 128 * 3; i++) race_step();
  Rider* r = race_state.riders[0];
  r->engine_speed = 12000 * 2 * 3.14159265f / 60;
  lean_indicator_choice.selected = 1;
  draw_fps = draw_time = 1;
  frame();
  std::vector<uint8_t> px = save(name("hud").c_str());
  draw_fps = draw_time = 0;
  // The needle's red inside the dial at the bottom right.
  float s = 0.23340251273656992f * float(height) / 2;  // dial radius in pixels
  int cx = int(float(width) - s), cy = int(float(height) - s);
  int red = 0;
  for (int y = cy - int(s); y < cy + int(s); y++)
    for (int x = cx - int(s); x < cx + int(s); x++) {
      Pixel p = at(px, width, height, x, y);
      red += p.r > 150 && p.g < 50 && p.b < 50;
    }
  EXPECT_GT(red, 30) << "the needle";
  // At 12000 rpm the needle points right of straight up: red to the upper right of the centre.
  int upper_right = 0;
  for (int y = cy - int(0.7f * s); y < cy - int(0.2f * s); y++)
    for (int x = cx + int(0.1f * s); x < cx + int(0.6f * s); x++) {
      Pixel p = at(px, width, height, x, y);
      upper_right += p.r > 150 && p.g < 50 && p.b < 50;
    }
  EXPECT_GT(upper_right, 10);
}

TEST_F(UiFrames, TheResultsTableAfterAShortRobotRace) {
  int lineup[RACE_SLOTS] = {};
  for (int i = 0; i < 3; i++) lineup[i] = LINEUP_ROBOT;
  ASSERT_EQ(race_restart(lineup, 0, 0, 0, 1, 2), 1);
  app_state.watched_slot = 1;
  int ticks = 0;
  auto leader_done = [] {
    return race_state.class_count > 0 && race_state.riders[race_state.class_table[0].slot] &&
           rider_finished(race_state.riders[race_state.class_table[0].slot]);
  };
  while (!leader_done() && ticks < 128 * 150) {
    race_step();
    ticks++;
  }
  ASSERT_TRUE(leader_done()) << "no robot finished a lap in " << ticks / 128 << " s";
  for (int i = 0; i < 128 * 20 && !race_state.results_final; i++) race_step();
  frame();
  save(name("results").c_str());
}

TEST_P(UiScreens, TheTitleAndTheExitScreenWithAnEditedTrack) {
  app_state.watched_slot = 0;
  frame();
  std::vector<uint8_t> px = save(name("title").c_str());
  int stamp = stamp_height(px, width, height);
  EXPECT_GT(stamp, height / 64);
  EXPECT_LE(stamp, height / 32 + 2);
  app_state.editor_enabled = 1;
  terrain_ground.modified = 3;
  main_loop.app_time = 0.3;
  menu_state = {MENU_EXIT, 0, 0};
  frame();
  px = save(name("exit_edited").c_str());
  terrain_ground.modified = 0;
  // The warning's red on the exit screen.
  int red = 0;
  for (int y = height / 3; y < height * 2 / 3; y++)
    for (int x = 0; x < width; x++) {
      Pixel p = at(px, width, height, x, y);
      red += p.r > 150 && p.g < 60 && p.b < 60;
    }
  EXPECT_GT(red, 50);
}

INSTANTIATE_TEST_SUITE_P(Windows, UiScreens, ::testing::Values(768, 512));

}  // namespace
