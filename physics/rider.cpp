/*
 * Gives other subsystems read access to a rider, keeps its gate times, and works out laps, lap
 * times and the finish from them. Gate times are ticks in a growing array where -1 marks a missing
 * gate, while gates_passed is a separate count that storing a time does not advance. The lap
 * functions combine that count with the track's layout, whose first lap may have a different
 * number of gates from the later ones. A last check decides whether the rider's bodies hold usable
 * numbers for a world step.
 */
#include "physics/rider.h"

#include <cmath>

#include "assets/textures.h"
#include "core/race_state.h"
#include "core/track.h"
#include "platform/vector.h"
#include "terrain/terrain.h"

dBodyID rider_frame_body(const Rider* rider) { return rider->body[BODY_FRAME]; }
dBodyID rider_torso_body(const Rider* rider) { return rider->body[BODY_TORSO]; }
float rider_throttle(const Rider* rider) { return rider->throttle; }
float rider_clutch(const Rider* rider) { return rider->clutch; }
int rider_gear(const Rider* rider) { return rider->gear; }
const char* rider_bike_name(const Rider* rider) { return rider->model.name; }
const char* rider_engine_class(const Rider* rider) { return rider->model.engine_class; }
const char* rider_number(const Rider* rider) { return rider->number; }

const char* rider_body_texture_name(const Rider* rider) { return texture_name(rider->body_texture); }
const char* rider_head_texture_name(const Rider* rider) { return texture_name(rider->head_texture); }
const char* rider_bike_texture_name(const Rider* rider) { return texture_name(rider->bike_texture); }
const char* rider_wheels_texture_name(const Rider* rider) { return texture_name(rider->wheels_texture); }

// The limit is the array's count, not gates_passed, so a time stored ahead of that count is
// returned too.
int rider_gate_time(const Rider* rider, int k) {
  if (k < 0 || k >= rider->gate_times.count) return -1;
  return ((const int*)rider->gate_times.items)[k];
}

int rider_gates_passed(const Rider* rider) { return rider->gates_passed; }

void rider_set_gate_time(Rider* rider, int k, int tick) {
  if (k < 0 || k >= RIDER_GATES_MAX) return;
  const int missing = -1;
  // With 2 entries and k = 4, three -1 entries are appended before slot 4 is written. If an append
  // fails midway, the entries added so far stay and read as gates not crossed.
  while (rider->gate_times.count <= k) {
    if (!zent_vector_append(&rider->gate_times, &missing)) return;
  }
  ((int*)rider->gate_times.items)[k] = tick;
}

void rider_truncate_gates(Rider* rider, int k) {
  if (k < 0) k = 0;
  // Must come before gates_passed is overwritten, as it compares with the old count.
  if (rider->gates_passed > k) rider->finished = 0;
  if (rider->gate_times.count > k) rider->gate_times.count = k;
  rider->gates_passed = k;
  rider->incident = 0;
}

int rider_lap_and_gate(const Rider* rider) {
  const LapLayout& lap = track.lap_layout;
  int n = lap.first_count, m = lap.normal_count;
  if (track.timing_gate_count <= 0 || n <= 0 || m <= 0 || rider->gates_passed < n) return 0;
  // With 3 gates in the first lap and 4 in later ones, 3 to 6 gates passed give 1 lap and 7 give
  // 2.
  return (rider->gates_passed - n) / m + 1;
}

float rider_lap_time(const Rider* rider, int j) {
  const LapLayout& lap = track.lap_layout;
  int n = lap.first_count, m = lap.normal_count;
  if (track.timing_gate_count <= 0 || n <= 0 || m <= 0) return 0;
  int laps = rider_lap_and_gate(rider);
  if (j < 0) j = laps;
  if (j <= 0 || j > laps) return 0;
  // Index of the gate that ends lap j. With 3 and 4 gates, lap 2 ends at gate 6 and starts at gate
  // 2. As j is at most the completed laps, the index stays below gates_passed and fits an int.
  long long end_gate = n - 1 + (long long)(j - 1) * m;
  int end = rider_gate_time(rider, (int)end_gate);
  int start = j == 1 ? race_state.drop_tick : rider_gate_time(rider, (int)(end_gate - m));
  if (end == -1 || start == -1) return 0;
  return (float)(end - start) * (1.0f / 128);
}

