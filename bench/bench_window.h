// What the benchmarks that read the game's data and draw share: the build's
// data folders as the search folders, and one window at 1024 x 768 with its
// capabilities probed, opened once (null without a display).
#pragma once

#include <cstdlib>
#include <string>

#include "files/index.h"
#include "files/paths.h"
#include "gfx/gl_caps.h"
#include "platform/clock.h"
#include "platform/window.h"

inline void data_folders() {
  static std::string home = std::string(VELMORA_BUILD_DIR) + "/bench-home";
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setenv("VL_HOME", VELMORA_BUILD_DIR, 1);
  search_folders_reset_for_test();
  file_index_reset_for_test();
}

inline ZentWindow* bench_window() {
  static ZentWindow* window = nullptr;
  static bool tried = false;
  if (tried) return window;
  tried = true;
  setenv("ZENT_OPTIONS", "[threaded:off]", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // A display server just started may refuse the first connections.
  for (int attempt = 0; attempt < 20 && !window; attempt++) {
    if (attempt) zent_sleep(0, 100000);
    window = zent_gl_window_open("Velmora", 1024, 768, 24, 8, 24, 0, 0);
  }
  // The first frame begins once the window shows, as at start-up.
  ZentFrame* frame = nullptr;
  for (int attempt = 0; window && !frame && attempt < 160; attempt++) {
    frame = zent_frame_begin(window);
    if (!frame) zent_sleep(0, 62500);
  }
  if (!frame) return window = nullptr;
  gl_caps_probe();
  return window;
}
