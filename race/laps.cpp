/*
 * Counts a rider's way round the track: each tick the front wheel is tested against a few gates
 * around the rider's gate count. An accepted gate gets its time, may close a racing-line segment
 * for the learning, and has the class order rebuilt; at a lap's end it can also finish the rider.
 * The gate count maps to a lap entry, which holds both the gate's index and whether a segment ends
 * there.
 */
#include "race/laps.h"

#include "core/race_state.h"
#include "physics/rider.h"
#include "race/classify.h"
#include "race/track.h"
#include "robots/driver.h"
#include "robots/learning.h"

namespace {

// The lap entry of a rider's k-th gate.
int lap_entry(int k) {
  // With 10 first-lap and 8 normal-lap gates, k = 20 gives entry 10 + 10 % 8 = 12.
  const LapLayout& lap = track.lap_layout;
  int n = lap.first_count, m = lap.normal_count;
  int i = k < n ? k : n + (k - n) % m;
  return lap.entries[i];
}

// A test of place, not of motion: the point must lie within the gate's radius, height ignored, and
// on or beyond its line.
int crossed(const TimingGate* gate, const float p[3]) {
  float dx = p[0] - gate->x, dz = p[2] - gate->z;
  return dx * dx + dz * dz <= gate->radius * gate->radius && dx * gate->dx + dz * gate->dz >= 0;
}

int timed() {
  const LapLayout& lap = track.lap_layout;
  return track.timing_gate_count > 0 && lap.first_count > 0 && lap.normal_count > 0;
}

void gate_accept(Rider* rider, int k, int expected) {
  const LapLayout& lap = track.lap_layout;
  int n = lap.first_count, m = lap.normal_count;
  if (rider->incident) line_learning_cancel(rider);
  // The count stands at k while the segment is learned and moves to k + 1 only afterwards.
  rider->gates_passed = k;
  rider_set_gate_time(rider, k, race_state.tick);
  if (lap_gate_is_boundary(k)) line_learning_segment(rider, k, expected);
  rider->gates_passed = k + 1;
  int g = rider->gates_passed;
  if (g - n >= 0 && (g - n) % m == 0 && !rider->finished) {
    long long laps = race_state.laps_to_complete;
    // Index of the leader's final gate: 3 laps with n = 10 and m = 8 give 10 + 16 - 1 = 25. Once
    // the leader is past it, a lapped rider finishes at the next lap end.
    long long last = laps == 0 ? 0 : n + (laps - 1) * m - 1;
    int leader_gates = race_state.class_count > 0 ? race_state.class_table[0].gates_passed : 0;
    if (leader_gates > last || rider_lap_and_gate(rider) >= laps) {
      rider->finished = 1;
      if (race_state.kinds[rider->slot] == RIDER_ROBOT) robot_finish_slowdown(rider);
    }
  }
  race_classify();
  rider->incident = 0;
}

}  // namespace

const TimingGate* lap_gate(int k) {
  // Entries from LAP_ENTRY_NO_SEGMENT up carry a gate index plus that mark; the modulo strips it.
  int e = lap_entry(k) % LAP_ENTRY_NO_SEGMENT;
  if (e < 0 || e >= track.timing_gate_count) e = 0;
  return &track.timing_gates[e];
}

int lap_gate_is_boundary(int k) { return lap_entry(k) < LAP_ENTRY_NO_SEGMENT; }

int lap_gate_ends_lap(int k) {
  const LapLayout& lap = track.lap_layout;
  int d = k + 1 - lap.first_count;
  return d >= 0 && d % lap.normal_count == 0;
}

void rider_gate_update(Rider* rider) {
  if (!timed() || rider_finished(rider)) return;
  line_learning_tick(rider);
  const dReal* wheel = dBodyGetPosition(rider->body[BODY_FRONT_WHEEL]);
  const float p[3] = {(float)wheel[0], (float)wheel[1], (float)wheel[2]};
  int g = rider->gates_passed;
  int gap = 0;
  // The gate just passed (g - 1) is never tested: standing on it counts once.
  static const int WINDOW[] = {-3, -2, 0, 1, 2};
  for (int i : WINDOW) {
    int k = g + i;
    if (k < 0) continue;
    int missing = rider_gate_time(rider, k) == -1;
    if (missing) gap = 1;
    if (crossed(lap_gate(k), p)) {
      // A gate behind counts only when it, or the one tested before it, has no time. Accepting it
      // sets the count back to k + 1.
      if (i < 0 && !gap) continue;
      gate_accept(rider, k, i == 0);
      return;
    }
    if (missing && lap_gate_ends_lap(k)) return;
  }
}

int segments_passed(int c) {
  const LapLayout& lap = track.lap_layout;
  int n = lap.first_count;
  int m = lap.normal_count;
  if (c <= 0 || n <= 0) return 0;
  int count = 0;
  if (c < n) {
    for (int k = 0; k < c; k++) count += lap.entries[k] < LAP_ENTRY_NO_SEGMENT;
    return count;
  }
  if (m <= 0) return lap.first_segments;
  int into = (c - n) % m;
  count = lap.first_segments + ((c - n) / m) * lap.normal_segments;
  // Adds the unfinished lap: for n = 10, m = 8, c = 23, one whole normal lap plus entries 10 to
  // 14.
  for (int k = c - into; k < c; k++) count += lap.entries[n + (k - n) % m] < LAP_ENTRY_NO_SEGMENT;
  return count;
}
