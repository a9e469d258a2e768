/*
 * Compares a rider's gate times with those of a classified rider to tell who is off the pace, and
 * turns that into an answer per slot. rider_slow_at_gate judges one span, rider_off_course tries
 * the recent ones, and the two slot functions combine the result with the net client's state and
 * the age of the replayed states. They work from the shared race state and leave it unchanged.
 */
#include "race/ghosting.h"

#include "core/app_state.h"
#include "core/race_state.h"
#include "net/client.h"
#include "physics/rider.h"
#include "race/history.h"

GhostRules ghost_rules = {10, 1.5f};

namespace {

// One second, at 128 ticks a second.
constexpr int FRESH_TICKS = 128;

bool slot_has_rider(int slot) { return slot >= 0 && slot < RACE_SLOTS && race_state.riders[slot]; }

}  // namespace

void ghost_rules_reset() { ghost_rules = GhostRules{10, 1.5f}; }

// With W = 10, F = 1.5 and a reference span of 256 ticks (2 s), the limit is 1.5 * 2 + 10 = 13 s,
// so a span of 1664 ticks or more counts as slow.
int rider_slow_at_gate(const Rider* rider, int j) {
  long long a = race_state.drop_tick;
  for (int k = j - 1; k >= 0 && k >= j - 3; k--) {
    int t = rider_gate_time(rider, k);
    if (t != -1) {
      a = t;
      break;
    }
  }
  long long b = race_state.tick;
  for (int k = j < 0 ? 0 : j; k < rider->gates_passed; k++) {
    int t = rider_gate_time(rider, k);
    if (t != -1) {
      b = t;
      break;
    }
  }
  for (int i = 0; i < race_state.class_count; i++) {
    const ClassEntry& e = race_state.class_table[i];
    if (!slot_has_rider(e.slot)) continue;
    // The table is walked in order, and the first rider present who has not passed gate j settles
    // the answer as not slow.
    if (e.gates_passed <= j) return 0;
    const Rider* reference = race_state.riders[e.slot];
    int t0 = rider_gate_time(reference, j - 1), t1 = rider_gate_time(reference, j);
    if (t0 == -1 || t1 == -1) continue;
    double s = (double)t1 - t0;
    double W = ghost_rules.off_course_bias, F = ghost_rules.off_course_scale;
    return a / 128.0 + F * s / 128.0 + W <= b / 128.0 ? 1 : 0;
  }
  return 0;
}

int rider_off_course(Rider* rider) {
  if (rider_finished(rider)) return 1;
  int g = rider->gates_passed;
  if (g == 0) return 1;
  // With g = 5 this tries gates 2 to 5. Gate g is not passed yet, so its span runs to the current
  // tick and a rider who stops turns slow as the clock runs on.
  for (int j = g - 3 > 1 ? g - 3 : 1; j <= g; j++)
    if (rider_slow_at_gate(rider, j)) return 1;
  return 0;
}

int rider_ghost_to_client(int slot) {
  int client = net_client.slot;
  if (!net_client.online || !slot_has_rider(slot) || !slot_has_rider(client) || slot == client) return 0;
  if (race_state.class_count <= 1) return 0;
  if (((double)race_state.tick - race_state.drop_tick) / 128 < ghost_rules.off_course_bias) return 0;
  if (rider_off_course(race_state.riders[client])) return 0;
  return rider_off_course(race_state.riders[slot]);
}

int rider_ghosted(int slot) {
  if (!slot_has_rider(slot)) return 1;
  bool online = net_client.online != 0;
  int kind = race_state.kinds[slot];
  if (online && net_client.start_position == NET_NO_START_POSITION && kind == RIDER_LOCAL && slot != app_state.watched_slot) return 1;
  if (kind == RIDER_LOCAL || kind == RIDER_ROBOT) return 0;
  // The two states replay blends at its target: the clock, or a second
  // behind it while watching on-line.
  int older, newer;
  long long tick = race_state.tick;
  int target = online && net_client.start_position == NET_NO_START_POSITION ? race_state.tick - 127 : race_state.tick;
  if (!history_span(slot, target, &older, &newer)) return 1;
  // This measures against the clock itself, not the delayed target, so states more than a second
  // away from now do not count as fresh.
  if (tick < (long long)older - FRESH_TICKS || tick > (long long)newer + FRESH_TICKS) return 1;
  int client = net_client.slot;
  if (!online || !slot_has_rider(client)) return 0;
  if (slot != client && tick - net_client.riders[slot].newest_tick >= FRESH_TICKS) return 1;
  return rider_ghost_to_client(slot);
}
