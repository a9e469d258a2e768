#include "robots/driver.h"

#include <cmath>
#include <cstring>

#include "core/race_state.h"
#include "files/util.h"
#include "physics/backing.h"
#include "physics/rider.h"
#include "physics/steering.h"
#include "platform/log.h"
#include "platform/vector.h"
#include "robots/control.h"
#include "robots/line_plan.h"
#include "robots/lines.h"
#include "robots/robot_env.h"
#include "robots/robot_math.h"
#include "robots/roster.h"

using namespace robot_math;

namespace {

enum {
  PICK_AHEAD = 10,         // a line is picked once no more than this many points remain ahead
  PICK_SEGMENTS = 8,       // the chain search looks this many segments ahead
  PATH_KEEP_BEHIND = 30,   // points kept behind the aimed one at a pick
  BLEND_POINTS = 5,        // how far back from the old end the new line is blended in
  FIRST_PICK_TICK = 3840,  // 30 s: no progress timer fires before
};

// A fresh uniform number in [0, 1).
float uniform() { return (float)(rand_next() & 0x7fffffffu) / 2147483648.0f; }

float horizontal2(const float a[3], const LineSample& b) {
  float dx = b.x - a[0], dz = b.z - a[2];
  return dx * dx + dz * dz;
}

void path_append(Rider* rider, const LineSample& s) { zent_vector_append(&rider->robot.path, &s); }

void set_option_bits(Rider* rider) {
  rider->options |= OPTION_STOP_WHEELIES_CUT | OPTION_STOP_WHEELIES_FRONT | OPTION_FRONT_ANTILOCK |
                    OPTION_REAR_ANTILOCK | OPTION_AUTO_SHIFT;
}

void brakes_on(Rider* rider) {
  rider->throttle = 0;
  rider->clutch = 0;
  rider->front_brake = rider->rear_brake = 1;
  rider->steer = 0;
  rider->dab = 1;
}

// Holding the bike at the gate in first gear, the engine at the throttle.
void gate_hold(Rider* rider, float throttle) {
  bool off = crashed(rider);
  rider->dab = off ? 0 : 1;
  rider->options &= (unsigned char)~OPTION_AUTO_SHIFT;
  rider->clutch = 0;
  rider->front_brake = rider->rear_brake = 1;
  rider->steer = 0;
  rider->gear = 0;
  rider->throttle = off ? 0 : throttle;
}

// The robot's lead over the second rider in ticks, at the second rider's
// latest gate; 0 unless it leads.
int lead_ticks(const Rider* rider) {
  if (race_state.class_count < 2 || race_state.class_table[0].slot != rider->slot) return 0;
  const Rider* second = race_state.riders[race_state.class_table[1].slot];
  if (!second) return 0;
  int i = second->gates_passed - 1;
  int a = rider_gate_time(rider, i), b = rider_gate_time(second, i);
  return a > 0 && b > 0 && b > a ? b - a : 0;
}

bool row_holds_lines(const LineSlot* row) {
  for (int i = 0; i < LINE_SLOTS; i++)
    if (line_slot_held(row[i])) return true;
  return false;
}

// How well each line starts where the path ends: at the bike for a path
// not yet begun, else on the path's final curve, along it, no slower.
void line_matches(const Rider* rider, const LineSlot* row, float match[LINE_SLOTS]) {
  int count = path_count(rider);
  const LineSample* path = path_points(rider);
  if (count < 3) {
    float P[3];
    body_position(rider->body[BODY_FRAME], P);
    for (int s = 0; s < LINE_SLOTS; s++) {
      match[s] = 0;
      if (!line_slot_held(row[s])) continue;
      const LineSample& f = row[s].samples[0];
      float d = std::sqrt((f.x - P[0]) * (f.x - P[0]) + (f.y - P[1]) * (f.y - P[1]) + (f.z - P[2]) * (f.z - P[2]));
      float c = clampf((100 - d) / 96, 0, 1);
      match[s] = 10 * c * c * c;
    }
    return;
  }
  LineSample K;
  circle_through_points(&K, &path[count - 3], &path[count - 2], &path[count - 1]);
  auto from_k = [&](const LineSample& p) { return std::hypot(p.x - K.x, p.z - K.z); };
  float r_end = from_k(path[count - 1]);
  float v_end = std::fabs(path[count - 1].speed);
  for (int s = 0; s < LINE_SLOTS; s++) {
    match[s] = 0;
    if (!row[s].samples || row[s].count < 2) continue;
    float d0 = from_k(row[s].samples[0]), d1 = from_k(row[s].samples[1]);
    float v_first = std::fabs(row[s].samples[0].speed);
    float k1 = clampf((15 - (v_end - v_first)) / 5, 0, 1);
    float k2 = clampf((5 - std::fabs(r_end - d0)) / 3.5f, 0, 1);
    float k3 = clampf((3 - std::fabs(d1 - d0)) / 2, 0, 1);
    float k23 = k2 * k3;
    match[s] = k1 * k23 * k23 * k23;
  }
}

// Points before the aimed one beyond the last 30 are dropped.
void path_trim(Rider* rider) {
  RobotState& robot = rider->robot;
  if (robot.point <= PATH_KEEP_BEHIND) return;
  int drop = robot.point - PATH_KEEP_BEHIND;
  if (drop >= robot.path.count) {
    robot.path.count = 0;
  } else {
    LineSample* p = path_points(rider);
    memmove(p, p + drop, sizeof(LineSample) * (size_t)(robot.path.count - drop));
    robot.path.count -= drop;
  }
  robot.point = PATH_KEEP_BEHIND;
}

// The points strictly between a and m replaced by a cubic Hermite curve
// from the old path (or the bike) into the new line.
void path_blend(Rider* rider, int a, int m) {
  int count = path_count(rider);
  LineSample* p = path_points(rider);
  if (m >= count || a >= m) return;
  if (p[a].speed < 0 || p[m].speed < 0) return;
  float N = (float)(m - a);
  float P0[3], T0[3], P1[3] = {p[m].x, p[m].y, p[m].z}, T1[3];
  const LineSample& after = p[m + 1 < count ? m + 1 : count - 1];
  T1[0] = (after.x - P1[0]) * N;
  T1[1] = (after.y - P1[1]) * N;
  T1[2] = (after.z - P1[2]) * N;
  if (a == 0) {
    body_position(rider->body[BODY_FRAME], P0);
    float heading[3];
    frame_heading(rider->body[BODY_FRAME], heading);
    for (int c = 0; c < 3; c++) T0[c] = heading[c] * 7.5f * (float)m;
  } else {
    P0[0] = p[a].x, P0[1] = p[a].y, P0[2] = p[a].z;
    T0[0] = (p[a].x - p[a - 1].x) * N;
    T0[1] = (p[a].y - p[a - 1].y) * N;
    T0[2] = (p[a].z - p[a - 1].z) * N;
  }
  float c2[3], c3[3];
  for (int c = 0; c < 3; c++) {
    c2[c] = 3 * (P1[c] - P0[c]) - 2 * T0[c] - T1[c];
    c3[c] = 2 * (P0[c] - P1[c]) + T0[c] + T1[c];
  }
  float s0 = p[a].speed, s1 = p[m].speed, l0 = p[a].lean, l1 = p[m].lean;
  for (int k = a + 1; k < m; k++) {
    float u = (float)(k - a) / N;
    float pos[3];
    for (int c = 0; c < 3; c++) pos[c] = P0[c] + T0[c] * u + c2[c] * u * u + c3[c] * u * u * u;
    p[k].x = pos[0], p[k].y = pos[1], p[k].z = pos[2];
    float blended = s0 + (s1 - s0) * u;
    if (blended < p[k].speed) p[k].speed = blended;
    p[k].lean = l0 + (l1 - l0) * u;
  }
}

}  // namespace

