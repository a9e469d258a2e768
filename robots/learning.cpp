/*
 * Records the lines human riders take, offers them to the line store, and keeps score of how
 * stored lines serve the robots. line_learning_tick samples a human's motion into one of two
 * buffers chosen by segment parity, and line_learning_segment acts at each segment boundary. There
 * a human's previous segment may replace a stored line, while a robot's ride adds times or a fail
 * to the line it followed, found through line_ids. Both judgements run one segment late, because a
 * line is timed to the end of the segment after it.
 */
#include "robots/learning.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/race_state.h"
#include "files/util.h"
#include "physics/lap_hooks.h"
#include "physics/rider.h"
#include "physics/steering.h"
#include "platform/log.h"
#include "platform/vector.h"
#include "robots/control.h"
#include "robots/lines.h"
#include "robots/robot_env.h"
#include "robots/robot_math.h"

using namespace robot_math;

namespace {

// In ticks: a quarter of a second at 128 ticks a second.
enum { SAMPLE_EVERY = 32 };

const LineSample* buffer_samples(const ZentVector& v) { return (const LineSample*)v.items; }

void buffer_empty(ZentVector* v) { v->count = 0; }

int saturating_add(int a, int b) {
  int64_t s = (int64_t)a + b;
  return s > INT_MAX ? INT_MAX : (int)s;
}

// The boundary gates at or before G: b2 = G and the two before it, -1 once
// the walk passes the race start.
void boundaries_before(int G, int b[3]) {
  // With boundaries at gates 3, 7 and 12, G = 12 gives {3, 7, 12} and G = 3 gives {-1, -1, 3}.
  b[2] = G;
  int k = G - 1;
  for (int n = 1; n >= 0; n--) {
    while (k >= 0 && !lap_gate_boundary(k)) k--;
    b[n] = k;
    if (k >= 0) k--;
  }
}

// A gate time of -1 marks a gate not passed; a negative from starts the check at gate 0.
bool gates_present(const Rider* rider, int from, int to) {
  for (int k = from < 0 ? 0 : from; k <= to; k++)
    if (rider_gate_time(rider, k) == -1) return false;
  return true;
}

// A boundary before the race start counts as tick 0, so the first segment is timed from there.
int tick_at(const Rider* rider, int b) { return b < 0 ? 0 : rider_gate_time(rider, b); }

// Id 0 means no line to line_credit, so segments already picked earn no times after a failure.
void ids_clear(Rider* rider) {
  for (int& id : rider->robot.line_ids) id = 0;
}

// Equal means the same number of points, each within 1/16 ft in place and 1/16 in speed.
bool same_line(const LineSlot& slot, const ZentVector& buffer) {
  if (!slot.samples || slot.count != buffer.count) return false;
  const LineSample* b = buffer_samples(buffer);
  for (int i = 0; i < slot.count; i++) {
    const LineSample& a = slot.samples[i];
    float dx = a.x - b[i].x, dy = a.y - b[i].y, dz = a.z - b[i].z;
    if (std::fabs(a.speed - b[i].speed) > 1.0f / 16 || dx * dx + dy * dy + dz * dz > 1.0f / 256) return false;
  }
  return true;
}

// A human's segment L, ridden from boundary b0 to b1 and followed up to b2,
// offered to its row.
void line_learn(Rider* rider, const int b[3], int L) {
  // mid times the segment alone; end runs on through the next one, so the state a line leaves the
  // rider in counts too.
  const ZentVector& buffer = rider->robot.sample_buffers[L & 1];
  int T0 = tick_at(rider, b[0]), T1 = tick_at(rider, b[1]), T2 = tick_at(rider, b[2]);
  int mid = T1 - T0, end = T2 - T0;
  int r = line_fold(L);
  LineSlot* row = line_row(r);
  if (!row) return;
  bool debug = robot_debug_level() != 0;
  if (buffer.count == 0 || (rider->robot.cancelled & (1 << (L & 1)))) {
    if (debug) zent_log("auto pilot: %d canceled\n", r);
    return;
  }
  for (int i = 0; i < LINE_SLOTS; i++)
    if (same_line(row[i], buffer)) {
      if (debug) zent_log("auto pilot: %d rejected (duplicate)\n", r);
      return;
    }
  // A free slot is taken first; only a full row gives up a line.
  int victim = -1;
  for (int i = 0; i < LINE_SLOTS && victim < 0; i++)
    if (!line_slot_held(row[i])) victim = i;
  if (victim < 0) victim = robot_line_evict_choice(row);
  if (victim < 0) return;
  LineSlot& slot = row[victim];
  // The newcomer must beat the slot's score by a clear margin: with end = 4000 ticks, a slot
  // scoring 4999 stays and one scoring 5000 is replaced. The 64-bit product cannot overflow.
  if (robot_line_score(&slot) < (5 * (int64_t)end) / 4) {
    if (debug) zent_log("auto pilot: %d rejected (too slow)\n", r);
    return;
  }
  if (debug) {
    double mean_mid = slot.tests > 0 ? (double)(slot.sum_mid / slot.tests) * TICK : 0;
    double mean_end = slot.tests > 0 ? (double)(slot.sum_end / slot.tests) * TICK : 0;
    zent_log("auto pilot: evicting %d (times: %.2f %.2f tested (%d %d): %.2f %.2f repl: %f %f)\n", r,
             (double)slot.mid_ticks * TICK, (double)slot.end_ticks * TICK, slot.tests, slot.fails, mean_mid, mean_end,
             (double)mid * TICK, (double)end * TICK);
  }
  // The slot owns its own copy, since the buffer is emptied and refilled for a later segment.
  LineSample* copy = (LineSample*)alloc_or_die(sizeof(LineSample) * (size_t)buffer.count);
  memcpy(copy, buffer.items, sizeof(LineSample) * (size_t)buffer.count);
  free(slot.samples);
  slot.samples = copy;
  slot.count = buffer.count;
  slot.mid_ticks = mid;
  slot.end_ticks = end;
  slot.tests = 0;
  slot.best_mid = slot.best_end = LINE_NO_TIME;
  slot.sum_mid = slot.sum_end = 0;
  slot.fails = 0;
  // A new id keeps robots still riding the replaced line from scoring this one: their old id no
  // longer matches.
  slot.id = ++line_id_counter;
}

// Whether the robot was still on its path at the boundary: near the line
// through the points either side of it, and not much faster than both.
bool robot_off_path(const Rider* rider) {
  // True means off the path, also when either point is missing.
  int k = (int)robot_path_index(rider);
  const LineSample* p0 = path_at(rider, k - 1);
  const LineSample* p1 = path_at(rider, k);
  if (!p0 || !p1) return true;
  float P[3], vel[3];
  body_position(rider->body[BODY_FRAME], P);
  body_velocity(rider->body[BODY_FRAME], vel);
  float d[3] = {p1->x - p0->x, p1->y - p0->y, p1->z - p0->z};
  float e[3] = {P[0] - p0->x, P[1] - p0->y, P[2] - p0->z};
  float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  float ee = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
  float off2 = ee;
  if (dd > 0) {
    float de = d[0] * e[0] + d[1] * e[1] + d[2] * e[2];
    // Squared distance from the line through both points, by Pythagoras; the limit of 16 is 4 ft.
    // Coinciding points leave the plain distance to p0.
    off2 = ee - de * de / dd;
  }
  if (off2 > 16) return true;
  // Between points at speeds 30 and 32 the robot is too fast above about 34.1. Recorded speeds are
  // negative in the air, hence fabs.
  float v = 0.9375f * length3(vel);
  return v > std::fabs(p0->speed) && v > std::fabs(p1->speed);
}

void line_credit(int row, int id, int mid, int end) {
  LineSlot* r = line_row(row);
  if (!r || id == 0) return;
  for (int i = 0; i < LINE_SLOTS; i++) {
    if (r[i].id != id) continue;
    LineSlot& s = r[i];
    s.tests = saturating_add(s.tests, 1);
    if (mid < s.best_mid) s.best_mid = mid;
    if (end < s.best_end) s.best_end = end;
    s.sum_mid = saturating_add(s.sum_mid, mid);
    s.sum_end = saturating_add(s.sum_end, end);
    return;
  }
}

// A robot at boundary G after segment s: credit the segment before, or fail
// the one the robot left its path in or skipped a gate of.
void robot_grade(Rider* rider, const int b[3], int s) {
  int* ids = rider->robot.line_ids;
  if (robot_off_path(rider)) {
    line_fail(line_fold(s), ids[s & 3]);
    ids_clear(rider);
    return;
  }
  // Only gates up to b[1] are blamed here; one missed after it just withholds the credit below and
  // is blamed at the next boundary.
  for (int m = b[0] + 1; m <= b[1]; m++) {
    if (m >= 0 && rider_gate_time(rider, m) == -1) {
      int sm = lap_segments_passed(m);
      line_fail(line_fold(sm), ids[sm & 3]);
      ids_clear(rider);
      return;
    }
  }
  if (!gates_present(rider, b[0], b[2])) return;
  int T0 = tick_at(rider, b[0]), T1 = tick_at(rider, b[1]), T2 = tick_at(rider, b[2]);
  line_credit(line_fold(s - 1), ids[(s - 1) & 3], T1 - T0, T2 - T0);
}

}  // namespace