int rider_has_incident(const Rider* rider) { return rider->incident != 0 && rider->finished == 0; }

// The finish is judged by time, not by distance: a lapped rider is done once the last lap it
// completed ended no earlier than the leader's final gate.
int rider_finished(Rider* rider) {
  if (rider->finished) return 1;
  const LapLayout& lap = track.lap_layout;
  int g1 = lap.first_count, gn = lap.normal_count;
  if (track.timing_gate_count <= 0 || g1 <= 0 || gn <= 0 || race_state.class_count <= 0) return 0;
  int laps = race_state.laps_to_complete;
  // For 3 laps with 3 and 4 gates this is gate 10, so the leader needs at least 11 gates passed.
  // With 0 laps it is gate 0.
  long long last = laps == 0 ? 0 : (long long)(laps - 1) * gn + g1 - 1;
  const ClassEntry& leader = race_state.class_table[0];
  if (leader.gates_passed <= last) return 0;
  if (leader.slot < 0 || leader.slot >= RACE_SLOTS || !race_state.riders[leader.slot]) return 0;
  int leader_tick = rider_gate_time(race_state.riders[leader.slot], (int)last);
  if (leader_tick == -1) return 0;
  int lap_end = 0;
  // Rounds down to the gate that ended the last completed lap: with 3 and 4 gates, 8 passed give
  // gate 6. Within the first lap gate 0 is used.
  if (rider->gates_passed >= g1) lap_end = g1 - 1 + (rider->gates_passed - g1) / gn * gn;
  int tick = rider_gate_time(rider, lap_end);
  if (tick == -1 || tick < leader_tick) return 0;
  rider->finished = 1;
  return 1;
}

namespace {

// 1 when the vector is finite and no longer than limit.
bool vector_within(const dReal* v, double limit) {
  double length2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  return length2 <= limit * limit;  // false for NaN and infinity
}

// Both comparisons are false for NaN, so a broken number counts as outside.
bool within(double v, double lo, double hi) { return v >= lo && v <= hi; }

}  // namespace

int rider_bodies_sound(const Rider* rider, const Terrain* ground) {
  double reach = RIDER_SOUND_REACH;
  // The ground spans 0 to world_size in x and z, with y as height. Without a ground the bounds
  // shrink to the reach around the origin.
  double side = ground ? ground->world_size : 0;
  double low = ground ? ground->min_height : 0, high = ground ? ground->max_height : 0;
  for (dBodyID body : rider->body) {
    const dReal* p = dBodyGetPosition(body);
    if (!within(p[0], -reach, side + reach) || !within(p[2], -reach, side + reach) ||
        !within(p[1], low - reach, high + reach))
      return 0;
    const dReal* q = dBodyGetQuaternion(body);
    double n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    // This is the squared length, so lengths of about 0.71 to 1.41 pass: ample room for rounding,
    // while a zero quaternion fails.
    if (!within(n, 0.5, 2)) return 0;  // ODE keeps it of unit length
    // Force and torque are the sums waiting for the next step, so they are worth checking after
    // the forces are added and before the step runs.
    if (!vector_within(dBodyGetLinearVel(body), RIDER_SOUND_SPEED) ||
        !vector_within(dBodyGetAngularVel(body), RIDER_SOUND_SPIN) ||
        !vector_within(dBodyGetForce(body), RIDER_SOUND_FORCE) ||
        !vector_within(dBodyGetTorque(body), RIDER_SOUND_FORCE))
      return 0;
  }
  return 1;
}