void robot_path_advance(Rider* rider) {
  RobotState& robot = rider->robot;
  int count = path_count(rider);
  if (robot.point < 0 || robot.point >= count) return;
  const LineSample* path = path_points(rider);
  const LineSample& p = path[robot.point];
  float P[3];
  body_position(rider->body[BODY_FRAME], P);
  float reach = robot.recovery == 3 ? 30.0f : 60.0f;
  float d2 = horizontal2(P, p);
  if (!(d2 < reach * reach)) return;
  // A near point whose step runs against the bike is not passed by going
  // past it the wrong way.
  if (d2 > 16 && robot.point >= 1) {
    const LineSample& q = path[robot.point - 1];
    float sx = p.x - q.x, sz = p.z - q.z;
    float heading[3];
    frame_heading(rider->body[BODY_FRAME], heading);
    if (sx * sx + sz * sz > 1 && sx * heading[0] + sz * heading[2] < 0) return;
  }
  robot.point++;
  robot.point_tick = race_state.tick;
  if (robot.point >= count) {
    robot.path.count = 0;
    robot.point = 0;
  }
  if (robot.recovery > 0) robot.recovery--;
}

int robot_line_pick(Rider* rider) {
  RobotState& robot = rider->robot;
  int count = path_count(rider);
  if (robot.point < count - PICK_AHEAD || !line_store || rider->finished) return 0;
  int g = line_fold(robot.next_segment);
  LineSlot* row = line_row(g);
  if (!row || !row_holds_lines(row)) return 0;
  int tick = race_state.tick;
  float t = race_time(tick);

  // 1. The cost type by the lead.
  const Personality* personality = personality_get(robot.personality);
  int mode = (float)lead_ticks(rider) * TICK <= personality->gap ? personality->mode_near : personality->mode_far;

  // 2. Each line's share of the cheapest chain ahead.
  static LineChainCosts W;
  robot_line_graph(nullptr, W, g, PICK_SEGMENTS, mode);
  float ratio[LINE_SLOTS];
  int least[LINE_SLOTS];
  int best = LINE_COST_NONE;
  for (int s = 0; s < LINE_SLOTS; s++) {
    least[s] = W[s][0];
    for (int x = 1; x < LINE_SLOTS; x++)
      if (W[s][x] < least[s]) least[s] = W[s][x];
    if (least[s] < best) best = least[s];
  }
  for (int s = 0; s < LINE_SLOTS; s++) ratio[s] = least[s] > 0 ? (float)best / (float)least[s] : 1.0f;

  // 3. The planned line gains weight from 40 s to 60 s.
  if (mode >= 0 && mode < LINE_PLAN_CHOICES) {
    float b = clampf((t - 40) * 0.05f, 0, 1);
    int planned = line_plan_entry(mode, g);
    for (int s = 0; s < LINE_SLOTS; s++)
      if (row[s].id == planned) ratio[s] += (1 - ratio[s]) * b;
  }
  // 4. At the start every line is nearly as good as the best.
  if (g == 0)
    for (int s = 0; s < LINE_SLOTS; s++) ratio[s] = ratio[s] * (1 - 0.8f) + 0.8f;

  // 5, 6. How well each line joins on, and the choice.
  float match[LINE_SLOTS];
  line_matches(rider, row, match);
  int choice = 0;
  float top = 0;
  for (int s = 0; s < LINE_SLOTS; s++) {
    float rested = clampf((float)(tick - row[s].last_picked) * TICK / 3, 0, 1);
    float score = ratio[s] * rested + match[s];
    if (score > top) {
      top = score;
      choice = s;
    }
  }
  LineSlot& chosen = row[choice];
  if (robot_debug_level())
    zent_log("auto pilot: picking %d score = %f match = %f last_picked = %f\n", choice, (double)ratio[choice],
             (double)match[choice], (double)((float)(tick - chosen.last_picked) * TICK));

  // 7. The chosen line and those ending where it ends rest a while.
  chosen.last_picked = tick;
  if (!line_slot_held(chosen)) return 0;
  const LineSample& last = chosen.samples[chosen.count - 1];
  for (int s = 0; s < LINE_SLOTS; s++)
    if (line_slot_held(row[s]) && line_samples_distance2(row[s].samples[row[s].count - 1], last) < 9)
      row[s].last_picked = tick;

  // 8 to 11. Remember, trim, append and blend.
  int segment = robot.next_segment;
  robot.line_ids[segment & 3] = chosen.id;
  robot.next_segment++;
  path_trim(rider);
  if (robot.path.count == 0)
    for (int i = 0; i < BLEND_POINTS; i++) path_append(rider, chosen.samples[0]);
  int m = robot.path.count;
  int a = m - BLEND_POINTS > robot.point ? m - BLEND_POINTS : robot.point;
  for (int i = 0; i < chosen.count; i++) path_append(rider, chosen.samples[i]);
  path_blend(rider, a, m);

  // 12. The first pick aims 10 ft out and holds the progress timers.
  if (segment == 0) {
    const LineSample* p = path_points(rider);
    int n = path_count(rider);
    int k = 1;
    while (k < n && !(line_samples_distance2(p[k], p[0]) > 100)) k++;
    robot.point = k;
    robot.point_tick = FIRST_PICK_TICK;
  }
  return 1;
}

