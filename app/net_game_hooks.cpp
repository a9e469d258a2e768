// The operations the game puts in the network client's table.
#include "app/net_hooks.h"

#include <cstring>

#include "core/app_state.h"
#include "net/client.h"
#include "net/hooks.h"
#include "physics/rider.h"
#include "race/classify.h"
#include "race/demo.h"
#include "race/ghosting.h"
#include "race/history.h"
#include "race/race_restart.h"
#include "race/state_frame.h"
#include "race/track.h"
#include "ui/bike_setup.h"
#include "ui/menu_state.h"
#include "ui/settings.h"

namespace {

// The server's line-up, duration and laps; recording as the player set it.
void restart() {
  NetClient& c = net_client;
  race_restart(c.lineup, 0, record_choice.selected == 1, c.duration, c.laps, skill_choice.selected);
}
// Only the server's track counts: a failed load leaves none, and the track
// of an earlier race is not the one asked for.
const uint8_t* loaded_digest() {
  const char* wanted = net_client.track;
  if (!track.folder_name || !wanted || strcmp(track.folder_name, wanted) != 0) return nullptr;
  return track.digest;
}
const char* track_find(const char* name) {
  int i = track_list_find(name);
  return i >= 0 ? track_list.track_folders[i] : nullptr;
}
// The replay's state history, frame codec, demo recorder, classification
// and ghosting rules.
void frame_pack(Rider* rider, uint8_t* frame) { state_frame_pack(rider, frame); }
int demo_recording() { return demo.write != nullptr; }
void ghost_rules_set(float window, float factor) { ghost_rules = GhostRules{window, factor}; }
float ghost_window() { return ghost_rules.off_course_bias; }
float ghost_factor() { return ghost_rules.off_course_scale; }

// The player's choices as the race reads them (a null look is "").
void player_info(NetPlayerInfo* info) {
  const RiderChoice r = rider_choice_current();
  auto text = [](const char* t) { return t ? t : ""; };
  info->bike = text(r.bike);
  info->body = text(r.body_texture);
  info->bike_look = text(r.bike_texture);
  info->wheels = text(r.wheels_texture);
  info->head = text(r.head_texture);
  info->number = text(r.number);
  info->name = text(r.name);
}
int player_menu_open() { return menu_state.id == MENU_CHOOSER || menu_state.id == MENU_BIKE_SETUP; }
// The "Arcade Physics" setting: 1 for "Yes".
int arcade_setting() { return arcade_choice.selected; }
int stock_shapes_ok() { return app_state.stock_shapes_ok; }

}  // namespace

const NetHooks NET_GAME_HOOKS = {
    restart,
    loaded_digest,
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
    rider_gates_passed,
    rider_gate_time,
    rider_set_gate_time,
    rider_truncate_gates,
    player_info,
    player_menu_open,
    arcade_setting,
    stock_shapes_ok,
};

