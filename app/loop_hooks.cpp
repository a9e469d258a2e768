/*
 * Builds the two tables the loop calls through: loop_hooks, gathered from the subsystems' fill
 * functions and direct assignments, and loop_platform, copied from a constant table of zent_
 * services. Both are ordinary globals that can be changed slot by slot; only the platform table
 * has a reset here.
 */
#include "app/loop_hooks.h"

#include "app/discovery.h"
#include "app/net_hooks.h"
#include "app/render_hooks.h"
#include "app/sound_hooks.h"
#include "app/ui_hooks.h"
#include "editor/editor.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/window.h"
#include "race/demo.h"
#include "race/ghosting.h"
#include "race/race_restart.h"
#include "race/race_step.h"
#include "race/track.h"
#include "race/track_cameras.h"
#include "robots/lines.h"

namespace {

// The demo named on the command line: its header read, its track told,
// and closed again for the race restart to open. One that cannot be read
// says so.
const char* demo_start_open() {
  // The stream stays open on success, so demo_start_close must follow before the restart opens the
  // demo again.
  if (demo_read_open()) return demo.track_name;
  demo_play_refused();
  return nullptr;
}

void demo_start_close() {
  demo_read_close();
  demo_riders_clear();
}

// The table starts with every slot null, so a slot that nobody fills stays empty. Where two steps
// set the same slot, the later one wins.
LoopHooks loop_hooks_default() {
  LoopHooks hooks{};
  render_hooks_fill(&hooks);
  sound_hooks_fill(&hooks);
  net_hooks_fill(&hooks);
  hooks.demo_read_open = demo_start_open;
  hooks.demo_read_close = demo_start_close;
  hooks.demo_seek = demo_seek;
  hooks.rider_ghosted = rider_ghosted;
  hooks.demos_find = demos_find;
  ui_hooks_fill(&hooks);
  hooks.race_restart = race_restart;
  hooks.race_step = race_step;
  hooks.lap_restart = lap_restart;
  hooks.race_free_all = race_free_all;
  hooks.track_camera_count = track_camera_count;
  hooks.race_lists_create = track_cameras_create;
  hooks.race_lists_free = track_cameras_free;
  hooks.editor_step = editor_step;
  hooks.editor_key = editor_key;
  hooks.editor_draw = editor_draw;
  hooks.robot_lines_release = robot_lines_release;
  return hooks;
}

}  // namespace

// Filled during the initialisation of globals, before main and in no fixed order against other
// files' globals, so the fill functions should do no more than store addresses.
LoopHooks loop_hooks = loop_hooks_default();

namespace {

const LoopPlatform PLATFORM = {
    .time_now = zent_time_now,
    .sleep = zent_sleep,
    .next_event = zent_next_event,
    .next_event_until = zent_next_event_until,
    .close_pending = zent_close_pending,
    .axis_read = zent_axis_read,
    .axis_read_until = zent_axis_read_until,
    .axis_close = zent_axis_close,
    .frame_begin = zent_frame_begin,
    .frame_end = zent_frame_end,
    .audio_update = zent_audio_update,
};

}  // namespace

LoopPlatform loop_platform = PLATFORM;

void loop_platform_reset() { loop_platform = PLATFORM; }
