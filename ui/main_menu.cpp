// The main menu, the entry to every other screen, with the notice that fades
// out during the first ten seconds of the run; and the exit screen, which
// ends the game on the next key press (Escape, handled by the frame loop,
// keeps playing).
#include <cmath>

#include "core/app_state.h"
#include "core/main_loop.h"
#include "render/projection.h"
#include "terrain/terrain.h"
#include "ui/fonts.h"
#include "ui/gui.h"
#include "ui/main_menu.h"
#include "ui/menu_screens.h"
#include "ui/menu_state.h"

namespace {

// The terrain's modified flag: bit 1, changed since the last save.
constexpr unsigned TERRAIN_MODIFIED_UNSAVED = 2;

MenuButton buttons[] = {
    {"New Race", RECT_NOT_DRAWN},     {"Playback Race", RECT_NOT_DRAWN},      {"Points Series", RECT_NOT_DRAWN},
    {"Time Trial", RECT_NOT_DRAWN},   {"Multiplayer", RECT_NOT_DRAWN},        {"Bike Setup", RECT_NOT_DRAWN},
    {"Graphics/Sound Setup", RECT_NOT_DRAWN}, {"Customize Controls", RECT_NOT_DRAWN}, {"Quit", RECT_NOT_DRAWN},
};

// Quit: the exit screen, and the rest of this frame's keys go nowhere, so
// that a second key in the same frame cannot end the game.
void quit_open() {
  menu_open(MENU_EXIT);
  menu_state.changed = 1;
}

constexpr MenuRow link(int i, int target) {
  return menu_link_row(&buttons[i], target);
}

const MenuRow ROWS[] = {
    link(0, MENU_NEW_RACE), link(1, MENU_PLAYBACK),  link(2, MENU_SERIES),
    link(3, MENU_TIME_TRIAL), link(4, MENU_MULTIPLAYER), link(5, MENU_BIKE_SETUP),
    link(6, MENU_GRAPHICS), link(7, MENU_CONTROLS),
    menu_button_row(&buttons[8], quit_open),
};

void main_menu_draw() {
  menu_frame();
  GuiPen pen;
  GuiScale scale;
  gui_begin_menu(32, 0, -4.5f, &pen, &scale);
  for (int i = 0; i < MAIN_MENU_ROWS; i++) {
    if (i) gui_move(&pen, 0, -MENU_ROW_PITCH);
    menu_row_draw(&ROWS[i], i, pen, scale, MENU_BUTTON_WIDTH, 0);
  }
  gui_end();
  float a = main_menu_notice_alpha(main_loop.app_time);
  if (a <= 0) return;  // gone for good: drawn at alpha 0 it would show nothing
  gui_begin_lines(40);
  gui_move(&pen, 0, -37);
  float right = 40 * view_half_width / view_half_height;
  text_draw_centred_shadowed(1, 1, 1, a, 0, right, MAIN_MENU_NOTICE[0]);
  gui_move(&pen, 0, -1);
  text_draw_centred_shadowed(1, 1, 1, a, 0, right, MAIN_MENU_NOTICE[1]);
  gui_end();
}

void main_menu_key(ZentEventCode code) { menu_rows_key(&main_menu_screen, code); }

void exit_screen_draw() {
  menu_frame();
  GuiPen pen;
  GuiScale scale;
  gui_begin_menu(25, 16.666666f, -10, &pen, &scale);
  text_draw_centred_shadowed(1, 1, 1, 1, -12.5f, 12.5f, "Velmora");
  gui_move(&pen, 0, -1);
  text_draw_centred_shadowed(1, 1, 1, 1, -12.5f, 12.5f, "Press any key to exit or ESC to keep playing");
  if (exit_warning_shown(app_state.editor_enabled, terrain_ground.modified, main_loop.app_time)) {
    gui_move(&pen, 0, -1.5f);
    text_draw_centred_shadowed(1, 0, 0, 1, -12.5f, 12.5f, EXIT_MODIFIED_WARNING);
  }
  gui_end();
}

void exit_screen_key(ZentEventCode) { app_state.quit_requested = 1; }

}  // namespace

const char* const MAIN_MENU_NOTICE[2] = {"Although this software depicts real objects and places, it is not",
                                         "endorsed by or affiliated with any of the subjects depicted."};
const char* const EXIT_MODIFIED_WARNING = "Track has been modified since last save!  Think about it!!!";

MenuScreen main_menu_screen = {main_menu_draw, main_menu_key, ROWS, MAIN_MENU_ROWS, {}, 0};
MenuScreen exit_screen = {exit_screen_draw, exit_screen_key, nullptr, 0, {}, 0};

float main_menu_notice_alpha(double app_time) {
  double a = 10 - app_time;
  return float(a < 0 ? 0 : a > 1 ? 1 : a);
}

int exit_warning_shown(int editor_enabled, unsigned modified, double app_time) {
  double t = 2 * app_time;
  return editor_enabled && (modified & TERRAIN_MODIFIED_UNSAVED) && t - std::floor(t) > 0.5;
}
