/*
 * Runs the game's outer loop, one frame_pass after another until a quit request or a failed frame
 * end. A pass first settles which view is allowed, then draws it with its overlays, updates the
 * engine sounds, advances the clock and runs the physics steps that fall due. Most drawing goes
 * through loop_hooks, where an unset hook is skipped, and the window and audio go through
 * loop_platform. The order inside the drawing decides what a recording and a screenshot contain.
 * State shared by the steps is in main_loop and app_state.
 */
#include "app/frame.h"

#include <GL/gl.h>

#include "app/frame_timing.h"
#include "app/loop_hooks.h"
#include "app/main_loop.h"
#include "app/online.h"
#include "app/substep.h"
#include "core/app_state.h"
#include "core/race_state.h"
#include "files/util.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "platform/audio.h"
#include "platform/window.h"
#include "race/track.h"
#include "render/projection.h"
#include "terrain/lod_error.h"
#include "terrain/terrain.h"
#include "ui/bindings.h"
#include "ui/gui.h"
#include "ui/menu_state.h"
#include "ui/settings.h"
#include "ui/widgets.h"

namespace {

int track_loaded() { return track.folder_name != nullptr; }

void view_draw() {
  MainLoop& loop = main_loop;
  int slot = app_state.watched_slot;
  switch (loop.view) {
    case VIEW_BIKE:
      if (loop_hooks.bike_camera_view && loop.watched_rider)
        loop_hooks.bike_camera_view(rider_torso_body(loop.watched_rider), slot);
      if (loop.show_hud && loop_hooks.hud_race_overlay) loop_hooks.hud_race_overlay(slot);
      break;
    case VIEW_CHASE:
      if (loop_hooks.chase_view) loop_hooks.chase_view(slot);
      if (loop.show_hud && loop_hooks.hud_race_overlay) loop_hooks.hud_race_overlay(slot);
      break;
    case VIEW_TRACKSIDE: {
      if (loop_hooks.tv_camera_view) loop_hooks.tv_camera_view();
      const char* name = loop_hooks.net_rider_name ? loop_hooks.net_rider_name(slot) : nullptr;
      int remote = slot >= 0 && slot < RACE_SLOTS && race_state.kinds[slot] == RIDER_REPLAYED;
      if (loop.show_hud && loop.tv_follow && remote && name && name[0]) fixed_line_draw(name, 28);
      break;
    }
    case VIEW_EDITOR:
      if (loop_hooks.editor_draw) loop_hooks.editor_draw();
      break;
    case VIEW_TITLE:
      if (loop_hooks.splash_draw) loop_hooks.splash_draw("");
      break;
  }
  if (loop.show_hud && loop_hooks.hud_overlay) loop_hooks.hud_overlay(slot);
}

void engine_sounds() {
  MainLoop& loop = main_loop;
  float g;
  // With a menu open, the local rider's race goes silent and a watched one drops to a quarter.
  // Pause and the editor silence everything.
  if (loop.paused || loop.view == VIEW_EDITOR)
    g = 0;
  else if (menu_state.id < 0)
    g = 1;
  else
    g = loop.watching_local ? 0.0f : 0.25f;
  g *= static_cast<float>(volume_slider.value) * 0.1f;
  // Both sliders count in tenths: volume 8 and competitor volume 5 give 0.8 for the watched rider
  // and 0.8 * 0.5 = 0.4 for the rest.
  float others = g * static_cast<float>(comp_volume_slider.value) * 0.1f;
  for (int slot = 0; slot < RACE_SLOTS; slot++) {
    Rider* rider = race_state.riders[slot];
    if (!rider || !loop_hooks.engine_stream_present || !loop_hooks.engine_stream_present(slot)) continue;
    float v = slot == app_state.watched_slot ? g : others;
    // A ghosted rider is still passed on for synthesis, at volume 0, rather than skipped.
    if (loop_hooks.rider_ghosted && loop_hooks.rider_ghosted(slot)) v = 0;
    if (loop_hooks.engine_sound_synth) loop_hooks.engine_sound_synth(rider, slot, v);
  }
  loop_platform.audio_update(loop.audio);
}

void pointer_update() {
  MainLoop& loop = main_loop;
  pointer_x = loop.cursor_x_axis ? loop_platform.axis_read(loop.cursor_x_axis) : 0;
  pointer_y = loop.cursor_y_axis ? loop_platform.axis_read(loop.cursor_y_axis) : 0;
  int moved = pointer_x != loop.previous_pointer_x || pointer_y != loop.previous_pointer_y;
  // Stored even with no menu open, so movement made before a menu opens does not count as a drag
  // in it.
  loop.previous_pointer_x = pointer_x;
  loop.previous_pointer_y = pointer_y;
  if (menu_state.id < 0) return;
  // A drag takes the place of hovering: the menu gets a key only when the pointer moved, and
  // nothing is hovered until the drag ends.
  if (loop.drag) {
    if (moved && loop_hooks.menu_key) loop_hooks.menu_key(16);
  } else if (!control_learning.binding && loop_hooks.menu_hover) {
    loop_hooks.menu_hover();
  }
}

// The leader's completed laps: 0 without timing gates or a classification.
int leader_lap() {
  if (race_state.class_count <= 0) return 0;
  const LapLayout& lap = track.lap_layout;
  int gates = race_state.class_table[0].gates_passed;
  if (lap.first_count <= 0 || gates < lap.first_count) return 0;
  if (lap.normal_count <= 0) return 1;  // no lap past the first
  // The first lap may have its own number of gates. With 5 in the first and 4 in each later one, 5
  // to 8 gates passed are one lap and 9 are two.
  return (gates - lap.first_count) / lap.normal_count + 1;
}

void warp_restart() {
  if (leader_lap() < race_state.laps_to_complete) return;
  int rotated[RACE_SLOTS];
  // Everyone moves up one slot and the last goes to the front: A B C D becomes D A B C. The second
  // array is needed because shifting in place would overwrite entries not yet moved.
  for (int i = 0; i < RACE_SLOTS; i++) rotated[(i + 1) % RACE_SLOTS] = app_state.lineup[i];
  for (int i = 0; i < RACE_SLOTS; i++) app_state.lineup[i] = rotated[i];
  if (loop_hooks.race_restart) {
    // The time limit is passed in physics ticks, 128 a second: 2 minutes are 15360.
    loop_hooks.race_restart(app_state.lineup, 0, record_choice.selected,
                            static_cast<int>(minutes_slider.value * 60 * 128), static_cast<int>(laps_slider.value),
                            skill_choice.selected);
  }
}

void hud_lines_expire() {
  if (main_loop.app_time > console_ring.hide_time && console_ring.shown > 0) {
    // At most one line goes per call, and the next waits until app_time has moved on by 5 more, so
    // a full console empties line by line.
    console_ring.shown--;
    console_ring.hide_time = main_loop.app_time + 5.0;
  }
}

}  // namespace

