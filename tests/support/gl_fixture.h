// A window with a current GL context for the asset tests that upload and
// draw, opened without the message thread so that the test's thread owns
// the context, with the capabilities probed and the asset caches empty.
#pragma once

#include <gtest/gtest.h>
#include <GL/gl.h>
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/textures.h"
#include "gfx/gl_caps.h"
#include "platform/log.h"
#include "platform/window.h"
#include "support/testing.h"

struct GlAssetsTest : ::testing::Test {
  TempFolder folder;
  std::string log_path = folder.file("log.txt");
  EnvGuard logfile{"ZENT_LOGFILE", log_path.c_str()};
  EnvGuard options{"ZENT_OPTIONS", "[threaded:off]"};
  EnvGuard audio{"SDL_AUDIODRIVER", "dummy"};
  ZentWindow* window = nullptr;
  ZentFrame* frame = nullptr;
  int width = 320, height = 240;

  void SetUp() override {
    zent_log_reset_for_test();
    zent_options_reset_for_test();
    zent_window_reset_for_test();
    textures_reset_for_test();
    // Xvfb starts over whenever its last client leaves, and refuses
    // connections while it does: try again for a while.
    for (int attempt = 0; attempt < 20 && !window; attempt++) {
      if (attempt) SDL_Delay(100);
      window = zent_gl_window_open("Velmora", width, height, 24, 8, 24, 0, 0);
    }
    ASSERT_NE(window, nullptr) << file_read_all(log_path);
    frame = zent_frame_begin(window);
    ASSERT_NE(frame, nullptr);
    gl_caps_probe();
  }
  void TearDown() override {
    textures_reset_for_test();
    if (frame) zent_frame_end(window);
    zent_gl_window_close(window);
    zent_log_reset_for_test();
    zent_options_reset_for_test();
    zent_window_reset_for_test();
  }

  // One level of the bound 2D texture as RGBA bytes, with its size.
  static std::vector<uint8_t> level_pixels(unsigned id, int level, int* w = nullptr, int* h = nullptr) {
    glBindTexture(GL_TEXTURE_2D, id);
    GLint lw = 0, lh = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &lw);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &lh);
    std::vector<uint8_t> px(size_t(lw) * size_t(lh) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!px.empty()) glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    if (w) *w = lw;
    if (h) *h = lh;
    return px;
  }
  static GLint texture_parameter(unsigned id, GLenum which) {
    glBindTexture(GL_TEXTURE_2D, id);
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, which, &v);
    glBindTexture(GL_TEXTURE_2D, 0);
    return v;
  }
  // The back buffer as bottom-up RGB rows (what screenshots write).
  std::vector<uint8_t> read_back() const {
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
};
