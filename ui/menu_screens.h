// The screen records behind menu_screens, one per MenuId that has a screen.
#pragma once

#include "ui/menus.h"

// The number after each record is its MenuId, which is also its index in menu_screens, so a new
// screen must be entered there at that place.
extern MenuScreen main_menu_screen;      // 0
extern MenuScreen new_race_screen;       // 1
extern MenuScreen chooser_screen;        // 2
extern MenuScreen playback_screen;       // 3
extern MenuScreen series_list_screen;    // 4 (ui/series_menu.cpp)
extern MenuScreen series_standings_screen;  // 5 (ui/series_menu.cpp)
extern MenuScreen time_trial_screen;     // 6
extern MenuScreen bike_setup_screen;     // 7
extern MenuScreen suspension_screen;     // 8
extern MenuScreen stability_screen;      // 9
extern MenuScreen controls_screen;       // 10
extern MenuScreen graphics_screen;       // 11
extern MenuScreen advanced_graphics_screen;  // 12
extern MenuScreen multiplayer_screen;    // 13
// Ids 14, 15 and 17 have no record; their entries in menu_screens are null.
extern MenuScreen console_screen;        // 16 (ui/console.cpp)
extern MenuScreen exit_screen;           // 18
