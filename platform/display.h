// Display modes for the game's video-mode setting, and the switches between a
// window and fullscreen. Switches asked for by the game are carried out on the
// window thread through the private messages, so they never cross a frame.
#pragma once

struct ZentWindow;

struct ZentDisplayMode {
  int width;
  int height;
  int bits_per_pixel;
};

// One mode as the system reports it.
struct ZentDisplayModeInfo {
  int width;
  int height;
  int bits_per_pixel;
  int refresh_rate;
};

// Where modes come from: SDL's display-mode calls in the game, a made-up
// list in tests. Each answers 1 when the mode could be read.
struct ZentDisplaySource {
  int (*mode_get)(void* context, int index, ZentDisplayModeInfo* mode);
  int (*desktop_get)(void* context, ZentDisplayModeInfo* mode);
  void* context;
};

// The modes of the screen, ended by {0, 0, 0}: the desktop's mode first when
// its depth is accepted, then every other mode of 8, 15, 16, 24 or 32 bits
// once. Built on the first call and kept for the run; null without memory.
const ZentDisplayMode* zent_display_modes();
// The same list from any source; the caller frees it.
ZentDisplayMode* zent_display_modes_build(const ZentDisplaySource* source);

// 1 with the desktop's mode size, or 0 with 640 x 480 when it cannot be read.
int zent_desktop_size(int* width, int* height);
// The largest window the screens can show: 1 with the size of the smallest
// rectangle holding every display, or 0 with 640 x 480 when none can be
// read. Not for the window thread (it starts and stops SDL video).
int zent_displays_span(int* width, int* height);

// The fullscreen size for a wish of width x height: the listed mode at least
// that large with the least excess (the earlier on a tie), else the desktop
// size. A wish of 0 in either direction gives the desktop size.
void zent_display_mode_choose(const ZentDisplayMode* modes, int width, int height, int desktop_width,
                              int desktop_height, int* chosen_width, int* chosen_height);

// Fullscreen (flags has 0x200) at the mode chosen for width x height, or a
// window with that client size; carried out by the window thread. Returns 1.
int zent_set_video_mode(ZentWindow* window, int width, int height, int flags);

// Chooses the fullscreen mode for the size, stores it as the window's
// fullscreen size and sets it; 1 when the display mode was set.
int zent_fullscreen_mode_set(ZentWindow* window, int width, int height);
int zent_window_go_fullscreen(ZentWindow* window, int width, int height);

// The window thread's side of the switches and of activation changes.
void zent_display_message(ZentWindow* window, int message, long parameter);
void zent_display_activation(ZentWindow* window, int active);
