/*
 * Tears down the running race and builds the next one: old riders and demo files go, the track is
 * chosen and reloaded if needed, robot lines are prepared, and each slot's lineup code becomes a
 * rider placed at the start. The Lineup record carries counters from slot to slot, so slots must
 * be filled in ascending order. Robots come from a shuffled roster whose next position moves on as
 * they are made. The steps of race_restart depend on one another, as later ones read the clock,
 * riders and demo state left by earlier ones.
 */
#include "race/race_restart.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "assets/model_cache.h"
#include "assets/textures.h"
#include "core/app_state.h"
#include "core/race_state.h"
#include "files/paths.h"
#include "files/util.h"
#include "net/client.h"
#include "physics/build.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "physics/roost.h"
#include "physics/setters.h"
#include "physics/wheel_ground.h"
#include "physics/world.h"
#include "platform/log.h"
#include "race/classify.h"
#include "race/demo.h"
#include "race/history.h"
#include "race/laps.h"
#include "race/race_hooks.h"
#include "race/series.h"
#include "race/time_trial.h"
#include "race/track.h"
#include "race/track_cameras.h"
#include "robots/line_plan.h"
#include "robots/lines.h"
#include "robots/roster.h"
#include "sound/engine_synth.h"
#include "terrain/terrain.h"

// Non-zero forces a reload even when the same track is chosen. track_choose clears it once it has
// a track to compare.
int track_reload_requested = 0;