void fixed_line_draw(const char* text, int line) {
  const LoopHooks& h = loop_hooks;
  // All four hooks are checked before the first is called, so a begin is not left without its end.
  if (!h.gui_begin_lines || !h.gui_move || !h.text_draw_centred_shadowed || !h.gui_end) return;
  h.gui_begin_lines(30);
  GuiPen pen = {0, 0};
  h.gui_move(&pen, 0, static_cast<float>(-line));
  // The window's width in line units: 30 lines over its height.
  h.text_draw_centred_shadowed(1, 1, 1, 1, 0, 30 * view_half_width / view_half_height, text);
  h.gui_end();
}

void view_fix_up() {
  MainLoop& loop = main_loop;
  if (track_loaded() && loop.view == VIEW_TITLE) loop.view = VIEW_BIKE;
  // Must come before the tests below, which read the watched rider and whether it is the local
  // one.
  watched_rider_refresh();
  if (loop.watching_local && loop.view != VIEW_EDITOR && loop.view != VIEW_BIKE && loop.view != VIEW_CHASE)
    loop.view = VIEW_BIKE;
  if (!loop.watched_rider) loop.view = VIEW_TRACKSIDE;
  // Last, so that it overrides the rules above: without a track there is only the title, even
  // though the missing rider has just chosen the trackside view.
  if (!track_loaded()) loop.view = VIEW_TITLE;
}

int frame_pass() {
  MainLoop& loop = main_loop;
  view_fix_up();
  // Without a frame only the drawing is skipped; sound, timing and physics still run, and
  // screenshots due wait for a later pass.
  ZentFrame* frame = loop_platform.frame_begin(loop.window);
  if (frame) {
    app_state.view_width = frame->width;
    app_state.view_height = frame->height;
    if (loop.window_mode == 1) {
      xres = frame->width;
      yres = frame->height;
    }
    if (loop_hooks.projection_setup)
      loop_hooks.projection_setup(static_cast<float>(frame->width), static_cast<float>(frame->height),
                                  static_cast<float>(fov_slider.value));
    view_draw();
    // Taken after the view and its HUD but before the pause line, the warmup line and the menu, so
    // these stay out of the video.
    if (run_options.record_video && !loop.paused && loop.view != VIEW_TITLE && loop_hooks.video_frame_write)
      loop_hooks.video_frame_write();
    if (loop.paused && loop.show_pause_line) fixed_line_draw("Paused", 1);
    int watching_only = !(loop_hooks.net_has_start_position && loop_hooks.net_has_start_position());
    if (loop.watching_local && socket_open() && watching_only) fixed_line_draw("Warmup mode - collisions disabled", 28);
    if (loop_hooks.menu_draw) loop_hooks.menu_draw();
    // After the last drawing and before frame_end, so a screenshot includes the menu and the fixed
    // lines.
    if (loop_hooks.screenshots_save) loop_hooks.screenshots_save();
    if (loop.gl_finish) glFinish();
    if (!loop_platform.frame_end(loop.window)) return 0;
  }
  // Follows the drawing, because chase_view sets the listener's velocity for this frame's sounds.
  if (loop.audio) engine_sounds();
  // The clock must advance before substeps_run, which works off the time that has passed.
  frame_timing_advance();
  pointer_update();
  substeps_run();
  if (frame_timing.warp && loop.view != VIEW_TITLE) warp_restart();
  if (loop.view == VIEW_TITLE) return 1;
  // The ground terrain stands in while the physics world has none.
  terrain_idle_update(physics_world.terrain ? physics_world.terrain : &terrain_ground);
  hud_lines_expire();
  return 1;
}

void frame_loop_run() {
  while (!app_state.quit_requested) {
    if (!frame_pass()) return;
  }
}
