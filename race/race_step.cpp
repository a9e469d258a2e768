/*
 * Moves the race on by one tick, its passes sharing race_state, track and net_client. Contacts are
 * gathered first, the world step uses them, and the group is emptied straight after. The riders'
 * own step follows, then gates, clock, demo and time trial. A slot's kind decides which passes
 * treat it: replayed riders are placed from history, robots are driven, and on-line the local
 * rider comes under the false start rule.
 */
#include "race/race_step.h"

#include <cmath>

#include "core/app_state.h"
#include "core/race_state.h"
#include "files/util.h"
#include "net/client.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "physics/rider_contact.h"
#include "physics/roost.h"
#include "physics/setters.h"
#include "physics/step.h"
#include "physics/suspension.h"
#include "physics/world.h"
#include "race/classify.h"
#include "race/demo.h"
#include "race/ghosting.h"
#include "race/history.h"
#include "race/laps.h"
#include "race/rider_rescue.h"
#include "race/statue_grid.h"
#include "race/time_trial.h"
#include "race/track.h"
#include "robots/driver.h"

void (*race_world_step_failed)() = fatal_out_of_memory;
void (*race_step_observer)(int stage, int slot) = nullptr;

namespace {

void observe(int stage, int slot = -1) {
  if (race_step_observer) race_step_observer(stage, slot);
}

// The riders of one tick's passes, kept between ticks.
Rider* simulated[RACE_SLOTS];
// Both lists are packed afresh from index 0 by the pass that uses them. Entries past that pass's
// own count may be left from an earlier tick and must not be read.
Rider* occupied[RACE_SLOTS];

// On-line without a start position of one's own the client only watches,
// a second behind the server.
int watching_only() { return net_client.online && net_client.start_position == NET_NO_START_POSITION; }

// After the sort, b starts above a, so each pair meets once with the earlier-sorted rider first:
// A, B, C give AB, AC, BC.
void contacts_offline() {
  int count = 0;
  for (int s = 0; s < RACE_SLOTS; s++) {
    Rider* r = race_state.riders[s];
    if (!r || race_state.kinds[s] == RIDER_REPLAYED) continue;
    rider_statue_contacts(r);
    simulated[count++] = r;
  }
  heap_sort(simulated, count, sizeof(Rider*), compare_rider_speed);
  for (int a = 0; a < count; a++) {
    for (int b = a + 1; b < count; b++) riders_collide(simulated[a], simulated[b], 0);
  }
}

// Only the client's own rider meets the others, and only those the server
// still speaks of and that are not ghosts.
void contacts_online() {
  int own = net_client.slot;
  int count = 0;
  for (int s = 0; s < RACE_SLOTS; s++) {
    Rider* r = race_state.riders[s];
    if (!r || s == own || race_state.kinds[s] != RIDER_REPLAYED) continue;
    // With 128 ticks to the second, at tick 1000 a rider last heard of at 873 still counts, while
    // one at 872 is skipped.
    if (race_state.tick - net_client.riders[s].newest_tick >= TICKS_PER_SECOND) continue;
    if (rider_ghost_to_client(s)) continue;
    simulated[count++] = r;
  }
  Rider* local = own >= 0 && own < RACE_SLOTS ? race_state.riders[own] : nullptr;
  if (!local) return;
  rider_statue_contacts(local);
  // A client without a start position still gets its statue contacts above, but meets no riders.
  if (net_client.start_position == NET_NO_START_POSITION) return;
  heap_sort(simulated, count, sizeof(Rider*), compare_rider_speed);
  for (int i = 0; i < count; i++) {
    Rider* other = simulated[i];
    if (riders_collide(local, other, 1)) {
      // The wake comes before the live test, so that the test sees the rider's state after the
      // touch.
      rider_wake_on_contact(other);
      if (rider_is_live(other)) rider_statue_contacts(other);
    }
  }
}

void roost_throw() {
  int n = 0;
  for (int s = 0; s < RACE_SLOTS; s++) {
    if (race_state.riders[s]) occupied[n++] = race_state.riders[s];
  }
  for (int v = 0; v < n; v++) {
    // With 3 riders, tick 10 serves indices 1, 2, 0 and tick 11 serves 2, 0, 1. The unsigned sum
    // keeps the index in range, and with no riders the loop never reaches the modulo.
    Rider* r = occupied[(unsigned)(race_state.tick + v) % (unsigned)n];
    observe(STAGE_ROOST, r->slot);
    rider_roost_emit(r, race_state.kinds[r->slot] != RIDER_REPLAYED);
  }
}

// On-line, the local rider is held after rolling before the drop.
void false_start_rule(Rider* rider) {
  // The hold is applied again on every tick of the penalty, just before the bike's step, so it
  // replaces controls set earlier in the tick.
  if (race_state.false_start_ticks > 0) {
    race_state.false_start_ticks--;
    rider_set_front_brake(rider, 1);
    rider_set_rear_brake(rider, 1);
    rider_set_back_up(rider, 0);
    rider_set_clutch(rider, 0);
    rider_set_throttle(rider, 0);
    rider_set_dab(rider, 1);
    return;
  }
  if (race_state.tick > race_state.drop_tick) return;
  rider_set_dab(rider, 1);
  const dReal* p = dBodyGetPosition(rider_frame_body(rider));
  double d2 = 0;
  for (int k = 0; k < 3; k++) {
    double d = p[k] - race_state.start_position[k];
    d2 += d * d;
  }
  // The distance is compared squared, 9 for 3 units: a move of 1, 2, 2 gives 1 + 4 + 4 = 9 and
  // already counts.
  if (d2 >= 9) {
    // Rolling 256 ticks early gives 15 * 128 + 256 = 2176 ticks, so the hold ends about 15 s after
    // the drop however early the rider left.
    race_state.false_start_ticks = 15 * TICKS_PER_SECOND + race_state.drop_tick - race_state.tick;
    console_print("15 second false start penalty");
  }
}

void riders_step() {
  int online = net_client.online;
  for (int s = 0; s < RACE_SLOTS; s++) {
    Rider* r = race_state.riders[s];
    if (!r) continue;
    int kind = race_state.kinds[s];
    if (kind == RIDER_ROBOT) {
      observe(STAGE_ROBOT, s);
      robot_drive(r);
    }
    if (online && kind == RIDER_REPLAYED) rider_activity_decay(r);
    if (online && kind == RIDER_LOCAL) false_start_rule(r);
    observe(STAGE_PHYSICS, s);
    rider_physics_step(r);
    // On-line the gate crossings of replayed riders are not counted here; off-line those of every
    // kind are.
    if (!online || kind == RIDER_LOCAL) {
      observe(STAGE_GATES, s);
      rider_gate_update(r);
    }
  }
}

// The start gates stand tilted by 33.75 degrees until the drop and fall
// flat in 1/8 s. Only a rider driving into a gate holds it up, so pushing
// gains no early start; one merely resting on it lets it fall. The end of
// the 10 s after the drop stops only the gates already down: a gate still
// up falls once nobody pushes it. A time trial starts long past the drop
// and leaves its gates as they stand.
void start_gates_swing() {
  // The same 127 ticks are taken off replay_tick in race_step, so a watcher sees the gates fall in
  // time with the delayed riders.
  int d = race_state.drop_tick + (watching_only() ? 127 : 0);
  if (race_state.time_trial && race_state.tick > d + 10 * TICKS_PER_SECOND) return;
  Statue* statues = (Statue*)track.statues.items;
  for (int i = 0; i < track.start_gate_count; i++) {
    StartGate& g = track.start_gates[i];
    if (g.statue < 0 || g.statue >= track.statues.count || !(g.swing > 0)) continue;
    Statue& s = statues[g.statue];
    // Each tick takes off 1/16, so a swing of 1 reaches 0 in 16 ticks. The push must carry the
    // present tick, which is why the contacts run earlier and the clock moves on later.
    if (race_state.tick > d && s.last_push_tick != race_state.tick) g.swing = std::fmax(0.0f, g.swing - 8.0f / 128);
    float ground[3][3];
    ground_orientation(ground, s.x, s.z, s.angle);
    // Swing scales the tilt in radians: 1 gives 33.75 degrees, 0.5 gives 16.875.
    float a = g.swing * 0.5890486225480862f;
    float c = std::cos(a), sn = std::sin(a);
    for (int r = 0; r < 3; r++) {
      // The ground's frame is turned about its own first axis, so column 0 stays and the other two
      // mix. Starting from the ground each time keeps rounding errors from adding up.
      s.orientation[r][0] = ground[r][0];
      s.orientation[r][1] = ground[r][1] * c - ground[r][2] * sn;
      s.orientation[r][2] = ground[r][1] * sn + ground[r][2] * c;
    }
  }
}

void suspension_trace_sample() {
  SuspensionTrace& t = suspension_trace;
  if (!t.on) return;
  if (t.index >= TRACE_LENGTH) {
    t = SuspensionTrace{{}, {}, {}, {}, {}, {}, 0, 1};
  }
  int w = app_state.watched_slot;
  const Rider* r = w >= 0 && w < RACE_SLOTS ? race_state.riders[w] : nullptr;
  if (r) {
    int i = t.index;
    rider_fork_telemetry(r, &t.fork_position[i], &t.fork_speed[i], &t.fork_damping[i]);
    rider_shock_telemetry(r, &t.shock_position[i], &t.shock_speed[i], &t.shock_damping[i]);
  }
  // The index wraps, so the oldest sample is overwritten next. It moves on even without a watched
  // rider, leaving the old values at that place.
  t.index = t.index == TRACE_LENGTH - 1 ? 0 : t.index + 1;
}

int any_rider() {
  for (Rider* r : race_state.riders) {
    if (r) return 1;
  }
  return 0;
}

}  // namespace

