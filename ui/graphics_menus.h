// The Graphics/Sound Setup and Advanced Graphics Setup screens: what they
// work out beside their rows.
#pragma once

struct ZentWindow;

enum { GRAPHICS_ROW_COUNT = 17, ADVANCED_GRAPHICS_ROW_COUNT = 13 };

// The preset whose column every one of the twelve settings equals (sliders
// against the value as single precision stores it, choices by index), the
// last one when several match; -1 for none.
int graphics_preset_matching();
// "Current Settings: " and the preset's name, or "Custom".
const char* graphics_preset_name();
// Switch To Selected Mode Now: "Windowed" at the xres x yres settings, any
// other entry fullscreen at its size (0 x 0, the desktop, for "Default
// Fullscreen"); the window mode the frame loop notes follows.
void graphics_video_mode_switch();
// What the platform's mode change is called through (tests record it).
extern int (*graphics_video_mode_set)(ZentWindow* window, int width, int height, int flags);
// "Terrain Rendering Method" is not available only as "Hardware/Direct" on
// a driver without framebuffer objects; "Use Shader Programs" is not on a
// driver without fragment shaders and four texture units, whatever the choice.
int graphics_method_available();
int graphics_shaders_available();
