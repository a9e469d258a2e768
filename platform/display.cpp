/*
 * Builds the list of screen modes, picks a mode from it, and moves a window between windowed and
 * fullscreen through SDL. A request to zent_set_video_mode travels as a posted message with the
 * size packed into one number; zent_display_message unpacks it and runs the switch.
 * zent_display_activation then suspends or resumes fullscreen as the window loses or gains
 * activity. Both keep the window marked busy during a switch. window->fullscreen holds the wanted
 * state, which stays 1 while SDL has the window minimized and out of fullscreen.
 */
#include "platform/display.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/log.h"
#include "platform/window.h"

namespace {

ZentDisplayMode* display_modes;  // built once, kept for the run
// Kept apart from the pointer because null is also a finished result: after a build that failed,
// later calls return null without trying again.
bool display_modes_built;

bool depth_accepted(int bits) { return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32; }

void mode_info_from_sdl(const SDL_DisplayMode& sdl, ZentDisplayModeInfo* mode) {
  mode->width = sdl.w;
  mode->height = sdl.h;
  // This counts the bits the format uses, not its storage: RGB888, held in four bytes per pixel,
  // gives 24 rather than 32.
  mode->bits_per_pixel = static_cast<int>(SDL_BITSPERPIXEL(sdl.format));
  mode->refresh_rate = sdl.refresh_rate;
}

int sdl_mode_get(void*, int index, ZentDisplayModeInfo* mode) {
  SDL_DisplayMode sdl;
  if (SDL_GetDisplayMode(0, index, &sdl) != 0) return 0;
  mode_info_from_sdl(sdl, mode);
  return 1;
}

int sdl_desktop_get(void*, ZentDisplayModeInfo* mode) {
  SDL_DisplayMode sdl;
  if (SDL_GetDesktopDisplayMode(0, &sdl) != 0) return 0;
  mode_info_from_sdl(sdl, mode);
  return 1;
}

const ZentDisplaySource SDL_DISPLAY_SOURCE = {sdl_mode_get, sdl_desktop_get, nullptr};

// The desktop's size while SDL video is up (640 x 480 when unreadable). The
// window thread reads it this way: starting and stopping SDL video there
// would change SDL's start counts, which are not guarded against the main
// thread starting its own parts of SDL (joysticks, audio) at the same time.
int desktop_size_read(int* width, int* height) {
  ZentDisplayModeInfo info;
  if (!sdl_desktop_get(nullptr, &info)) {
    *width = 640;
    *height = 480;
    return 0;
  }
  *width = info.width;
  *height = info.height;
  return 1;
}

// Changes the display mode the window takes while fullscreen. SDL changes
// the screen itself only while the window is fullscreen.
int display_mode_set(ZentWindow* window, int width, int height) {
  // Format and refresh rate stay zero, so the request names only a size and leaves the rest to
  // SDL.
  SDL_DisplayMode mode = {};
  mode.w = width;
  mode.h = height;
  return SDL_SetWindowDisplayMode(window->native, &mode) == 0 ? 1 : 0;
}

int registry_mode_set(ZentWindow* window) {
  // Passes on the complete desktop mode, with format and refresh rate, of the display the window
  // is on. When SDL cannot tell the display it answers a negative index, and display 0 stands in.
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(window->native);
  if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) != 0) return 0;
  return SDL_SetWindowDisplayMode(window->native, &mode) == 0 ? 1 : 0;
}

// Leaving fullscreen gives the screen back its desktop mode.
void registry_mode_restore(ZentWindow* window) { SDL_SetWindowFullscreen(window->native, 0); }

void switch_to_window(ZentWindow* window, int width, int height) {
  zent_window_set_busy(window, 1);
  // Cleared before any SDL call, so that activation changes caused by the switch find no
  // fullscreen window and zent_display_activation returns at once.
  window->fullscreen = 0;
  SDL_HideWindow(window->native);
  registry_mode_restore(window);
  // The size is set only after fullscreen has been left, so it applies to the plain window. If
  // either side is 0, the window takes the full bounds of its display instead.
  if (width && height) {
    SDL_SetWindowSize(window->native, width, height);
  } else {
    SDL_Rect bounds;
    int display = SDL_GetWindowDisplayIndex(window->native);
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0)
      SDL_SetWindowSize(window->native, bounds.w, bounds.h);
  }
  SDL_SetWindowPosition(window->native, 0, 0);
  SDL_SetWindowAlwaysOnTop(window->native, SDL_FALSE);
  SDL_ShowWindow(window->native);
  zent_window_set_busy(window, 0);
}

}  // namespace