void race_step() {
  // Without a track or riders the clock still runs, but nothing is simulated, classified or
  // written to the demo.
  if (!track.folder_name || !any_rider()) {
    race_state.tick++;
    return;
  }
  int online = net_client.online;
  int replay_tick = race_state.tick - (watching_only() ? 127 : 0);
  observe(STAGE_REPLAY);
  for (int s = 0; s < RACE_SLOTS; s++) {
    if (race_state.riders[s] && race_state.kinds[s] == RIDER_REPLAYED) history_play_slot(s, replay_tick);
  }
  // Taken before riders_step can count a crossing, so time_trial_step gets the laps as they stood
  // before this tick.
  TimeTrialLaps laps = time_trial_laps_remember();
  observe(STAGE_CONTACTS);
  if (online) contacts_online();
  else contacts_offline();
  roost_throw();
  race_riders_rescue();
  observe(STAGE_WORLD_STEP);
  if (!dWorldStep(physics_world.world, PHYSICS_STEP)) race_world_step_failed();
  observe(STAGE_CONTACTS_EMPTIED);
  // Contact joints last until their group is emptied; left in place, they would act again in the
  // next world step.
  dJointGroupEmpty(physics_world.contacts);
  if (physics_world.erosion > 0) {
    observe(STAGE_RUTS);
    for (int s = 0; s < RACE_SLOTS; s++) {
      if (race_state.riders[s] && race_state.kinds[s] != RIDER_REPLAYED) rider_ruts_update(race_state.riders[s]);
    }
  }
  riders_step();
  observe(STAGE_ROOST_UPDATE);
  roost_update();
  observe(STAGE_GATE_SWING);
  start_gates_swing();
  observe(STAGE_CLOCK);
  race_state.tick++;
  // Every 512 ticks, or 4 s, at ticks 511, 1023 and so on, counted after the clock has moved.
  if (online && race_state.tick % 512 == 511) race_classify();
  observe(STAGE_DEMO);
  demo_write_block(0);
  demo_read_blocks();
  if (race_state.time_trial) {
    observe(STAGE_TIME_TRIAL);
    time_trial_step(&laps);
  }
  observe(STAGE_TRACE);
  suspension_trace_sample();
}