namespace {

// What a slot's rider is made from.
struct RiderSource {
  int kind;
  // May point into the caller's number buffer, so the record must not outlive it.
  const char* number;
  const char* name;
  const char* bike;
  const char* looks[4];  // body, helmet, bike, wheels
  int roster_entry;      // -1 unless a robot
};

// The place of the next rider; kept from slot to slot through one restart.
struct Lineup {
  int codes[RACE_SLOTS];
  // Remote riders sourced so far, the current one included; start_place turns it into a grid
  // position.
  int remote_placed;
  // Index of the next demo rider to be given an empty slot.
  int demo_next;
};

void roster_shuffle() {
  for (int i = 0; i < ROSTER_SIZE; i++) roster_order.order[i] = i;
  roster_order.next = 0;
  // The seed is the last race's final tick, so the shuffle must run before race_restart resets the
  // clock.
  rand_seed((uint32_t)race_state.tick);
  for (int i = ROSTER_SIZE - 1; i >= 1; i--) {
    // j is at most i - 1, never i itself, so no entry ends up at its starting index.
    int j = (int)((rand_next() >> 16) % (uint32_t)i);
    int t = roster_order.order[i];
    roster_order.order[i] = roster_order.order[j];
    roster_order.order[j] = t;
  }
}

// A swap rather than an overwrite keeps the order a permutation, with no entry lost or doubled.
void roster_swap_into_next(int position) {
  int* order = roster_order.order;
  int t = order[position];
  order[position] = order[roster_order.next];
  order[roster_order.next] = t;
}

// The roster entry for a robot code: the next one, or the next one on a bike
// of the asked size, or the one with the asked number.
int roster_pick(int code, char number[8]) {
  const int next = roster_order.next;
  const int* order = roster_order.order;
  if (code == LINEUP_ROBOT_125 || code == LINEUP_ROBOT_250) {
    const char* size = code == LINEUP_ROBOT_125 ? "125" : "250";
    // Searches down from the end and stops short of next, where the used entries begin. With no
    // match the entry at next is taken whatever its bike.
    for (int p = ROSTER_SIZE - 1; p > next; p--) {
      if (strstr(ROBOT_ROSTER[order[p]].bike, size)) {
        roster_swap_into_next(p);
        break;
      }
    }
  } else if (code >= LINEUP_ROSTER) {
    // Plates carry at most 7 characters.
    char digits[16];
    // The code LINEUP_ROSTER + 42 asks for plate "42".
    snprintf(digits, sizeof digits, "%d", code - LINEUP_ROSTER);
    memcpy(number, digits, 7);
    number[7] = 0;
    // The whole order is searched, used entries too, so a number asked for twice gives the same
    // roster entry twice. With no match the next entry rides under the asked number.
    for (int p = 0; p < ROSTER_SIZE; p++) {
      if (strcmp(ROBOT_ROSTER[order[p]].number, number) == 0) {
        roster_swap_into_next(p);
        break;
      }
    }
  }
  // The position is not advanced here; rider_make does that once the robot exists.
  return roster_order.order[next];
}

// 0 when the code leaves the slot empty.
int source_for(int slot, int code, Lineup* lineup, RiderSource* out, char number[8]) {
  *out = {};
  out->roster_entry = -1;
  if (code == LINEUP_HUMAN) {
    out->kind = RIDER_LOCAL;
    if (net_client.online) {
      const NetRiderInfo& info = net_client.riders[slot];
      *out = {RIDER_LOCAL, info.number, info.name, info.bike, {info.looks[0], info.looks[1], info.looks[2], info.looks[3]}, -1};
    } else {
      // Without the hook every field is null.
      const RiderChoice c = race_hooks.player_choice ? race_hooks.player_choice() : RiderChoice{};
      *out = {RIDER_LOCAL, c.number, c.name, c.bike, {c.body_texture, c.head_texture, c.bike_texture, c.wheels_texture}, -1};
    }
    return 1;
  }
  if ((code >= LINEUP_ROBOT && code <= LINEUP_ROBOT_250) || code >= LINEUP_ROSTER) {
    // Left empty, it tells the lines below to use the roster's own number; roster_pick fills it
    // only for a numbered code.
    number[0] = 0;
    int e = roster_pick(code, number);
    const RosterEntry& r = ROBOT_ROSTER[e];
    *out = {RIDER_ROBOT, number[0] ? number : r.number, "Roborider", r.bike,
            {r.body_texture, r.head_texture, r.bike_texture, r.wheels_texture}, e};
    return 1;
  }
  if (code == LINEUP_REMOTE) {
    const NetRiderInfo& info = net_client.riders[slot];
    *out = {RIDER_REPLAYED, info.number, info.name, info.bike, {info.looks[0], info.looks[1], info.looks[2], info.looks[3]}, -1};
    lineup->remote_placed++;
    return 1;
  }
  // An empty code is also how demo riders get in: they take the empty slots in order, and each
  // notes the slot it was given.
  if (code == LINEUP_EMPTY && lineup->demo_next < demo.rider_count) {
    DemoRider& d = demo.riders[lineup->demo_next++];
    d.slot = slot;
    *out = {RIDER_REPLAYED, d.number, d.name, d.bike, {d.body_texture, d.head_texture, d.bike_texture, d.wheels_texture}, -1};
    return 1;
  }
  return 0;  // codes 6..999, negative codes, and no demo rider left
}

// The ground height at the grid point under (x, z), the point clamped to
// the grid before it becomes an index.
float start_height(float x, float z) {
  const Terrain* t = track_terrain();
  auto index = [t](float v) {
    // With a spacing of 4, v = 10 falls on index 2. The negated test below also sends NaN to 0.
    float i = std::trunc(v / t->spacing);
    if (!(i >= 0)) i = 0;
    if (i > (float)(t->size - 1)) i = (float)(t->size - 1);
    return (int)i;
  };
  // Heights lie in rows along x, with z choosing the row.
  return t->heights[index(x) + (size_t)index(z) * t->size];
}

}  // namespace

// Puts the rider at (x, z) facing angle, starting at ground height and rising 0.25 a try until
// nothing touches the ground. Each try starts from the reset pose, since the turn and the move
// would otherwise add up. After 4096 tries the rider stays about 1024 units up, touching or not.
void rider_lift_place(Rider* rider, float x, float z, float angle) {
  float h = start_height(x, z);
  for (int tries = 0; tries < 4096; tries++) {
    rider_reset_pose(rider);
    rider_rotate(rider, 0, 1, 0, angle);
    rider_translate(rider, x, h, z);
    h += 0.25f;
    if (!rider_terrain_contacts(rider)) break;
  }
}

