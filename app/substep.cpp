/*
 * Advances the game in fixed ticks and turns keys and axes into actions. For each frame
 * substeps_run moves the step clock towards its target, and each sub-step takes its events, reads
 * the axes, sums them into control_vector, hands that to the rider or the camera and then steps
 * the network and the race. Events pass through event_handle, which feeds the held controls first
 * and then offers the key to binding learning, the menu or the fixed keys. Menu, view and pause
 * state are shared by these steps and decide how far a sub-step goes.
 */
#include "app/substep.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/frame_timing.h"
#include "app/loop_hooks.h"
#include "app/main_loop.h"
#include "app/online.h"
#include "core/app_state.h"
#include "core/detail.h"
#include "core/race_state.h"
#include "files/util.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "physics/setters.h"
#include "physics/wheel_ground.h"
#include "physics/world.h"
#include "platform/devices.h"
#include "platform/keys.h"
#include "platform/log.h"
#include "race/track.h"
#include "terrain/lod_error.h"
#include "ui/bike_setup.h"
#include "ui/menu_state.h"
#include "ui/settings.h"

// The extra entry has a null binding and ends the loops over this table.
AnalogControl loop_controls[ANALOG_CONTROL_COUNT + 1];
// Zeroed and summed anew in each sub-step; the values that last between sub-steps are those in
// loop_controls.
float control_vector[CONTROL_VECTOR_SIZE];

