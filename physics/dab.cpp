/*
 * Works out whether a slow or leaning bike gets help from a foot, and applies it as forces on the
 * frame. rider_dab_realign first raises dab_timer, then picks one of two actions by speed and
 * lean: hold, which pushes the bike toward upright, or a motor that turns it toward a target
 * point. The target comes from rider_nearest_line_point, which reads the robot's path or the line
 * store and falls back on a timing gate. Nothing is kept here between calls but dab_timer.
 */
#include "physics/dab.h"

#include <cmath>

#include "core/line_store.h"
#include "core/track.h"
#include "physics/backing.h"
#include "physics/lap_hooks.h"
#include "physics/rider.h"
#include "physics/shape_ground.h"
#include "physics/steering.h"
#include "physics/world.h"

namespace {

constexpr float PI = 3.14159265358979323846f;

float clampf(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

// 1 - (1 - q)^32: almost all of the allowed lean at once.
float steep_rise(float q) {
  // Five squarings make the 32nd power: q = 0.1 gives 1 - 0.9^32, about 0.97.
  float p = 1 - q;
  for (int i = 0; i < 5; i++) p *= p;
  return 1 - p;
}

// Segment k of the race as a row of the line store.
int segment_row(int k) {
  // Later laps reuse the rows of the normal lap: with 10 first and 8 normal segments, segment 20
  // is row 12. Without normal segments k stays as it is, and best_line rejects it when it lies
  // beyond the rows.
  const LapLayout& lap = track.lap_layout;
  int first = lap.first_segments, normal = lap.normal_segments;
  if (k >= first && normal > 0) k = first + (k - first) % normal;
  return k;
}

int segment_rows() { return track.lap_layout.first_segments + track.lap_layout.normal_segments; }

// The line of a segment with samples and the fewest recorded ticks.
const LineSlot* best_line(int k) {
  // Null when there is no store, the row is out of range or no slot has samples. On equal ticks
  // the earlier slot wins.
  if (!line_store) return nullptr;
  int row = segment_row(k);
  if (row < 0 || row >= segment_rows()) return nullptr;
  const LineSlot* best = nullptr;
  for (int i = 0; i < LINE_SLOTS; i++) {
    const LineSlot* slot = &line_store[row * LINE_SLOTS + i];
    if (slot->count <= 0 || !slot->samples) continue;
    if (!best || slot->mid_ticks < best->mid_ticks) best = slot;
  }
  return best;
}

void sample_point(const LineSample& s, float out[3]) {
  out[0] = s.x;
  out[1] = s.y;
  out[2] = s.z;
}

// Having passed g gates, the rider heads for entry g, wrapped into the normal lap as above. An
// entry without a segment carries an offset that has to come off before it can index the gates; an
// index out of range becomes gate 0.
void gate_point(const Rider* rider, float out[3]) {
  const LapLayout& lap = track.lap_layout;
  int g = rider->gates_passed;
  if (g >= lap.first_count && lap.normal_count > 0) g = lap.first_count + (g - lap.first_count) % lap.normal_count;
  if (g < 0) g = 0;
  if (g >= LAP_ENTRIES_MAX) g = LAP_ENTRIES_MAX - 1;
  int e = lap.entries[g];
  if (e >= LAP_ENTRY_NO_SEGMENT) e -= LAP_ENTRY_NO_SEGMENT;
  if (e < 0 || e >= track.timing_gate_count) e = 0;
  const TimingGate& gate = track.timing_gates[e];
  out[0] = gate.x;
  out[1] = gate.y;
  out[2] = gate.z;
}

// A motor about the world's vertical axis, bound to the static world. It is made in the contact
// joint group, so it goes when that group is emptied and must be made anew for each step it is
// wanted.
void angular_turn(dBodyID frame, float velocity, float max_force) {
  dJointID motor = dJointCreateAMotor(physics_world.world, physics_world.contacts);
  dJointAttach(motor, frame, nullptr);
  dJointSetAMotorNumAxes(motor, 1);
  dJointSetAMotorAxis(motor, 0, 0, 0, 1, 0);
  dJointSetAMotorParam(motor, dParamVel, velocity);
  dJointSetAMotorParam(motor, dParamFMax, max_force);
}

// The roll force toward upright of a held bike.
void hold(Rider* rider, float speed, float lean) {
  dBodyID frame = rider->body[BODY_FRAME];
  const dReal* w = dBodyGetAngularVel(frame);
  dVector3 local;
  dBodyVectorFromWorld(frame, w[0], w[1], w[2], local);
  float roll = (float)local[2];
  // The wanted roll rate is opposite in sign to the lean. Below a lean of PI / 16 it shrinks in
  // proportion, so the bike comes upright without swinging past.
  float target = lean >= 0 ? -PI / 8 : PI / 8;
  if (rider->collision_timer < 0 && (rider->options & OPTION_AUTO_DAB)) target *= 3;
  float a = std::fabs(lean);
  if (a < PI / 16) target *= a / (PI / 16);
  // The push is full or nothing: 400 lbf until the roll reaches the wanted rate. A push along the
  // frame's -x, 4 ft up, makes a positive roll about z, hence the opposite signs.
  float force = 0;
  if (target > 0 && target > roll)
    force = -400;
  else if (target < 0 && target < roll)
    force = 400;
  if (a < PI / 32) force *= a / (PI / 32);  // no jitter at rest
  if (rider->back_up < 0.125f || speed > SLOW_SPEED) {
    // Only beyond the lean a rider would allow at this speed.
    float d = rider_dab_speed_limit(rider);
    float r = rider->roll_limit_angle;
    float s2 = speed * speed;
    float allowed;
    // Standing still must be tested first, since with a limit of 0 the next case would allow any
    // lean. Past that case d is above 0, so the divisions below are sound.
    if (speed == 0)
      allowed = 0;
    else if (s2 >= d * d)
      allowed = 2 * PI;
    else if (speed <= MEDIUM_SPEED)
      allowed = steep_rise(clampf(s2 / (d * d), 0, 1)) * r;
    else
      allowed = r + (2 * PI - r) * clampf((s2 - 225) / (d * d - 225), 0, 1);
    allowed *= 1.25f;
    // Steering past half with the same sign as the lean brings the push in before the allowed lean
    // is reached. At 0.75 k is 0.5; a lean 0.125 rad over the allowance gives t = 0.5, and
    // together they leave 0.75 of the force.
    float steer = target >= 0 ? -rider->steer : rider->steer;
    float k = clampf(2 * (steer - 0.5f), 0, 1);
    float t = clampf((a - allowed) / 0.25f, 0, 1);
    force *= t + (1 - t) * k;
    if (speed > SLOW_SPEED) force *= rider->turn_share;
  }
  if (force == 0) return;
  dVector3 up;
  dBodyVectorToWorld(frame, 0, 1, 0, up);
  // Within 45 degrees of upright the bike is pushed sideways, with an eighth of the force upward
  // to take weight off it. Further over, a straight lift at the same point has the better
  // leverage.
  if (up[1] >= 0.707) {
    dBodyAddForceAtRelPos(frame, 0, 0.125 * std::fabs(force), 0, 0, 4, 0);
    dBodyAddRelForceAtRelPos(frame, force, 0, 0, 0, 4, 0);
  } else {
    dBodyAddForceAtRelPos(frame, 0, std::fabs(force), 0, 0, 4, 0);  // lifting the fallen bike
  }
}

}  // namespace

// Aims a few samples ahead of the nearest one, so that the target lies in front of the bike. When
// the nearest sample is the last of its line, the search moves to the next segment. depth stops
// this after two segments, and the gate is used instead.
void rider_nearest_line_point(const Rider* rider, float out[3], int depth) {
  const RobotState& robot = rider->robot;
  if (robot.personality != 0) {
    int n = robot.path.count;
    int i = robot.point < 0 ? 0 : robot.point;
    if (i < n) {
      sample_point(((const LineSample*)robot.path.items)[i], out);
      return;
    }
    gate_point(rider, out);
    return;
  }
  int k = lap_segments_passed(rider->gates_passed) + depth;
  const LineSlot* line = depth > 1 ? nullptr : best_line(k);
  if (!line || line->count < 2) {
    gate_point(rider, out);
    return;
  }
  const dReal* p = dBodyGetPosition(rider->body[BODY_FRAME]);
  int nearest = 0;
  double best = INFINITY;
  for (int i = 0; i < line->count; i++) {
    const LineSample& s = line->samples[i];
    double dx = s.x - p[0], dy = s.y - p[1], dz = s.z - p[2];
    double d = dx * dx + dy * dy + dz * dz;
    if (d < best) {
      best = d;
      nearest = i;
    }
  }
  if (nearest == line->count - 1) {
    rider_nearest_line_point(rider, out, depth + 1);
    return;
  }
  if (nearest + 4 < line->count) {
    sample_point(line->samples[nearest + 4], out);
    return;
  }
  // Four samples ahead, counted on into the next segment's best line.
  const LineSlot* next = best_line(k + 1);
  if (next && next->count > 0) {
    // With 50 samples and the nearest at 48, the target is sample 2 of the next line. A shorter
    // line gives its last sample.
    int j = nearest + 4 - line->count;
    if (j > next->count - 1) j = next->count - 1;
    sample_point(next->samples[j], out);
    return;
  }
  sample_point(line->samples[nearest], out);
}

// Runs through a chain of conditions, and the ones that fail before the timer is raised leave
// dab_timer alone. The timer gains 8 per second of steps and stops at 1, so a foot is fully down
// after an eighth of a second.
void rider_dab_realign(Rider* rider) {
  if (rider->crash_timer > 0) {
    rider->dab_timer = rider->dab_timer + 8 * PHYSICS_STEP < 1 ? rider->dab_timer + 8 * PHYSICS_STEP : 1;
    return;
  }
  if (rider->dab == 0) return;
  dBodyID frame = rider->body[BODY_FRAME];
  if (rider->wheel[0].depth <= 0) {
    // In the air only while the rider could still reach the ground.
    const dReal* t = dBodyGetPosition(rider->body[BODY_TORSO]);
    float centre[3] = {(float)t[0], (float)t[1], (float)t[2]};
    float point[3], normal[3], depth;
    if (!sphere_terrain_depth(physics_world.terrain, centre, rider->model.seat_point[1] + 1, point, normal, &depth))
      return;
  }
  const dReal* v = dBodyGetLinearVel(frame);
  float s2 = (float)(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  float d = rider_dab_speed_limit(rider);
  if (s2 > d * d) return;
  float s = std::sqrt(s2);
  float lean = rider_lean_angle(frame);
  bool both = rider->wheel[0].depth > 0 && rider->wheel[1].depth > 0;
  // Above medium speed a foot helps only when both wheels are on the ground and the bike leans at
  // least 33.75 degrees.
  if (s > MEDIUM_SPEED && !(both && std::fabs(lean) >= 3 * PI / 16)) return;
  rider->dab_timer = rider->dab_timer + 8 * PHYSICS_STEP < 1 ? rider->dab_timer + 8 * PHYSICS_STEP : 1;
  // In arcade mode the foot still goes down, but no force acts on the bike.
  if (rider->options2 & OPTION2_ARCADE) return;
  if (s >= SLOW_SPEED) {
    if (rider->collision_timer > 0) return;
    hold(rider, s, lean);
    return;
  }
  float a = std::fabs(lean);
  // Turning is for a bike leaning between 22.5 and 63 degrees; outside that range it is only held
  // up.
  if (a > PI / 8 && a < 0.35f * PI && track.timing_gate_count > 0 && rider->gates_passed > 0 &&
      !rider_finished(rider) && (rider->options & OPTION_REALIGN) && rider->back_up <= 0.125f) {
    float rate = rider->collision_timer < 0 ? PI : PI / 2;
    const dReal* p = dBodyGetPosition(frame);
    float target[3];
    rider_nearest_line_point(rider, target, 0);
    float dx = target[0] - (float)p[0], dz = target[2] - (float)p[2];
    dVector3 z;
    dBodyVectorToWorld(frame, 0, 0, 1, z);
    float bx = (float)z[0], bz = (float)z[2];
    float bb = bx * bx + bz * bz;
    // A bike pointing almost straight up or down has no usable heading on the ground, so it skips
    // the turn and is held.
    if (bb > 1.0f / 1024) {
      float l = std::sqrt(bb);
      bx /= l;
      bz /= l;
      float ahead = bx * dx + bz * dz;  // negative when the target is ahead
      float side = bz * dx - bx * dz;
      float fmax = 320 * rider->total_mass;
      // Straight means within a quarter of the distance ahead, about 14 degrees. Inside that the
      // motor's strength fades with the error: a side of an eighth gives half.
      bool straight = ahead < 0 && std::fabs(side) < -ahead / 4;
      if (straight) fmax *= std::fabs(4 * side / ahead);
      // A target to the right makes side positive, and a right turn is a negative rate about the
      // upward axis.
      angular_turn(frame, side >= 0 ? -rate : rate, fmax);
      if (!straight) {
        // Lift the wheels on the ground so that the bike pivots freely.
        for (int i = 0; i < 2; i++)
          if (rider->wheel[i].depth > 0) dBodyAddForce(rider->wheel[i].body, 0, 32 * rider->total_mass, 0);
        // The bike is not raised while it still has to turn; hold takes over once it points at the
        // target.
        return;
      }
    }
  }
  hold(rider, s, lean);
}
