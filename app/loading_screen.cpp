/*
 * Draws one complete frame outside the frame loop: begun, projected by its own size and the
 * field-of-view slider, given the text, and ended at once.
 */
#include "app/loading_screen.h"

#include "app/loop_hooks.h"
#include "core/main_loop.h"
#include "platform/window.h"
#include "ui/settings.h"

void loading_screen(const char* text) {
  if (!main_loop.window) return;
  ZentFrame* frame = zent_frame_begin(main_loop.window);
  if (!frame) return;
  if (loop_hooks.projection_setup) loop_hooks.projection_setup((float)frame->width, (float)frame->height, (float)fov_slider.value);
  if (loop_hooks.splash_draw) loop_hooks.splash_draw(text);
  zent_frame_end(main_loop.window);
}
