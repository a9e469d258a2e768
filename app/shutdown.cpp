/*
 * Releases what start-up and the frame loop hold, in one fixed order, then writes the settings and
 * closes the log. Handles and hooks are tested before use, because the shut-down also follows a
 * start whose first frame never came, and the handles closed here are set to null afterwards.
 */
#include <GL/gl.h>

#include "app/loop_hooks.h"
#include "app/online.h"
#include "app/startup.h"
#include "app/substep.h"
#include "core/app_state.h"
#include "core/main_loop.h"
#include "core/race_state.h"
#include "files/stream.h"
#include "physics/build.h"
#include "physics/world.h"
#include "platform/audio.h"
#include "platform/devices.h"
#include "platform/log.h"
#include "platform/window.h"
#include "ui/bindings.h"
#include "ui/settings.h"

namespace {

// An axis taken over by a binding has left the learning array, so the loop and learning_release
// don't close the same handle twice.
void axes_close() {
  MainLoop& loop = main_loop;
  if (loop.cursor_x_axis) loop_platform.axis_close(loop.cursor_x_axis);
  if (loop.cursor_y_axis) loop_platform.axis_close(loop.cursor_y_axis);
  loop.cursor_x_axis = loop.cursor_y_axis = nullptr;
  for (KeyBinding& binding : key_bindings) {
    if (binding.axis) loop_platform.axis_close(binding.axis);
    binding.axis = nullptr;
  }
  // A learning still under way watches axes of its own.
  learning_release();
}

}  // namespace

int app_shut_down() {
  MainLoop& loop = main_loop;
  if (socket_open() && loop_hooks.net_disconnect) loop_hooks.net_disconnect();
  if (loop_hooks.net_reset) loop_hooks.net_reset();
  if (loop_hooks.series_record_result) loop_hooks.series_record_result();
  if (loop_hooks.robot_lines_release) loop_hooks.robot_lines_release();
  physics_contacts_destroy();
  if (loop_hooks.race_free_all) loop_hooks.race_free_all();
  physics_world_close();
  if (loop_hooks.race_lists_free) loop_hooks.race_lists_free();
  if (loop_hooks.camera_keys_free) loop_hooks.camera_keys_free();
  axes_close();
  // The audio and the axes were opened on the window, so they are closed before it.
  if (loop.audio) zent_audio_close(loop.audio);
  loop.audio = nullptr;
  if (loop.audio_record) stream_close(loop.audio_record);
  loop.audio_record = nullptr;
  if (loop.window) zent_gl_window_close(loop.window);
  loop.window = nullptr;
  if (loop_hooks.sound_tables_free) loop_hooks.sound_tables_free();
  config_write();
  zent_log_close();
  if (loop_hooks.udp_cleanup) loop_hooks.udp_cleanup();
  loop_platform.sleep(1, 0);
  // 0 even when the physics world failed; app_run turns that into 1.
  return 0;
}
