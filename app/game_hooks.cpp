/*
 * Fills four tables of function pointers, for the network client, the laps, the race and the
 * menus, so that those folders can call the game without including it. The menu entries are small
 * forwarders that read loop_hooks at each call, so a slot replaced after the installation is still
 * the one used, and an empty slot answers 0 or null.
 */
#include "app/game_hooks.h"

#include "app/loading_screen.h"
#include "app/loop_hooks.h"
#include "app/net_hooks.h"
#include "editor/editor.h"
#include "physics/lap_hooks.h"
#include "race/laps.h"
#include "race/race_hooks.h"
#include "race/track.h"
#include "ui/bike_setup.h"
#include "ui/menu_actions.h"
#include "ui/settings.h"

namespace {

// The menus reach the race and the server through the loop's own slots.
int menu_race_restart(const int* lineup, int play_demo, int record_demo, int duration_ticks, int laps, int skill) {
  return loop_hooks.race_restart ? loop_hooks.race_restart(lineup, play_demo, record_demo, duration_ticks, laps, skill)
                                 : 0;
}

void menu_net_disconnect() {
  if (loop_hooks.net_disconnect) loop_hooks.net_disconnect();
}

const char* menu_net_rider_name(int slot) {
  return loop_hooks.net_rider_name ? loop_hooks.net_rider_name(slot) : nullptr;
}

void menu_demos_find() {
  if (loop_hooks.demos_find) loop_hooks.demos_find();
}

}  // namespace

void game_hooks_install() {
  net_hooks = NET_GAME_HOOKS;
  lap_hooks = {segments_passed, lap_gate_is_boundary};
  // The values go in by position, so their order must follow the order of the table's fields.
  race_hooks = {loading_screen, rider_choice_current, bike_setup_apply, editor_track_load, editor_track_free,
                track_folder_selected, ground_method};
  menu_actions = {menu_race_restart, menu_net_disconnect, menu_net_rider_name, menu_demos_find};
}