int robot_start_gate(Rider* rider) {
  RobotState& robot = rider->robot;
  float t = race_time(race_state.tick);
  float Ts = race_time(robot_starter_tick()), Td = race_time(race_state.drop_tick);
  if (!(t < Td + 5)) return 0;
  if (robot.launch_time == 0) robot.launch_time = uniform() * 2;
  if (t < Ts) {
    // Revving: bursts of 0.25 to 0.75 s, pauses of 2 to 2.5 s.
    if (robot.launch_time < 0) {
      gate_hold(rider, 1);
      if (t > -robot.launch_time) {
        float quiet = t + 2 + 0.5f * uniform();
        robot.launch_time = quiet < Ts ? quiet : Ts;
      }
    } else {
      gate_hold(rider, 0);
      if (t > robot.launch_time) robot.launch_time = -(t + 0.25f + 0.5f * uniform());
    }
    return 1;
  }
  if (robot.launch_time <= Ts) robot.launch_time = Ts + 0.125f + 0.375f * uniform();
  if (robot.launch_time < Td) {
    if (t < robot.launch_time) {
      gate_hold(rider, 0);
      return 1;
    }
    const Personality* p = personality_get(robot.personality);
    robot.launch_time = Td + p->react_min + (p->react_max - p->react_min) * uniform();
  }
  if (t < robot.launch_time) {
    gate_hold(rider, 1);
    return 1;
  }
  if (t < robot.launch_time + 2) {
    robot_launch(rider, t - robot.launch_time);
    return 1;
  }
  return 0;
}