namespace {

// The typed Tab character, and the typed digits.
constexpr ZentEventCode CHARACTER_TAB = 9;
constexpr ZentEventCode CHARACTER_ZERO = '0';
constexpr ZentEventCode CHARACTER_NINE = '9';

int menu_up() { return menu_state.id >= 0; }
int track_loaded() { return track.folder_name != nullptr; }

// The pressed command key of a binding; a binding without a code never fires.
int command_key(int binding, ZentEventCode code) {
  ZentEventCode bound = key_bindings[binding].key_code;
  return bound != 0 && bound == code;
}

int menu_key_is(int key, ZentEventCode code) { return menu_key_codes[key] != 0 && menu_key_codes[key] == code; }

float clamp(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

void learning_stop() {
  learning_release();
  if (detail_params.debug_level >= 1) zent_log("Done watching pots\n");
}

// Rule 4: a press while a binding is being learned. 1 when the event is
// finished.
int learning_key(ZentEventCode code) {
  // The cancel key leaves the old binding as it was.
  if (menu_key_is(MENU_KEY_ESC, code)) {
    learning_stop();
    return 1;
  }
  const char* name = zent_key_name(main_loop.window, code);
  if (!name) return 1;  // no name: ignored, learning goes on
  KeyBinding* binding = control_learning.binding;
  // The old axis is closed before its handle is overwritten. A binding holds either a key or an
  // axis, so setting one side clears the other.
  if (binding->axis) loop_platform.axis_close(binding->axis);
  binding->key_name = name;
  binding->key_code = code;
  binding->axis_description = nullptr;
  binding->axis = nullptr;
  learning_stop();
  // The press that binds goes no further: an Enter just bound would
  // otherwise reach the menu and start learning again.
  return 1;
}

// The scan of the watched axes: the one moved farthest past half its travel
// becomes the binding.
void learning_axis_scan() {
  if (!control_learning.axes || !control_learning.axis_names) return;
  int best = -1;
  float best_v = 0;
  for (int i = 0; control_learning.axis_names[i]; i++) {
    if (!control_learning.axes[i]) continue;
    float v = loop_platform.axis_read(control_learning.axes[i]) / 32768.0f;
    // The first open axis is taken even at rest, so best_v belongs to a real axis from then on;
    // later ones must have moved farther in either direction.
    if (best < 0 || std::fabs(v) > std::fabs(best_v)) {
      best = i;
      best_v = v;
    }
  }
  // Exactly half isn't enough: a reading of 16384 gives 0.5 and learning goes on.
  if (best < 0 || std::fabs(best_v) <= 0.5f) return;
  KeyBinding* binding = control_learning.binding;
  if (binding->axis) loop_platform.axis_close(binding->axis);
  binding->key_name = nullptr;
  binding->key_code = 0;
  binding->axis_description = string_intern(control_learning.axis_names[best]);
  binding->axis = control_learning.axes[best];
  // Without this, learning_stop would close the handle the binding has just taken.
  control_learning.axes[best] = nullptr;  // it moves into the binding
  // The range follows the direction of the movement: an axis learned at -0.8 gets -1/16 to -15/16.
  binding->range_min = best_v > 0 ? 1.0f / 16 : -1.0f / 16;
  binding->range_max = best_v > 0 ? 15.0f / 16 : -15.0f / 16;
  learning_stop();
}

void trackside_digit(int digit) {
  int count = loop_hooks.track_camera_count ? loop_hooks.track_camera_count() : 0;
  // Digit 0 gives index -1 and digits past the last camera give the last one: with 3 cameras, 0, 2
  // and 7 become -1, 1 and 2. With no cameras each digit gives -1.
  int index = (digit < 0 ? 0 : digit > count ? count : digit) - 1;
  if (loop_hooks.trackside_camera_select) loop_hooks.trackside_camera_select(index);
}

// Rule 7: the fixed keys with no menu up.
void fixed_keys(ZentEventCode code, int pressed) {
  MainLoop& loop = main_loop;
  // Tested before the title view returns, so the console can be opened there too.
  if (pressed && command_key(BINDING_CHAT, code) && loop.view != VIEW_EDITOR) {
    menu_state.id = MENU_CONSOLE;
    menu_state.focus_row = 0;
    return;
  }
  if (loop.view == VIEW_TITLE) return;
  // The editor sees the key before the commands below, and a nonzero answer keeps it from them.
  if (loop.view == VIEW_EDITOR && loop_hooks.editor_key && loop_hooks.editor_key(code, pressed)) return;
  // Pausing works off-line only; substep_run also clears the pause while a server address is set.
  if (pressed && command_key(BINDING_PAUSE, code) && !server_address_set()) {
    loop.paused = !loop.paused;
    return;
  }
  if (pressed && command_key(BINDING_STEP, code) && loop.paused) {
    if (loop_hooks.race_step) loop_hooks.race_step();
    return;
  }
  if (code == CHARACTER_TAB) {
    view_change();
    return;
  }
  if (pressed && command_key(BINDING_REWIND, code)) {
    if (loop_hooks.demo_seek) loop_hooks.demo_seek(-1.0);
    return;
  }
  if (pressed && command_key(BINDING_SKIP, code)) {
    if (loop_hooks.demo_seek) loop_hooks.demo_seek(1.0);
    return;
  }
  if (pressed && (command_key(BINDING_PREVIOUS, code) || command_key(BINDING_NEXT, code))) {
    watched_rider_change(command_key(BINDING_PREVIOUS, code) ? -1 : 1);
    return;
  }
  if (pressed && command_key(BINDING_SCREENSHOT, code)) {
    if (loop.view != VIEW_EDITOR && loop_hooks.screenshot_take) loop_hooks.screenshot_take();
    return;
  }
  if (pressed && code >= CHARACTER_ZERO && code <= CHARACTER_NINE) trackside_digit(static_cast<int>(code - CHARACTER_ZERO));
}

// The instant of a sub-step, as the platform stamps events: the frame's
// "now" moved back by the part of the frame not yet stepped.
void substep_instant(int* seconds, int* microseconds) {
  const FrameTiming& t = frame_timing;
  // Widened to 64 bits because microseconds overflow 32 bits after about 2147 s.
  int64_t now = static_cast<int64_t>(t.stamp_seconds) * 1000000 + t.stamp_microseconds;
  // The clock is normally behind the target here, so the difference is negative: with the stamp at
  // 100 s, the clock at 9.75 and the target at 10, the instant is 99 s and 750000 microseconds.
  int64_t instant = now + static_cast<int64_t>(std::floor((t.step_clock - t.step_target) * 1000000));
  if (instant < 0) instant = 0;
  *seconds = static_cast<int>(instant / 1000000);
  *microseconds = static_cast<int>(instant % 1000000);
}

// One sub-step after the step clock advanced; last: it reached the target.
void substep_run(int last) {
  MainLoop& loop = main_loop;
  memset(control_vector, 0, sizeof control_vector);
  int seconds, microseconds;
  substep_instant(&seconds, &microseconds);
  ZentEventCode code;
  int pressed;
  // Earlier sub-steps take only events up to their own instant, so a press acts in the tick it
  // belongs to; the last one takes whatever is left.
  while (last ? loop_platform.next_event(loop.window, &code, &pressed)
              : loop_platform.next_event_until(loop.window, &code, &pressed, seconds, microseconds)) {
    event_handle(code, pressed);
  }
  // Tested after the events, since a key press among them may have ended the learning.
  if (control_learning.binding) learning_axis_scan();
  // An axis holds, like the events, what it was at the sub-step's instant;
  // the last sub-step reads where it is now.
  for (AnalogControl* c = loop_controls; c->binding; c++) {
    ZentAxis* axis = c->binding->axis;
    // A control without an axis keeps the value event_handle gave it until its key changes.
    if (!axis) continue;
    int raw = last ? loop_platform.axis_read(axis) : loop_platform.axis_read_until(axis, seconds, microseconds);
    c->value = binding_axis_value(c->binding, raw);
  }
  // Controls on the same slot add up, without a limit: two held keys with scales 1 and -1 give 0.
  for (const AnalogControl* c = loop_controls; c->binding; c++) control_vector[c->slot] += c->value * c->scale;

  int offline = !server_address_set();
  // Off-line, a menu over the local rider stops the race here. When another rider is watched, or a
  // server is used, the race goes on behind the menu.
  if (loop.watching_local && menu_up() && offline) return;
  int race_part_only = 0;
  // Off-line the editor replaces the race. With a server the network and the race still run, but
  // the controls aren't passed on.
  if (loop.view == VIEW_EDITOR) {
    if (loop_hooks.editor_step) loop_hooks.editor_step();
    if (offline) return;
    race_part_only = 1;
  }
  if (!race_part_only && !menu_up() && loop.view != VIEW_TITLE) {
    if (loop.watching_local)
      rider_controls_apply();
    else if (loop.view == VIEW_CHASE && loop_hooks.chase_controls)
      loop_hooks.chase_controls(control_vector);
    else if (loop.view == VIEW_TRACKSIDE && loop_hooks.trackside_controls)
      loop_hooks.trackside_controls(control_vector);
  }
  if (!offline) loop.paused = 0;
  // Comes before the pause and title tests, so the network is served even when the race isn't
  // stepped. The watched rider and the track are looked at again afterwards.
  if (loop_hooks.net_step) loop_hooks.net_step();
  watched_rider_refresh();
  if (!track_loaded()) loop.view = VIEW_TITLE;
  if (loop.paused || loop.view == VIEW_TITLE) return;
  if (socket_open() && server_tick_estimate() < 1) return;
  if (loop_hooks.race_step) loop_hooks.race_step();
  // Reached only after the race part of the sub-step, so recording stands still while the race is
  // paused.
  if (loop_hooks.audio_record_tick) loop_hooks.audio_record_tick();
}

}  // namespace

// Also works when nothing is being learned. Slots already null, such as the axis moved into a
// binding, are skipped; the names are not freed.
void learning_release() {
  control_learning.binding = nullptr;
  if (control_learning.axes) {
    for (int i = 0; control_learning.axis_names && control_learning.axis_names[i]; i++) {
      if (control_learning.axes[i]) loop_platform.axis_close(control_learning.axes[i]);
    }
    free(control_learning.axes);
  }
  control_learning.axes = nullptr;
}

void loop_controls_reset() {
  // The copy includes the entry that ends the table, so both arrays must have the same length.
  memcpy(loop_controls, ANALOG_CONTROLS, sizeof loop_controls);
  for (AnalogControl* c = loop_controls; c->binding; c++) c->value = 0;
}

void event_handle(ZentEventCode code, int pressed) {
  MainLoop& loop = main_loop;
  // The close button, SIGTERM and SIGINT: an orderly end, never a key.
  if (code == ZENT_EVENT_CLOSE) {
    app_state.quit_requested = 1;
    return;
  }
  if (menu_state.id != loop.last_menu_seen) {
    loop.last_menu_seen = menu_state.id;
    menu_state.changed = 1;
  }
  // Done before the menu and learning get the event, so a key released while a menu is up doesn't
  // leave its control held.
  for (AnalogControl* c = loop_controls; c->binding; c++) {
    if (c->binding->key_code != 0 && c->binding->key_code == code) c->value = pressed ? 1.0f : 0.0f;
  }
  if (menu_key_is(MENU_KEY_CURSOR_LEFT, code)) loop.drag = pressed;
  if (control_learning.binding && pressed && learning_key(code)) return;
  // Read before Esc changes the menu. Esc with no menu opens the main menu and is passed on as a
  // menu key; Esc with a menu closes it and goes on to fixed_keys.
  int as_menu_key = menu_up();
  if (pressed && menu_key_is(MENU_KEY_ESC, code)) {
    as_menu_key = !menu_up();
    menu_state.id = menu_up() ? MENU_NONE : MENU_MAIN;
    menu_state.focus_row = 0;
  }
  if (as_menu_key) {
    if (!pressed) return;
    if (loop_hooks.menu_key) loop_hooks.menu_key(code);
    // The menu's action may have changed the riders or the track, so both are looked at again.
    watched_rider_refresh();
    if (!track_loaded()) loop.view = VIEW_TITLE;
    return;
  }
  fixed_keys(code, pressed);
}

void rider_controls_apply() {
  const float* v = control_vector;
  if (race_state.time_trial && v[CONTROL_BACK_UP] > 0.5f && time_trial_abort_choice.selected == 1) {
    if (loop_hooks.lap_restart) loop_hooks.lap_restart();
  }
  int slot = app_state.watched_slot;
  if (slot < 0 || slot >= RACE_SLOTS || race_state.kinds[slot] != RIDER_LOCAL) return;
  Rider* rider = race_state.riders[slot];  // again: the lap restart may have rebuilt the race
  if (!rider) return;
  MainLoop& loop = main_loop;
  rider_set_steer(rider, reverse_steering_choice.selected == 1 ? -v[CONTROL_STEER] : v[CONTROL_STEER]);
  rider_set_front_brake(rider, v[CONTROL_FRONT_BRAKE]);
  rider_set_rear_brake(rider, v[CONTROL_REAR_BRAKE]);
  rider_set_throttle(rider, v[CONTROL_THROTTLE]);
  if (sticky_dab_choice.selected == 1) {
    // Only the crossing of one half upwards toggles the latch: readings of 0.2, 0.7, 0.9, 0.1 and
    // 0.6 switch it at 0.7 and again at 0.6, while holding does nothing.
    if (loop.dab_previous < 0.5f && v[CONTROL_DAB] >= 0.5f) loop.dab_latch = !loop.dab_latch;
    loop.dab_previous = v[CONTROL_DAB];
    rider_set_dab(rider, loop.dab_latch ? 1.0f : 0.0f);
  } else {
    rider_set_dab(rider, v[CONTROL_DAB]);
  }
  rider_set_back_up(rider, v[CONTROL_BACK_UP]);
  rider_set_lean(rider, v[CONTROL_LEAN]);
  // The clutch lets go at once and engages at 4 per second; the lever is
  // fully out at 7/8 of its travel.
  float engaged = rider_clutch(rider);
  // A lever at 0.35 gives 1 - 0.4 = 0.6 engaged, and from 0.875 on it gives 0.
  float wanted = clamp(1 - v[CONTROL_CLUTCH] * 8.0f / 7.0f, 0, 1);
  // Rising engagement gains 1/32 per sub-step, so going from 0 to 1 takes 32 of them, a quarter of
  // a second.
  rider_set_clutch(rider, wanted > engaged ? engaged + 4.0f / 128 : wanted);
  float shift = v[CONTROL_SHIFT];
  rider_shift(rider, shift > 0.5f ? 1 : shift < -0.5f ? -1 : 0);
}

void riders_lift_clear() {
  for (int slot = 0; slot < RACE_SLOTS; slot++) {
    Rider* rider = race_state.riders[slot];
    if (!rider) continue;
    // The test is made 0.125 above the place the rider ends at. One without contacts returns to
    // the old height; one needing two steps ends 0.5 higher.
    rider_translate(rider, 0, 0.125f, 0);
    while (rider_terrain_contacts(rider)) {
      rider_translate(rider, 0, 0.25f, 0);
      // Emptied after each test, so contacts from a rejected height don't pile up or reach the
      // simulation.
      dJointGroupEmpty(physics_world.contacts);
    }
    rider_translate(rider, 0, -0.125f, 0);
  }
  if (physics_world.contacts) dJointGroupEmpty(physics_world.contacts);
}

void view_change() {
  MainLoop& loop = main_loop;
  switch (loop.view) {
    case VIEW_BIKE:
      loop.view = app_state.editor_enabled ? VIEW_EDITOR : VIEW_CHASE;
      break;
    case VIEW_EDITOR:
      // The terrain is refreshed before the riders are lifted, as their contacts are tested
      // against it.
      if (physics_world.terrain) terrain_refresh(physics_world.terrain);
      riders_lift_clear();
      loop.view = VIEW_CHASE;
      break;
    case VIEW_CHASE:
      loop.view = VIEW_TRACKSIDE;
      break;
    case VIEW_TRACKSIDE:
      loop.view = VIEW_BIKE;
      break;
    default:
      break;
  }
}

void watched_rider_change(int direction) {
  int count = race_state.class_count;
  if (count <= 0) return;
  // Stays at count when the watched slot isn't in the table, and both directions then lead to the
  // last entry.
  int p = count;
  for (int i = 0; i < count; i++) {
    if (race_state.class_table[i].slot == app_state.watched_slot) {
      p = i;
      break;
    }
  }
  // The ends don't wrap: with 5 entries, previous from 0 stays at 0 and next from 4 stays at 4.
  int q = direction < 0 ? (p - 1 > 0 ? p - 1 : 0) : (p + 1 < count - 1 ? p + 1 : count - 1);
  // A racer cannot look away from his own bike, unless spying or only
  // watching an on-line race.
  int watching_only = socket_open() && !(loop_hooks.net_has_start_position && loop_hooks.net_has_start_position());
  if (main_loop.watching_local && !spy && !watching_only) return;
  app_state.watched_slot = race_state.class_table[q].slot;
}

void substeps_run() {
  FrameTiming& t = frame_timing;
  // Cleared once per frame; event_handle sets it when the menu differs from the one last seen.
  menu_state.changed = 0;
  main_loop.last_menu_seen = menu_state.id;
  int ran = 0;
  while (t.step_clock < t.step_target) {
    // The clock moves first, so the sub-step that reaches or passes the target is the last. A
    // target 2.5 ticks ahead runs three, and the half tick over is taken off the next frame's
    // share.
    t.step_clock += TICK_SECONDS;
    substep_run(t.step_clock >= t.step_target);
    ran = 1;
  }
  // Events are taken only by sub-steps; however slowly race time runs, a
  // close request is still honoured in the frame it reached.
  if (!ran && loop_platform.close_pending(main_loop.window)) app_state.quit_requested = 1;
}
