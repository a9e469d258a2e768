// Which menu screen is up, the focused row and the guard against keys that
// arrive in the frame in which the screen changed. The frame loop, the key
// handlers of the screens and the exit screen write these; menu_key reads
// them.
#pragma once

// MenuId values: the screen shown; MENU_NONE when no menu is up.
enum MenuId {
  MENU_NONE = -1,
  MENU_MAIN = 0,
  MENU_NEW_RACE = 1,
  MENU_CHOOSER = 2,
  MENU_PLAYBACK = 3,
  MENU_SERIES = 4,
  MENU_STANDINGS = 5,
  MENU_TIME_TRIAL = 6,
  MENU_BIKE_SETUP = 7,
  MENU_SUSPENSION = 8,
  MENU_STABILITY = 9,
  MENU_CONTROLS = 10,
  MENU_GRAPHICS = 11,
  MENU_ADVANCED_GRAPHICS = 12,
  MENU_MULTIPLAYER = 13,
  MENU_CONSOLE = 16,
  MENU_EXIT = 18,
};

struct MenuState {
  int id = MENU_NONE;  // MenuId
  int focus_row = 0;   // the focused row of the current screen; 0 on every opening
  int changed = 0;     // set when the screen changed this frame: menu_key ignores keys
};

inline MenuState menu_state;