// Reads the source twice: once to count the modes and size the array, once to fill it. The filling
// pass is also bounded by that count, so a source that grows in between cannot write past the end.
ZentDisplayMode* zent_display_modes_build(const ZentDisplaySource* source) {
  int count = 0;
  ZentDisplayModeInfo info;
  while (source->mode_get(source->context, count, &info)) count++;
  // The two extra entries are for the desktop mode and the terminator: 3 reported modes give room
  // for 5 entries, enough even if nothing is filtered out as a duplicate.
  ZentDisplayMode* modes = static_cast<ZentDisplayMode*>(calloc(static_cast<size_t>(count) + 2, sizeof *modes));
  if (!modes) return nullptr;
  int used = 0;
  if (source->desktop_get(source->context, &info)) {
    if (depth_accepted(info.bits_per_pixel)) {
      modes[used++] = {info.width, info.height, info.bits_per_pixel};
      zent_log("Registry mode is %dx%dx%d@%dhz\n", info.width, info.height, info.bits_per_pixel, info.refresh_rate);
    } else {
      zent_log("Registry mode is %dx%dx%d@%dhz (ignored)\n", info.width, info.height, info.bits_per_pixel,
               info.refresh_rate);
    }
  }
  for (int index = 0; index < count && source->mode_get(source->context, index, &info); index++) {
    if (!depth_accepted(info.bits_per_pixel)) {
      zent_log("Found mode %dx%dx%d@%dhz (ignored)\n", info.width, info.height, info.bits_per_pixel,
               info.refresh_rate);
      continue;
    }
    // The refresh rate is not compared, so 1920x1080x24 at 60 Hz and at 144 Hz become one entry.
    // The desktop mode, already stored, is skipped here in the same way.
    bool known = false;
    for (int i = 0; i < used && !known; i++)
      known = modes[i].width == info.width && modes[i].height == info.height &&
              modes[i].bits_per_pixel == info.bits_per_pixel;
    if (known) continue;
    modes[used++] = {info.width, info.height, info.bits_per_pixel};
    zent_log("Found mode %dx%dx%d@%dhz\n", info.width, info.height, info.bits_per_pixel, info.refresh_rate);
  }
  modes[used] = {0, 0, 0};
  return modes;
}

const ZentDisplayMode* zent_display_modes() {
  if (!display_modes_built) {
    display_modes_built = true;
    int started = zent_video_start();
    display_modes = zent_display_modes_build(&SDL_DISPLAY_SOURCE);
    if (started) zent_video_stop();
  }
  return display_modes;
}

namespace {

// The 640 x 480 default, then what the reader finds with the video started.
int display_size_read(int (*read)(int*, int*), int* width, int* height) {
  *width = 640;
  *height = 480;
  // The defaults are already written at this point, so the caller has a usable size even when
  // video does not start. Only a successful start is paired with a stop.
  if (!zent_video_start()) return 0;
  int known = read(width, height);
  zent_video_stop();
  return known;
}

// The box around every display's bounds; 0 with no display read.
int displays_span_read(int* width, int* height) {
  int known = 0;
  SDL_Rect span = {0, 0, 0, 0};
  // A negative display count, SDL's error answer, skips the loop and leaves the result 0. Displays
  // of 1920x1080 at (0,0) and 1280x1024 at (1920,0) give a span of 3200x1080.
  for (int i = 0, count = SDL_GetNumVideoDisplays(); i < count; i++) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    if (known)
      SDL_UnionRect(&span, &bounds, &span);
    else
      span = bounds;
    known = 1;
  }
  if (known) {
    *width = span.w;
    *height = span.h;
  }
  return known;
}

}  // namespace

int zent_desktop_size(int* width, int* height) { return display_size_read(desktop_size_read, width, height); }

int zent_displays_span(int* width, int* height) { return display_size_read(displays_span_read, width, height); }

