// The main menu (MenuId 0) and the exit screen (MenuId 18): what they show
// that depends on the clock and the track.
#pragma once

enum { MAIN_MENU_ROWS = 9 };

// The two notice lines over the main menu.
extern const char* const MAIN_MENU_NOTICE[2];
// The exit screen's blinking line for an edited track not yet saved.
extern const char* const EXIT_MODIFIED_WARNING;

// The notice's alpha: 1 for the first nine seconds of the run, fading to 0
// during the tenth.
float main_menu_notice_alpha(double app_time);
// The warning shows only with the editor on and the terrain changed since
// its last save, a quarter second on and a quarter second off.
int exit_warning_shown(int editor_enabled, unsigned modified, double app_time);
