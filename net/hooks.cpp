// The operations the game puts in the client's table. Where the race, the
// replay, the settings or the menus do not offer an operation yet, a
// stand-in marked as such keeps the client's behaviour for the case it
// covers (no track, no demo, the built-in settings).
#include "net/hooks.h"

#include <cstring>

#include "app/app_state.h"
#include "physics/rider.h"
#include "race/classify.h"
#include "race/demo.h"
#include "race/ghosting.h"
#include "race/history.h"
#include "race/state_frame.h"
#include "ui/menu_state.h"

namespace {

// Stand-in until the race lands race_restart: no race is built.
void restart_stand_in() {}
// Stand-in until the race lands the track digest: no track is loaded.
const uint8_t* digest_stand_in() { return nullptr; }
const char* track_find(const char* name) {
  for (int i = 0; i < track_list.count; i++) {
    if (strcmp(track_list.track_folders[i], name) == 0) return track_list.track_folders[i];
  }
  return nullptr;
}
// The replay's state history, frame codec, demo recorder, classification
// and ghosting rules.
void frame_pack(Rider* rider, uint8_t* frame) { state_frame_pack(rider, frame); }
int demo_recording() { return demo.write != nullptr; }
void ghost_rules_set(float window, float factor) { ghost_rules = GhostRules{window, factor}; }
float ghost_window() { return ghost_rules.off_course_bias; }
float ghost_factor() { return ghost_rules.off_course_scale; }

// Stand-ins until the race lands the gate-time accessors: the rider's own
// timing fields, growing the gate array with entries of -1.
int gates_passed_stand_in(const Rider* rider) { return rider->gates_passed; }
int gate_time_stand_in(const Rider* rider, int k) { return rider_gate_time(rider, k); }
void gate_time_set_stand_in(Rider* rider, int k, int tick) {
  if (k < 0) return;
  ZentVector* times = &rider->gate_times;
  while (times->count <= k) {
    int missing = -1;
    if (!zent_vector_append(times, &missing)) return;
  }
  static_cast<int*>(times->items)[k] = tick;
}
void gates_truncate_stand_in(Rider* rider, int k) {
  if (k < 0) k = 0;
  if (k < rider->gates_passed) rider->finished = 0;
  rider->gates_passed = k;
  if (rider->gate_times.count > k) rider->gate_times.count = k;
}

// Stand-in until the settings land: the built-in bike, number and name.
void player_info_stand_in(NetPlayerInfo* info) {
  info->bike = "450sxf(2013)";
  info->body = "";
  info->bike_look = "";
  info->wheels = "";
  info->head = "";
  info->number = "999";
  info->name = "Kip Sarno";
}
int player_menu_open() { return menu_state.id == MENU_CHOOSER || menu_state.id == MENU_BIKE_SETUP; }
// Stand-in until the settings land: Arcade Physics "Yes" by default.
int arcade_stand_in() { return 1; }
// Stand-in until the main loop lands the start-up shape check.
int shapes_stand_in() { return 1; }

}  // namespace

const NetHooks NET_GAME_HOOKS = {
    restart_stand_in,
    digest_stand_in,
    track_find,
    history_clear_all,
    add_state_to_history,
    frame_pack,
    demo_recording,
    demo_write_text,
    race_classify,
    ghost_rules_set,
    ghost_window,
    ghost_factor,
    gates_passed_stand_in,
    gate_time_stand_in,
    gate_time_set_stand_in,
    gates_truncate_stand_in,
    player_info_stand_in,
    player_menu_open,
    arcade_stand_in,
    shapes_stand_in,
};

NetHooks net_hooks = NET_GAME_HOOKS;