void line_fail(int row, int id) {
  LineSlot* r = line_row(row);
  if (!r) return;
  for (int i = 0; i < LINE_SLOTS; i++)
    if (r[i].id == id) {
      r[i].fails = saturating_add(r[i].fails, 1);
      return;
    }
}

void line_learning_tick(Rider* rider) {
  RobotState& robot = rider->robot;
  int tick = race_state.tick;
  if (robot.personality == 0 && tick % SAMPLE_EVERY == 0) {
    dBodyID frame = rider->body[BODY_FRAME];
    float P[3], vel[3];
    body_position(frame, P);
    body_velocity(frame, vel);
    float speed = length3(vel);
    // The sign marks a sample taken with both wheels off the ground.
    if (rider->wheel[0].depth == 0 && rider->wheel[1].depth == 0) speed = -speed;
    LineSample sample = {P[0], P[1], P[2], speed, rider_lean_angle(frame)};
    zent_vector_append(&robot.sample_buffers[lap_segments_passed(rider->gates_passed) & 1], &sample);
  }
  if (rider->incident != 1) return;
  // Moving on from 1 makes each incident count once, while line_learning_cancel still sees a
  // nonzero value.
  rider->incident = 2;
  if (robot.personality == 0) return;
  int g = rider->gates_passed;
  int s = lap_segments_passed(g);
  line_fail(line_fold(s), robot.line_ids[s & 3]);
  // Cleared first, so that the check below cannot fail the same line twice when both gates lie in
  // one segment.
  robot.line_ids[s & 3] = 0;
  int last = g >= 1 ? rider_gate_time(rider, g - 1) : -1;
  // A crash within a second of the last gate is also blamed on the line that led there.
  if (last >= 0 && (float)(tick - last) * TICK < 1) {
    int s2 = lap_segments_passed(g - 1);
    line_fail(line_fold(s2), robot.line_ids[s2 & 3]);
  }
  ids_clear(rider);
}