void robot_recover(Rider* rider) {
  RobotState& robot = rider->robot;
  int tick = race_state.tick;
  int count = path_count(rider);
  if (count <= 0) return;
  // 1. Long lost: start again from a point along the path.
  if ((float)(tick - robot.point_tick) * TICK > 40) {
    robot.recovery = 3;
    robot.point = tick % count;
    robot.point_tick = tick;
  }
  const LineSample* p = path_at(rider, robot.point);
  int k = (int)robot_path_index(rider);
  int jump = path_next_jump(rider, k);
  dBodyID frame = rider->body[BODY_FRAME];
  if ((float)(tick - robot.point_tick) * TICK <= 19) {
    // Steer toward the point at walking pace.
    float vel[3], w[3];
    body_velocity(frame, vel);
    body_angular_local(frame, w);
    float v = length3(vel);
    rider->dab = 0;
    float lambda = rider_lean_angle(frame);
    dVector3 rel;
    dBodyGetPosRelPoint(frame, p->x, p->y, p->z, rel);
    float qx = (float)rel[0], qz = (float)rel[2];
    float V = 15, M = 0.5f;
    if (v < 10) {
      rider->dab = 1;
      M = 1.0f / 6;
      if (std::fabs(lambda) > 1.0f / 6) V = 5;
    } else if (v < 20) {
      M = 0.5f * (1.0f / 3 + (2.0f / 3) * 0.1f * (v - 10));
    }
    float delta;
    if (qx == 0 && qz == 0)
      delta = 0;
    else if (std::fabs(qx) <= -qz)
      delta = clampf(0.5f * qx / qz, -M, M);
    else
      delta = qx >= 0 ? -M : M;
    if (-qz < 4 * std::fabs(qx) || (jump >= k && jump <= k + 8)) robot.recovery = 3;
    rider->steer = clampf(2 * (w[2] - clampf(4 * (delta - lambda), -4, 4)), -1, 1);
    robot_speed_control(rider, v, V);
    return;
  }
  // More than 19 s without reaching it: drag the bike there.
  float wp[3];
  body_position(rider->body[BODY_FRONT_WHEEL], wp);
  float d[3] = {wp[0] - p->x, wp[1] - p->y, wp[2] - p->z};
  float l = length3(d);
  float target[3] = {0, 0, 0};
  if (l > 0)
    for (int c = 0; c < 3; c++) target[c] = -5 * d[c] / l;
  body_velocity_servo(rider->body[BODY_FRONT_WHEEL], 2000, target);
  dBodyAddForce(frame, 0, 16 * rider->total_mass, 0);
  float theta = (float)dJointGetHingeAngle(rider->joint[JOINT_STEERING]);
  float rate = (float)dJointGetHingeAngleRate(rider->joint[JOINT_STEERING]);
  rider->steer = clampf(-(theta + rate) / 4, -1, 1);
  rider->dab = crashed(rider) ? 0 : 1;
  rider->clutch = rider->throttle = rider->front_brake = rider->rear_brake = 0;
}

void robot_drive(Rider* rider) {
  RobotState& robot = rider->robot;
  if (robot.personality == 0) return;
  set_option_bits(rider);
  robot_path_advance(rider);
  robot_line_pick(rider);
  if (robot.point >= path_count(rider)) {
    brakes_on(rider);
  } else if (!robot_start_gate(rider)) {
    if (robot.recovery == 0)
      robot_steer_throttle(rider);
    else
      robot_recover(rider);
  }
  robot_controls_settle(rider);
}

void robot_finish_slowdown(Rider* rider) {
  int k = (int)robot_path_index(rider);
  int c = path_count(rider);
  if (k < 0) k = 0;
  if (c - k <= 0) return;
  LineSample* p = path_points(rider);
  for (int i = k; i < c; i++) p[i].speed *= 0.25f + 0.75f * (float)(c - i) / (float)(c - k);
}