void zent_display_mode_choose(const ZentDisplayMode* modes, int width, int height, int desktop_width,
                              int desktop_height, int* chosen_width, int* chosen_height) {
  *chosen_width = desktop_width;
  *chosen_height = desktop_height;
  // The outputs already hold the desktop size, so returning here, or finding no mode large enough
  // below, leaves that as the answer.
  if (width == 0 || height == 0 || !modes) return;
  long best_excess = -1;
  for (const ZentDisplayMode* mode = modes; mode->width; mode++) {
    if (mode->width < width || mode->height < height) continue;
    // Excess is the sum of the spare width and spare height. For a wish of 800x600, 1024x768
    // scores 224 + 168 = 392 and 1280x720 scores 480 + 120 = 600, so 1024x768 wins.
    long excess = static_cast<long>(mode->width) + mode->height - width - height;
    if (best_excess < 0 || excess < best_excess) {
      best_excess = excess;
      *chosen_width = mode->width;
      *chosen_height = mode->height;
    }
  }
}

int zent_set_video_mode(ZentWindow* window, int width, int height, int flags) {
  // Width goes in the upper 16 bits and height in the lower 16, the layout zent_display_message
  // takes apart: 800x600 becomes 800 * 65536 + 600 = 52429400.
  long parameter = static_cast<long>(width & 0xffff) * 65536 + (height & 0xffff);
  zent_window_post(window, (flags & ZENT_WINDOW_FULLSCREEN) ? ZENT_MESSAGE_FULLSCREEN : ZENT_MESSAGE_WINDOWED,
                   parameter);
  return 1;
}

int zent_fullscreen_mode_set(ZentWindow* window, int width, int height) {
  int desktop_width, desktop_height;
  int desktop_known = desktop_size_read(&desktop_width, &desktop_height);
  int chosen_width, chosen_height;
  zent_display_mode_choose(zent_display_modes(), width, height, desktop_width, desktop_height, &chosen_width,
                           &chosen_height);
  window->fullscreen_width = chosen_width;
  window->fullscreen_height = chosen_height;
  // The 640x480 fallback must not pass for the real desktop mode, hence the check of
  // desktop_known. When the size does match, the desktop's own mode is set, which keeps its
  // refresh rate.
  if (width == 0 || height == 0 || (desktop_known && chosen_width == desktop_width && chosen_height == desktop_height))
    return registry_mode_set(window);
  return display_mode_set(window, chosen_width, chosen_height);
}

int zent_window_go_fullscreen(ZentWindow* window, int width, int height) {
  // Stays 0 until the switch is complete, so that activation changes arriving meanwhile are
  // ignored by zent_display_activation. The size must be chosen before the calls below, which read
  // it back from the window.
  window->fullscreen = 0;
  zent_fullscreen_mode_set(window, width, height);
  SDL_SetWindowPosition(window->native, 0, 0);
  SDL_SetWindowSize(window->native, window->fullscreen_width, window->fullscreen_height);
  SDL_SetWindowFullscreen(window->native, SDL_WINDOW_FULLSCREEN);
  SDL_ShowWindow(window->native);
  window->fullscreen = 1;
  return 1;
}

void zent_display_message(ZentWindow* window, int message, long parameter) {
  int width = static_cast<int>((parameter >> 16) & 0xffff);
  int height = static_cast<int>(parameter & 0xffff);
  if (message == ZENT_MESSAGE_FULLSCREEN) {
    zent_window_set_busy(window, 1);
    zent_window_go_fullscreen(window, width, height);
    window->fullscreen = 1;
    zent_window_set_busy(window, 0);
  } else if (message == ZENT_MESSAGE_WINDOWED) {
    switch_to_window(window, width, height);
  }
}

// A fullscreen window gives the desktop back its mode while another program
// is active, and takes its own mode again when activated.
void zent_display_activation(ZentWindow* window, int active) {
  // A plain window has no display mode to give back or retake.
  if (!window->fullscreen) return;
  bool sdl_fullscreen = (SDL_GetWindowFlags(window->native) & SDL_WINDOW_FULLSCREEN) != 0;
  // Compares an int with a bool, so active has to be exactly 0 or 1.
  if (active == sdl_fullscreen) return;  // switching makes activation events of its own
  zent_window_set_busy(window, 1);
  if (active) {
    // The stored size serves as the wish: if it is in the mode list it matches with an excess of 0
    // and is chosen again.
    zent_window_go_fullscreen(window, window->fullscreen_width, window->fullscreen_height);
  } else {
    // window->fullscreen is left at 1 here; the next activation relies on it to know that
    // fullscreen has to be resumed.
    registry_mode_restore(window);
    SDL_MinimizeWindow(window->native);
  }
  zent_window_set_busy(window, 0);
}