void line_learning_cancel(Rider* rider) {
  if (rider->incident == 0) return;
  rider->robot.cancelled |= 1 << (lap_segments_passed(rider->gates_passed) & 1);
}

void line_learning_segment(Rider* rider, int G, int expected) {
  RobotState& robot = rider->robot;
  int s = lap_segments_passed(G);
  int b[3];
  boundaries_before(G, b);
  if (robot.personality != 0) {
    if (s >= 1 && line_store) robot_grade(rider, b, s);
    buffer_empty(&robot.sample_buffers[0]);
    buffer_empty(&robot.sample_buffers[1]);
    return;
  }
  // With both buffers emptied, the segment just ended has no samples at the next boundary and
  // line_learn turns it away.
  if (!expected) {
    buffer_empty(&robot.sample_buffers[0]);
    buffer_empty(&robot.sample_buffers[1]);
    return;
  }
  if (s >= 1 && line_store && gates_present(rider, b[0], b[2])) line_learn(rider, b, s - 1);
  // Must follow line_learn: at s = 5 segment 4 is learned from buffer 0, which is then emptied for
  // segment 6 and its cancel bit cleared.
  int next = lap_segments_passed(G + 1) & 1;
  buffer_empty(&robot.sample_buffers[next]);
  robot.cancelled &= ~(1 << next);
}
