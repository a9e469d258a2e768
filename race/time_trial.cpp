/*
 * Finds the lap ends of a time trial and turns each of the player's into a new duel with the
 * ghost. The caller takes a snapshot before the clock advances and hands it to the step
 * afterwards; a value that changed marks a lap end. The player's lap end closes both demos, times
 * the lap, may copy the last lap's file over the fastest, then reads the fastest as the new ghost
 * and opens a new recording. All of this works on the shared race_state, track and demo records,
 * with the player in slot 0.
 */
#include "race/time_trial.h"

#include <cstdlib>

#include "core/race_state.h"
#include "files/paths.h"
#include "files/stream.h"
#include "physics/build.h"
#include "physics/catalogue.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "race/classify.h"
#include "race/demo.h"
#include "race/laps.h"
#include "race/track.h"
#include "sound/engine_synth.h"

namespace {

int completed_laps(int slot) {
  const Rider* r = race_state.riders[slot];
  return r ? rider_lap_and_gate(r) : -1;
}

int file_exists(const char* name) {
  Stream* s = stream_open(name, "rb");
  if (s) stream_close(s);
  return s != nullptr;
}

// The riders of the fastest lap's demo in slots 1 and up, standing on the
// finish line with the player.
void ghost_riders_make() {
  int start = track.lap_layout.first_count - 1;
  if (start < 0) start = 0;
  // Demo rider d goes into slot d + 1 because slot 0 is the player's, so at most RACE_SLOTS - 1 of
  // them fit.
  for (int d = 0; d < demo.rider_count && d < RACE_SLOTS - 1; d++) {
    DemoRider& dr = demo.riders[d];
    int slot = d + 1;
    Rider* r = rider_create(bike_name_current(dr.bike), slot, dr.number, dr.body_texture, dr.head_texture,
                            dr.bike_texture, dr.wheels_texture);
    if (!r) continue;
    race_state.riders[slot] = r;
    race_state.kinds[slot] = RIDER_REPLAYED;
    engine_sound_setup(&engine_synths[slot], r, dr.bike_texture);
    rider_freeze(r);
    rider_truncate_gates(r, start);
    dr.slot = slot;
  }
}

void player_lap_end(Rider* player) {
  // Both gate counts are read before the drop, which destroys the rider in slot 1. Without a ghost
  // g is -1, so a count of 0 or more beats it.
  int p = rider_gates_passed(player);
  int g = race_state.riders[1] ? rider_gates_passed(race_state.riders[1]) : -1;
  time_trial_ghost_drop();
  if (track.timing_gate_count <= 0) return;
  char* fast = track_file_name("fastlap.vldemo");
  int fast_exists = file_exists(fast);
  free(fast);
  int t = time_trial_lap_ticks(player);
  race_state.last_lap_ticks = t > 0 ? t : 0;
  // 0 stands for no time in both fields, so the first timed lap becomes the best.
  if (race_state.last_lap_ticks > 0 &&
      (race_state.best_lap_ticks == 0 || race_state.best_lap_ticks >= race_state.last_lap_ticks)) {
    race_state.best_lap_ticks = race_state.last_lap_ticks;
  }
  // With no fastest lap on file the copy is tried even for a lap without a time. Otherwise the lap
  // needs a time and the player must have passed more gates than the ghost at this moment.
  if (!fast_exists || (p > g && race_state.last_lap_ticks > 0)) time_trial_fastest_keep();
  if (demo_read_open()) ghost_riders_make();
  int start = track.lap_layout.first_count - 1;
  rider_truncate_gates(player, start < 0 ? 0 : start);
  rider_gate_update(player);
  demo_write_open();
  demo_write_block(1);
  race_classify();
}

}  // namespace

TimeTrialLaps time_trial_laps_remember() { return {completed_laps(0), completed_laps(1)}; }

int time_trial_lap_ticks(const Rider* rider) {
  int n = track.lap_layout.first_count, m = track.lap_layout.normal_count;
  // With n = 3 and m = 4, gates 2 to 6 must all have a time, and the lap is the time of gate 6
  // less that of gate 2. The test for k < 0 catches an empty first lap.
  for (int k = n - 1; k <= n + m - 1; k++) {
    if (k < 0 || rider_gate_time(rider, k) == -1) return -1;
  }
  return rider_gate_time(rider, n + m - 1) - rider_gate_time(rider, n - 1);
}

void time_trial_step(const TimeTrialLaps* before) {
  Rider* ghost = race_state.riders[1];
  // The ghost comes first, since the player's lap end destroys it and may put a new one in slot 1.
  if (ghost && rider_lap_and_gate(ghost) != before->ghost) {
    int t = time_trial_lap_ticks(ghost);
    if (t > 0 && (race_state.best_lap_ticks == 0 || t < race_state.best_lap_ticks)) race_state.best_lap_ticks = t;
  }
  Rider* player = race_state.riders[0];
  if (player && rider_lap_and_gate(player) != before->player) player_lap_end(player);
}

void time_trial_ghost_drop() {
  demo_read_close();
  // The last block is written while the recording is still open and the riders still stand in
  // their slots.
  demo_write_block(1);
  demo_write_close();
  demo.rider_count = 0;
  for (int s = 1; s < RACE_SLOTS; s++) {
    engine_sound_free(&engine_synths[s]);
    if (race_state.riders[s]) rider_destroy(race_state.riders[s]);
    race_state.riders[s] = nullptr;
    race_state.kinds[s] = RIDER_REPLAYED;
  }
}

int time_trial_fastest_keep() {
  char* last = track_file_name("lastlap.vldemo");
  char* fast = track_file_name("fastlap.vldemo");
  char* temporary = track_file_name("fastlap.vldemo.tmp");
  int ok = 0;
  if (Stream* from = stream_open(last, "rb")) {
    if (Stream* to = stream_open(temporary, "wb")) {
      ok = 1;
      char block[1024];
      int got;
      while ((got = stream_read(from, block, sizeof block)) > 0) {
        if (stream_write(to, block, got) != got) ok = 0;
      }
      // Buffered data may fail to reach the disk only here, so the flush is checked before the
      // temporary file may replace the fastest lap.
      if (stream_flush(to) != 0) ok = 0;
      stream_close(to);
      if (ok) ok = file_replace(temporary, fast);
      if (!ok) file_remove(temporary);
    }
    stream_close(from);
  }
  free(last);
  free(fast);
  free(temporary);
  return ok;
}