namespace {

// Where slot s's rider stands: behind start gate p mod G in row p / G.
void start_place(int slot, int kind, int code, const Lineup* lineup, float* x, float* z, float* angle) {
  int gates = track.start_gate_count;
  int p = slot;
  if (net_client.online) {
    int own = net_client.start_position;
    if (code == LINEUP_HUMAN) {
      p = own == NET_NO_START_POSITION ? 0 : own;
    } else {
      // Online, the others line up from the second row on. source_for has already counted a remote
      // rider, hence the 1 taken off.
      p = gates + lineup->remote_placed - (kind == RIDER_REPLAYED && code == LINEUP_REMOTE ? 1 : 0);
      // Steps over the player's own place: with 40 gates and own = 41, the first two remote riders
      // get 40 and 42.
      if (gates <= own && p >= own) p++;
    }
  }
  if (gates > 0) {
    const StartGate& g = track.start_gates[p % gates];
    // The first row stands 0.625 behind its gate and each further row 10 more: with 40 gates, p =
    // 42 is gate 2, 10.625 back.
    float back = 10 * ((float)(p / gates) + 1.0f / 16);
    *x = g.x + back * std::sin(g.angle);
    *z = g.z + back * std::cos(g.angle);
    *angle = g.angle;
  } else {
    // Without start gates the riders stand 5 apart along x from the middle of the world.
    float half = track_terrain()->world_size / 2;
    *x = half + 5.0f * (float)p;
    *z = half;
    *angle = 0;
  }
}

void rider_make(int slot, Lineup* lineup) {
  int code = lineup->codes[slot];
  RiderSource src;
  char number[8];
  // An empty slot, or one whose rider cannot be created, keeps this kind and a null rider.
  race_state.kinds[slot] = RIDER_REPLAYED;
  if (!source_for(slot, code, lineup, &src, number)) return;
  Rider* r = rider_create(bike_name_current(src.bike), slot, src.number, src.looks[0], src.looks[1], src.looks[2],
                          src.looks[3]);
  if (!r) return;
  race_state.riders[slot] = r;
  race_state.kinds[slot] = src.kind;
  net_client.riders[slot].name = src.name ? string_intern(src.name) : nullptr;
  engine_sound_setup(&engine_synths[slot], r, src.looks[2]);
  float x, z, angle;
  start_place(slot, src.kind, code, lineup, &x, &z, &angle);
  rider_lift_place(r, x, z, angle);
  if (src.kind == RIDER_LOCAL) {
    race_state.false_start_ticks = 0;
    const dReal* p = dBodyGetPosition(rider_frame_body(r));
    // Taken after the lift, so this is where the rider really stands.
    for (int k = 0; k < 3; k++) race_state.start_position[k] = (float)p[k];
    rider_enable(r);
  } else if (src.kind == RIDER_ROBOT) {
    rider_enable(r);
    robot_set_personality(r, robot_personality_name(&ROBOT_ROSTER[src.roster_entry]));
    // Wraps to 0 after the last entry, so more robots than roster entries start the order again.
    roster_order.next = roster_order.next == ROSTER_SIZE - 1 ? 0 : roster_order.next + 1;
  } else {
    // A replayed rider is frozen, as its motion comes from stored frames. The last lock angle
    // below is 2.5 degrees.
    rider_freeze(r);
    rider_set_roll_damping(r, 100);
    rider_set_full_lock_speed(r, 5);
    rider_set_restricted_lock_speed(r, 50);
    rider_set_restricted_lock_angle(r, (float)M_PI / 72);
  }
}

// The demo's track, when it is one of the tracks found at start-up. A demo
// the player chose that cannot be played says so.
const char* demo_track() {
  if (!demo_read_open()) {
    demo_play_refused();
    return nullptr;
  }
  const char* folder = race_demo_track(demo.track_name);
  if (!folder) {
    demo_read_close();
    // Otherwise the refused demo's riders would still be given the empty slots.
    demo.rider_count = 0;
    demo_play_refused();
  }
  return folder;
}

// Picks the track, a playable demo's first, then the server's or the settings', and loads it only
// when needed. Returns 0 when there is none or the load fails.
int track_choose(int play_demo) {
  const char* chosen = nullptr;
  if (play_demo) chosen = demo_track();
  const char* (*selected)() = race_hooks.track_folder_selected;
  if (!chosen) chosen = net_client.online ? net_client.track : selected ? selected() : nullptr;
  if (!chosen) return 0;
  // The null test comes first because strcmp needs a loaded track's name. Online, ground that has
  // been modified is also loaded afresh.
  int reload = !track.folder_name || strcmp(track.folder_name, chosen) != 0 || track_reload_requested ||
               (net_client.online && track_terrain()->modified != 0);
  track_reload_requested = 0;
  if (!reload) return 1;
  if (track.folder_name) track_free();
  asset_generation++;
  model_generation++;
  texture_memory_used = 0;
  track.folder_name = string_intern(chosen);
  return track_load();
}

// Watches the first slot in use, or the human's when there is one. With nobody lined up and no
// demo riders, a robot is put into slot 0 so the race is not empty.
void watched_slot_choose(Lineup* lineup) {
  int first = -1;
  for (int s = 0; s < RACE_SLOTS && first < 0; s++) {
    if (lineup->codes[s] != LINEUP_EMPTY) first = s;
  }
  if (first >= 0) app_state.watched_slot = first;
  else if (demo.rider_count > 0) app_state.watched_slot = 0;
  else lineup->codes[0] = LINEUP_ROBOT;
  int human = 0;
  for (int s = 0; s < RACE_SLOTS; s++) {
    if (lineup->codes[s] != LINEUP_HUMAN) continue;
    if (human) {
      // Only the first human keeps a slot: empty, robot, human, human leaves slot 2 watched and
      // slot 3 empty.
      lineup->codes[s] = LINEUP_EMPTY;
    } else {
      human = 1;
      app_state.watched_slot = s;
    }
  }
}

}  // namespace

