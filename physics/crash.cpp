/*
 * Decides when a rider leaves the bike and runs the time until he is seated again. The state is
 * crash_timer: 0 means riding, 512 and more lying loose, below 512 being drawn back. The check
 * compares the torso's motion with the bike's and may start the timer through rider_throw_off. The
 * stage then counts it down while the torso is nearly still, ties rider and bike together with
 * one-step contact joints, and calls rider_seat when it reaches 0.
 */
#include "physics/crash.h"

#include <cmath>
#include <cstring>

#include "core/race_state.h"
#include "physics/feet.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "physics/shape.h"
#include "physics/shape_contact.h"
#include "physics/shape_ground.h"
#include "physics/steering.h"
#include "physics/world.h"

int CRASH_DELAY[16];

namespace {

// Longer than any penalty a server means to give: one minute of ticks.
constexpr int CRASH_DELAY_MAX = 60 * 128;

// The negated test also sends a NaN to lo.
float clampf(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

float length2(const float v[3]) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

void torso_velocity(const Rider* rider, float out[3]) {
  const dReal* v = dBodyGetLinearVel(rider->body[BODY_TORSO]);
  for (int k = 0; k < 3; k++) out[k] = (float)v[k];
}

}  // namespace

// Slots from count on repeat the last limited value: the delays 128 and 9000 give 128, then 7680
// for the other fifteen. A count of 0 clears the table.
void crash_delays_set(const int* delays, int count) {
  int previous = 0;
  for (int i = 0; i < 16; i++) {
    if (i < count) {
      int d = delays[i];
      previous = d < 0 ? 0 : d > CRASH_DELAY_MAX ? CRASH_DELAY_MAX : d;
    }
    CRASH_DELAY[i] = previous;
  }
}

// Each foot starts with the velocity the torso has at that foot, so the feet carry on with the
// tumbling body instead of stopping dead.
void rider_throw_off(Rider* rider) {
  dJointAttach(rider->joint[JOINT_RIDER], nullptr, nullptr);
  rider_foot_points(rider, rider->foot_position[0], nullptr, rider->foot_position[1], nullptr);
  dBodyID torso = rider->body[BODY_TORSO];
  for (int i = 0; i < 2; i++) {
    const float* p = rider->foot_position[i];
    dVector3 v;
    dBodyGetPointVel(torso, p[0], p[1], p[2], v);
    for (int k = 0; k < 3; k++) rider->foot_velocity[i][k] = (float)v[k];
  }
  // The number is taken before crash_count goes up, so the first throw-off uses slot 0, and the
  // sixteenth and later ones share slot 15.
  int n = rider->crash_count < 0 ? 0 : rider->crash_count > 15 ? 15 : rider->crash_count;
  rider->crash_timer = 512 + CRASH_DELAY[n];
  rider->crash_count++;
}

// Makes two tests, speed against the bike and then acceleration, both with limits scaled by f. A
// throw-off in the first sets the timer to at least 512, which keeps the second from throwing him
// again.
void rider_crash_check(Rider* rider) {
  if (rider->crash_timer != 0) return;
  int tick = race_state.tick;
  float f;
  if (rider->landing_tick < rider->fall_tick) {
    f = 1.5f;
  } else {
    // Right after a long fall the bike is less forgiving.
    float fall = (float)(rider->landing_tick - rider->fall_tick) * PHYSICS_STEP;
    // j grows from 0 to 1 as the fall lengthens from 0.559 to about 0.685 seconds. r stays 1 until
    // 0.125 seconds after landing and is 0 from 0.25 on. Both at 1 bring f down from 1.5 to 1.
    float since = (float)(tick - rider->landing_tick) * PHYSICS_STEP;
    float j = clampf((fall - 0.559f) * 7.9365087f, 0, 1);
    float r = clampf((since - 0.25f) * -8, 0, 1);
    f = 1.5f - 0.5f * r * j;
  }
  dBodyID torso = rider->body[BODY_TORSO];
  const dReal* p = dBodyGetPosition(torso);
  float v[3];
  torso_velocity(rider, v);
  // The frame's velocity is taken at the torso's centre, so a rider carried round by a turning
  // bike shows no difference in speed.
  dVector3 seat;
  dBodyGetPointVel(rider->body[BODY_FRAME], p[0], p[1], p[2], seat);
  float dv[3] = {v[0] - (float)seat[0], v[1] - (float)seat[1], v[2] - (float)seat[2]};
  float limit = 31 * f;
  if (length2(dv) > limit * limit && rider->crash_timer < 1 && rider->collision_timer >= 0) rider_throw_off(rider);
  // The factor 0.25 / PHYSICS_STEP below takes this slot as the velocity of four steps ago, so it
  // must be read before this tick's velocity is stored there.
  const float* old = rider->torso_velocity_history[tick & 3];
  float a[3];
  for (int k = 0; k < 3; k++) a[k] = (v[k] - old[k]) * (0.25f / PHYSICS_STEP);
  // Takes gravity out: a free fall at 32 ft/s² counts as 0, a torso at rest as 32.
  a[1] += 32;
  limit = 1376 * f;
  if (length2(a) > limit * limit && rider->crash_timer < 1 && rider->collision_timer >= 0) rider_throw_off(rider);
}

void rider_soft_link(dBodyID a, const float point_a[3], dBodyID b, const float point_b[3], float max_distance) {
  dVector3 pa, pb;
  dBodyGetRelPointPos(a, point_a[0], point_a[1], point_a[2], pa);
  dBodyGetRelPointPos(b, point_b[0], point_b[1], point_b[2], pb);
  float d[3] = {(float)(pb[0] - pa[0]), (float)(pb[1] - pa[1]), (float)(pb[2] - pa[2])};
  float dd = length2(d);
  if (dd <= max_distance * max_distance) return;
  dContact contact;
  memset(&contact, 0, sizeof contact);
  // Without these mode flags ODE would ignore the softness values of the contact.
  contact.surface.mode = dContactSoftERP | dContactSoftCFM;
  contact_soft_set(&contact, 5000, 500);
  // The normal is the difference itself, not a unit vector.
  for (int k = 0; k < 3; k++) {
    contact.geom.pos[k] = pa[k];
    contact.geom.normal[k] = d[k];
  }
  // Only the length beyond the slack is corrected: points 5 ft apart with a slack of 3 give a
  // depth of 2. The normal runs from a to b, so a is drawn toward b and b toward a.
  contact.geom.depth = std::sqrt(dd) - max_distance;
  contact_joint_make(&contact, a, b);
}

void rider_remount_pull(Rider* rider) {
  const BikeModel& m = rider->model;
  // The slack shrinks from 5 ft at 512 ticks to 2.5 at 320 and 0 from 128 down, so the rider is
  // drawn in gradually.
  float s = clampf((float)(rider->crash_timer - 128) / 384, 0, 1) * 5;
  float q[3];
  for (int k = 0; k < 3; k++) q[k] = m.seat_point[k] - m.frame_origin[k];
  // The torso's centre goes to the seat, and two points above it line up
  // its orientation with the frame's.
  static const float offsets[3][3] = {{0, 0, 0}, {-5, 10, 0}, {5, 10, 0}};
  for (const float* o : offsets) {
    float on_frame[3] = {q[0] + o[0], q[1] + o[1], q[2] + o[2]};
    rider_soft_link(rider->body[BODY_FRAME], on_frame, rider->body[BODY_TORSO], o, s);
  }
  if (rider->crash_timer > 319) return;
  // The foot on the high side steps up toward its peg.
  int i = rider_lean_angle(rider->body[BODY_FRAME]) < 0 ? 0 : 1;
  const float* peg = m.peg_point[i];
  dVector3 target;
  dBodyGetRelPointPos(rider->body[BODY_FRAME], peg[0], peg[1] + 3, peg[2] + 1, target);
  float d[3];
  for (int k = 0; k < 3; k++) d[k] = (float)target[k] - rider->foot_position[i][k];
  if (!(length2(d) > 0)) return;
  // The foot moves at 4 ft/s until it is within 1/32 ft of the target, then slows in proportion:
  // 1/64 ft away gives 2 ft/s.
  float e[3] = {32 * d[0], 32 * d[1], 32 * d[2]};
  float ee = length2(e);
  if (ee > 1) {
    float l = std::sqrt(ee);
    for (float& x : e) x /= l;
  }
  for (int k = 0; k < 3; k++) rider->foot_velocity[i][k] = 4 * e[k];
}

void rider_crash_stage(Rider* rider) {
  if (rider->crash_timer <= 0) return;
  const BikeModel& m = rider->model;
  dBodyID torso = rider->body[BODY_TORSO];
  dBodyID fork = rider->body[BODY_FORK_UPPER];
  float v[3];
  torso_velocity(rider, v);
  // While the torso moves at 2 ft/s or more the count-down stands still, so a tumbling rider is
  // not remounted early.
  if (length2(v) >= 4) {
    // The hands are held to the grips with a little less than the full arm length, so the tether
    // pulls before the arms are straight.
    float arm = 0.875f * (m.upper_arm_length + m.forearm_length);
    for (int i = 0; i < 2; i++) rider_soft_link(torso, m.shoulder_point[i], fork, m.grip_point[i], arm);
    // Until the pull back begins, the hips are also kept within 8 ft of a point 10 ft behind the
    // grips, on the bike's middle plane.
    if (rider->crash_timer >= 512) {
      float hip[3] = {0, m.hip_point[1][1], m.hip_point[1][2]};
      float behind[3] = {0, m.grip_point[1][1], m.grip_point[1][2] + 10};
      rider_soft_link(torso, hip, fork, behind, 8);
    }
    if (rider->rider_shape) {
      float tp[3], tr[9], p[3], r[9];
      body_pose(torso, tp, tr);
      if (rider->frame_shape) {
        body_pose(rider->body[BODY_FRAME], p, r);
        shape_shape_contacts(rider->frame_shape, rider->body[BODY_FRAME], p, r, rider->rider_shape, torso, tp, tr,
                             CONTACT_JOINT);
      }
      if (rider->fork_upper_shape) {
        body_pose(fork, p, r);
        shape_shape_contacts(rider->fork_upper_shape, fork, p, r, rider->rider_shape, torso, tp, tr, CONTACT_JOINT);
      }
    }
  } else {
    rider->crash_timer--;
  }
  if (rider->crash_timer < 512) rider_remount_pull(rider);
  if (rider->crash_timer == 0) rider_seat(rider);
}