const char* race_demo_track(const char* folder) {
  int i = track_list_find(folder);
  // Returns the track list's own string, not the name passed in.
  if (i >= 0) return track_list.track_folders[i];
  zent_log("Demo track '%.900s' is not installed: the demo is not played\n", folder ? folder : "");
  return nullptr;
}

void race_riders_free() {
  zent_log("Deallocating bikes\n");
  for (int s = 0; s < RACE_SLOTS; s++) {
    engine_sound_free(&engine_synths[s]);
    if (race_state.riders[s]) rider_destroy(race_state.riders[s]);
    race_state.riders[s] = nullptr;
  }
  // The class table names slots whose riders are now gone, so it is emptied with them.
  race_state.class_count = 0;
  zent_log("Finished deallocating bikes\n");
}

// Starts a new race and returns 1, or 0 when no track could be loaded; by then the old riders are
// already freed. A null lineup means a time trial; otherwise it must hold RACE_SLOTS codes.
int race_restart(const int* lineup, int play_demo, int record_demo, int duration, int laps, int robot_skill) {
  zent_log("\023FLUSH");
  // Comes before the steps that wipe the old race's riders and clock.
  series_record_result();
  race_loading_screen("Resetting...");
  roster_shuffle();
  race_loading_screen("Remembering lines...");
  if (track.folder_name) {
    // Done while the old track is still loaded, since track_choose may free it.
    robot_lines_release();
    demo_read_close();
  }
  demo_write_close();
  demo.rider_count = 0;
  race_loading_screen("Cleaning up...");
  race_riders_free();

  race_state.tick = 0;
  race_state.starter_tick = 640;
  race_state.duration_ticks = duration;
  race_state.laps = laps;
  double u = (double)(rand_next() & 0x7fffffffu) / 2147483648.0;
  // Off-line, u in [0, 1) puts the drop 13 to 15 seconds in: u = 0.5 gives 14 * 128 = 1792 ticks.
  race_state.drop_tick = net_client.online ? net_client.gate_delay : (int)((13 + 2 * u) * 128);
  race_state.time_trial = lineup == nullptr;
  if (!net_client.online) {
    // Online the table is kept, because source_for reads the riders' names, bikes and looks from
    // it.
    net_client_riders_clear();
    history_clear_all();
  }
  if (!track_choose(play_demo)) return 0;
  if (net_client.online) track_terrain()->deform_locked = 1;

  Lineup working = {};
  if (race_state.time_trial) {
    race_state.last_lap_ticks = race_state.best_lap_ticks = 0;
    working.codes[0] = LINEUP_HUMAN;
    // Starts the clock long after the off-line gate drop, which is below tick 1920.
    race_state.tick = 300 * TICKS_PER_SECOND;
  } else {
    memcpy(working.codes, lineup, sizeof working.codes);
  }
  // Must come before the riders are made, as it may change the codes.
  watched_slot_choose(&working);

  robot_lines_read(robot_skill);
  race_loading_screen("Analyzing lines...");
  robot_lines_prune();
  robot_lines_plan();

  race_loading_screen("Loading bikes...");
  for (int s = 0; s < RACE_SLOTS; s++) rider_make(s, &working);
  // Cleared once the riders are in place and before demo_read_blocks below, so that frames it
  // stores are not wiped.
  history_clear_all();
  if (record_demo) demo_write_open();
  roost_pool_reset();
  line_store_last_picked(-1000000);
  console_printf("%d MB texture memory used\n", (int)(texture_memory_used >> 20));
  textures_purge();
  models_purge();

  // A replayed race keeps the rules its demo's header gave.
  int laps_only = race_state.duration_ticks == 0;
  // Read from race_state, not from the parameters. A timed race gets a lap count too high to
  // reach; 5 laps put halfway at lap 3.
  race_state.laps_to_complete = laps_only ? race_state.laps : 1000000;
  race_state.halfway_lap = laps_only ? (race_state.laps + 1) / 2 : 1000000;
  for (int i = 0; i < track.start_gate_count; i++) track.start_gates[i].swing = 1;
  // Moves the time trial's rider from the start to the run-up before the first demo block is
  // written.
  if (race_state.time_trial) lap_restart();
  demo_write_block(1);
  demo_read_blocks();
  race_state.results_final = 0;
  race_classify();
  int& watched = app_state.watched_slot;
  // The watched slot may hold no rider if its creation failed; the first in the class order takes
  // over.
  if ((watched < 0 || watched >= RACE_SLOTS || !race_state.riders[watched]) && race_state.class_count > 0) {
    watched = race_state.class_table[0].slot;
  }
  // Drops contact joints gathered so far, so the first physics step does not act on contacts from
  // before the riders took their places.
  dJointGroupEmpty(physics_world.contacts);
  Rider* seen = watched >= 0 && watched < RACE_SLOTS ? race_state.riders[watched] : nullptr;
  if (seen && race_state.kinds[watched] == RIDER_LOCAL && race_hooks.setup_apply) race_hooks.setup_apply(seen);
  if (seen) {
    const dReal* p = dBodyGetPosition(rider_frame_body(seen));
    free_camera.x = (float)p[0];
    free_camera.y = (float)p[1] + 5;
    free_camera.z = (float)p[2];
  }
  working_set_adjust();
  zent_log("\023NOFLUSH");
  return 1;
}

// Puts the time trial's rider, who is in slot 0, shortly before the end of the first lap. The
// ghost is dropped even when there is no rider or no gate.
void lap_restart() {
  time_trial_ghost_drop();
  Rider* player = race_state.riders[0];
  if (!player || track.timing_gate_count <= 0) return;
  // Two before the first-lap count: with 10 gates the rider starts at gate 8, and gate 9 then ends
  // the lap. A single-gate lap is held at 0.
  int k = track.lap_layout.first_count - 2;
  if (k < 0) k = 0;
  const TimingGate* gate = lap_gate(k);
  // An angle of a faces (-sin a, -cos a), as start_place shows by stepping back along the
  // opposite; the negated arguments therefore face the rider along the gate's direction.
  rider_lift_place(player, gate->x, gate->z, std::atan2(-gate->dx, -gate->dz));
  dJointGroupEmpty(physics_world.contacts);
  // Cuts the count back to k, so gate k is the next one expected.
  rider_truncate_gates(player, k);
  race_state.last_lap_ticks = 0;
  race_classify();
}

// The track goes last, after the riders that stand on it and the demo files.
void race_free_all() {
  race_riders_free();
  demo_read_close();
  demo_riders_clear();
  demo_write_close();
  track_free();
}
