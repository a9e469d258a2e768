/*
 * Keeps a ring of recent state frames for each race slot and moves replayed riders by them. Frames
 * enter through add_state_to_history in rising tick order; history_play_slot picks the two around
 * a tick, blends them and hands the result to state_frame_apply. That either places the bodies
 * outright, with velocities worked out from the two frames, or, while the rider's activity is
 * high, pushes the bike towards the frame with forces. The rotation helpers at the end turn two
 * orientations into an angular velocity for both ways.
 */
#include "race/history.h"

#include <cmath>
#include <cstring>

#include "files/util.h"
#include "physics/feet.h"
#include "physics/rider.h"
#include "physics/setters.h"
#include "physics/world.h"
#include "race/demo.h"
#include "terrain/terrain.h"

// One ring per slot: ticks[i] belongs to frames[i], newest is the last entry written, and a tick
// of -1 marks an empty entry. history_empty must set those ticks before a ring is used, since a
// zeroed ring would look filled with tick 0.
StateHistory state_history[RACE_SLOTS];

namespace {

constexpr double PI = 3.14159265358979323846;
// Replay runs on past the newest frame for at most half a second.
constexpr int EXTRAPOLATION_TICKS = 64;
// Limits the steering force and, separately, the steering torque.
constexpr float STEER_FORCE_MAX = 2500;

int ring_before(int i) { return i == 0 ? HISTORY_SIZE - 1 : i - 1; }
int ring_after(int i) { return i == HISTORY_SIZE - 1 ? 0 : i + 1; }

bool slot_valid(int slot) { return slot >= 0 && slot < RACE_SLOTS; }

double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// The two entries replay blends between at the target: A older, B newer
// (the same entry when only one serves). 0 when the history is empty.
int history_pick(const StateHistory& h, int target, int* a, int* b) {
  // Walks back from the newest entry past those at or after the target. With ticks 100, 104, 108
  // and target 106 it stops at 104 with n = 1, giving A = 104 and B = 108. If nothing older is
  // left, the pair is the oldest entry and the one after it. The target must not be negative, or
  // the empty entries' -1 could pass the test.
  int n = 0, k = h.newest;
  while (n < HISTORY_SIZE && h.ticks[k] >= target) {
    k = ring_before(k);
    n++;
  }
  // The newest entry is older than the target, so the last two entries serve and the caller
  // extrapolates from them.
  if (n == 0) {
    if (h.ticks[h.newest] < 0) return 0;
    *b = h.newest;
    *a = ring_before(h.newest);
    if (h.ticks[*a] < 0) *a = *b;
  } else if (n == HISTORY_SIZE || h.ticks[k] < 0) {
    *a = ring_after(k);
    *b = n == 1 ? *a : ring_after(*a);
  } else {
    *a = k;
    *b = ring_after(k);
  }
  return 1;
}

// Blends a 16-bit fraction field.
void blend16(uint8_t* out, const uint8_t* a, const uint8_t* b, int offset, double t) {
  double fa = frame_get16(a + offset) / 65535.0, fb = frame_get16(b + offset) / 65535.0;
  // The clamp comes before the conversion because a fraction outside 0 to 1 would not fit the
  // unsigned field.
  frame_put16(out + offset, (uint32_t)std::floor(clamp01(fa + (fb - fa) * t) * 65535));
}

void blend_quaternion(uint8_t* out, const uint8_t* a, const uint8_t* b, int offset, double t) {
  double qa[4], qb[4], q[4];
  for (int k = 0; k < 4; k++) {
    qa[k] = frame_dequantise(frame_get16(a + offset + 2 * k), -1, 1, 16);
    qb[k] = frame_dequantise(frame_get16(b + offset + 2 * k), -1, 1, 16);
  }
  double dot = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3];
  // A quaternion and its negative are the same rotation; flipping one when they point apart makes
  // the blend take the short way round.
  if (dot < 0)
    for (double& c : qa) c = -c;
  double n = 0;
  for (int k = 0; k < 4; k++) {
    q[k] = qa[k] + (qb[k] - qa[k]) * t;
    n += q[k] * q[k];
  }
  n = std::sqrt(n);
  // Opposite inputs can cancel to zero length, which cannot be normalised, so the older
  // orientation is kept.
  if (!(n > 0)) {
    memcpy(out + offset, a + offset, 8);
    return;
  }
  for (double& c : q) c = std::fmax(-1.0, std::fmin(1.0, c / n));
  state_frame_put_quaternion(out, offset, q);
}

// A wheel angle as a fraction of a turn: taken to turn forward through the
// wrap, backward only by less than an eighth of a turn.
uint8_t blend_wheel(uint8_t a, uint8_t b, double t) {
  // From 250 to 5 the older angle is taken as -5/255, so at t = 0.75 the result is 2.5/255, stored
  // as 2: a small turn forward, not most of a turn back. From 10 to 250 the newer angle becomes
  // -5/255 instead, a small turn backward.
  double ua = a / 255.0, ub = b / 255.0;
  if (ub < ua - 0.125)
    ua -= 1;
  else if (ub > ua + 0.875)
    ub -= 1;
  double u = ua + (ub - ua) * t;
  if (u < 0) u += 1;
  return (uint8_t)std::floor(clamp01(u) * 255);
}

void quaternion_of(const dReal* q, float out[4]) {
  for (int k = 0; k < 4; k++) out[k] = (float)q[k];
}

// The feet of a rider thrown off by the frame, as the physics sets them up
// at a throw-off: where they stand, moving with the torso.
void crash_feet_setup(Rider* rider) {
  // rider_foot_points sees a crash timer of zero, as before a throw-off, and the real value is put
  // back afterwards.
  int timer = rider->crash_timer;
  rider->crash_timer = 0;
  rider_foot_points(rider, rider->foot_position[0], nullptr, rider->foot_position[1], nullptr);
  rider->crash_timer = timer;
  for (int i = 0; i < 2; i++) {
    const float* p = rider->foot_position[i];
    dVector3 v;
    // The velocity of the torso at the foot's own position, so the torso's spin counts as well as
    // its travel.
    dBodyGetPointVel(rider->body[BODY_TORSO], p[0], p[1], p[2], v);
    for (int k = 0; k < 3; k++) rider->foot_velocity[i][k] = (float)v[k];
  }
}

// Raises the bike until the rear wheel's lowest point (along the frame's
// down axis) is no lower than the ground under it.
void lift_above_ground(Rider* rider) {
  const Terrain* terrain = physics_world.terrain;
  if (!terrain) return;
  dVector3 down;
  dBodyVectorToWorld(rider->body[BODY_FRAME], 0, -1, 0, down);
  const dReal* c = dBodyGetPosition(rider->body[BODY_REAR_WHEEL]);
  float r = rider->model.rear_tire_radius;
  double p[3] = {c[0] + down[0] * r, c[1] + down[1] * r, c[2] + down[2] * r};
  double ground = terrain_height(terrain, (float)p[0], (float)p[2]);
  if (!(p[1] < ground)) return;
  double lift = ground - p[1];
  // The bodies all rise by the same amount, which keeps their places relative to each other and so
  // leaves the joints unstrained.
  for (int i = 0; i < RIDER_BODIES; i++) {
    const dReal* q = dBodyGetPosition(rider->body[i]);
    dBodySetPosition(rider->body[i], q[0], q[1] + lift, q[2]);
  }
}

double length3(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Shortens the vector without turning it; with a positive limit a zero vector is left alone and
// never divided by.
void cap_length(double v[3], double limit) {
  double n = length3(v);
  if (n > limit)
    for (int k = 0; k < 3; k++) v[k] *= limit / n;
}

}  // namespace

void history_empty(int slot) {
  if (!slot_valid(slot)) return;
  StateHistory& h = state_history[slot];
  memset(h.frames, 0, sizeof h.frames);
  for (int& t : h.ticks) t = -1;
  h.newest = 0;
  h.unwritten = 0;
}

void history_clear_all() {
  for (int s = 0; s < RACE_SLOTS; s++) history_empty(s);
}

void add_state_to_history(int slot, const uint8_t* frame, int tick) {
  if (!slot_valid(slot)) {
    console_print("add_state_to_history: slot out of range");
    return;
  }
  StateHistory& h = state_history[slot];
  // -1 marks an empty entry, and ticks only grow: anything else would break
  // the order that replay and the demo writer walk.
  if (tick < 0) return;
  // Repeated and late frames are dropped here. After the clock is set back, the history has to be
  // cleared first, or new frames would be refused until they passed the old newest tick.
  if (h.ticks[h.newest] >= 0 && tick <= h.ticks[h.newest]) return;
  h.newest = ring_after(h.newest);
  h.ticks[h.newest] = tick;
  memcpy(h.frames[h.newest], frame, STATE_FRAME_SIZE);
  // The count stops at the ring's size, because older unwritten frames have been overwritten by
  // then.
  if (h.unwritten < HISTORY_SIZE) h.unwritten++;
}

// An empty history gives -1, as does an invalid slot.
int history_newest_tick(int slot) {
  if (!slot_valid(slot)) return -1;
  const StateHistory& h = state_history[slot];
  return h.ticks[h.newest];
}

int history_span(int slot, int target, int* older, int* newer) {
  if (!slot_valid(slot)) return 0;
  const StateHistory& h = state_history[slot];
  int a, b;
  if (!history_pick(h, target < 0 ? 0 : target, &a, &b)) return 0;
  *older = h.ticks[a];
  *newer = h.ticks[b];
  return 1;
}

// The clock is passed in by the caller; with an empty history the rider is left untouched.
void history_play_slot(int slot, int tick) {
  if (!slot_valid(slot) || !race_state.riders[slot]) return;
  Rider* rider = race_state.riders[slot];
  const StateHistory& h = state_history[slot];
  int target = tick < 0 ? 0 : tick;
  int ia, ib;
  if (!history_pick(h, target, &ia, &ib)) return;
  int version = demo_play_version();
  const uint8_t* a = h.frames[ia];
  const uint8_t* b = h.frames[ib];
  int ta = h.ticks[ia], tb = h.ticks[ib];
  // With a single usable frame, or a target no later than the older one, the frame stands for both
  // ends, so the velocities worked out from the pair come out as zero.
  if (ta == tb || target <= ta) {
    state_frame_apply(rider, a, a, a, 1, version);
  } else if (target == tb) {
    // The target falls exactly on the newer frame, so it is applied without blending; the pair
    // still gives the velocities.
    state_frame_apply(rider, b, a, b, tb - ta, version);
  } else {
    // Past the newer frame t exceeds 1. With frames at 100 and 104, target 106 gives t = 1.5,
    // while target 200 is held at tick 168 and gives t = 17.
    long long e = target < (long long)tb + EXTRAPOLATION_TICKS ? target : (long long)tb + EXTRAPOLATION_TICKS;
    float t = (float)((double)(e - ta) / ((double)tb - ta));
    uint8_t blended[STATE_FRAME_SIZE];
    state_frame_interpolate(blended, a, b, t);
    state_frame_apply(rider, blended, a, b, tb - ta, version);
  }
}

// Fields are decoded to fractions, blended and packed again. Version 4 frames are not blended: the
// older one is shown until the next takes over.
void state_frame_interpolate(uint8_t* out, const uint8_t* a, const uint8_t* b, float t) {
  if (t == 0 || demo_play_version() == 4) {
    memcpy(out, a, STATE_FRAME_SIZE);
    return;
  }
  for (int k = 0; k < 3; k++) {
    double fa = frame_get24(a + 3 * k) / 16777215.0, fb = frame_get24(b + 3 * k) / 16777215.0;
    frame_put24(out + 3 * k, (uint32_t)std::floor(clamp01(fa + (fb - fa) * t) * 16777215));
  }
  // The position above may run on past the newer frame, but the remaining fields stop at its
  // values, so a long gap cannot spin the bike or overdrive the controls.
  double s = t > 1 ? 1 : t;
  blend_quaternion(out, a, b, FRAME_QUATERNION, s);
  for (int k = FRAME_STEER; k <= FRAME_FORK; k++) {
    double u = a[k] / 255.0 + (b[k] / 255.0 - a[k] / 255.0) * s;
    out[k] = (uint8_t)std::floor(clamp01(u) * 255);
  }
  for (int k = 0; k < 3; k++) blend16(out, a, b, FRAME_TORSO_OFFSET + 2 * k, s);
  blend_quaternion(out, a, b, FRAME_TORSO_QUATERNION, s);
  out[FRAME_FRONT_AXLE] = blend_wheel(a[FRAME_FRONT_AXLE], b[FRAME_FRONT_AXLE], s);
  out[FRAME_REAR_AXLE] = blend_wheel(a[FRAME_REAR_AXLE], b[FRAME_REAR_AXLE], s);
  // Flags are states, not amounts, so they hold the older frame's value until the newer one is
  // reached.
  out[FRAME_FLAGS] = a[FRAME_FLAGS];
  blend16(out, a, b, FRAME_ENGINE, s);
  out[FRAME_SWINGARM] &= 0xFE;
}

// Places the rider by unpacking frames into its bodies: first a and b to measure how each body
// moved between them, then the target as the final pose. span is the number of ticks from a to b.
// Above an activity of 0.25 the work goes to state_frame_steer instead, so the physics keeps a say
// in the motion.
void state_frame_apply(Rider* rider, const uint8_t* target, const uint8_t* a, const uint8_t* b, int span,
                       int version) {
  if (rider->activity > 0.25f) {
    state_frame_steer(rider, target, a, b, span, version);
    return;
  }
  // Taken before any unpacking, so that a crash which begins with this frame can be told from one
  // already under way.
  int crash_before = rider->crash_timer;
  dVector3 kept_position[RIDER_BODIES];
  float kept_quaternion[RIDER_BODIES][4];
  state_frame_unpack(rider, a, version);
  for (int i = 0; i < RIDER_BODIES; i++) {
    const dReal* p = dBodyGetPosition(rider->body[i]);
    for (int k = 0; k < 3; k++) kept_position[i][k] = p[k];
    quaternion_of(dBodyGetQuaternion(rider->body[i]), kept_quaternion[i]);
  }
  state_frame_unpack(rider, b, version);
  // The span divides the velocities below, so it is at least 1.
  int m = span > 1 ? span : 1;
  for (int i = 0; i < RIDER_BODIES; i++) {
    dBodyID body = rider->body[i];
    const dReal* p = dBodyGetPosition(body);
    double dt = (double)PHYSICS_STEP * m;
    dBodySetLinearVel(body, (p[0] - kept_position[i][0]) / dt, (p[1] - kept_position[i][1]) / dt,
                      (p[2] - kept_position[i][2]) / dt);
    float q[4], w[3];
    quaternion_of(dBodyGetQuaternion(body), q);
    rotation_to_angular_velocity(w, kept_quaternion[i], q);
    // The rotation function assumes the turn took one physics step; over a span of 4 ticks the
    // real rate is a quarter of that.
    dBodySetAngularVel(body, w[0] / m, w[1] / m, w[2] / m);
  }
  // The target goes in last so that its pose is the one left standing. The lift follows, and the
  // feet come after it because they are taken from the final position of the bodies.
  state_frame_unpack(rider, target, version);
  lift_above_ground(rider);
  if (crash_before == 0 && rider->crash_timer != 0) crash_feet_setup(rider);
  int flags = state_frame_flags(target, version);
  if ((flags & 7) == FRAME_GEAR_CRASHED || (flags & FRAME_FOOT_DOWN)) {
    // Each call during a crash or with a foot down adds eight physics steps to the timer, up to 1.
    float d = rider->dab_timer + 8 * PHYSICS_STEP;
    rider->dab_timer = d < 1 ? d : 1;
  }
}

// The more activity, the softer the steering. At 0.3, kp is 5000 + 45000 * 0.4 = 23000 with full
// damping; at 0.625 both are halved, to 2500 and -250; above 0.75 nothing pulls. The pieces meet
// at 0.5 and 0.75, so the pull changes without a jump.
void steer_gains(float activity, float* kp, float* kd) {
  if (activity > 0.75f) {
    *kp = 0;
    *kd = 0;
  } else if (activity > 0.5f) {
    float s = (float)clamp01(4 * (0.75 - activity));
    *kp = 5000 * s;
    *kd = -500 * s;
  } else {
    float s = (float)clamp01(2 * (0.5 - activity));
    *kp = 5000 + 45000 * s;
    *kd = -500;
  }
}

// Acts as a spring and damper on the bike's frame, then passes steering, dab and lean to the
// rider's setters. Bodies are not moved directly here, so contacts and joints still shape the
// result.
void state_frame_steer(Rider* rider, const uint8_t* target, const uint8_t* a, const uint8_t* b, int span,
                       int version) {
  float kp, kd;
  steer_gains(rider->activity, &kp, &kd);
  double pt[3], pa[3], pb[3], qt[4];
  state_frame_position(target, pt);
  state_frame_position(a, pa);
  state_frame_position(b, pb);
  state_frame_quaternion(target, FRAME_QUATERNION, qt);
  double dt = (double)PHYSICS_STEP * (span > 1 ? span : 1);

  dBodyID frame = rider->body[BODY_FRAME];
  const dReal* p = dBodyGetPosition(frame);
  const dReal* v = dBodyGetLinearVel(frame);
  double force[3];
  // kd is negative, so the second term works against the difference between the frame's velocity
  // and the velocity from a to b. A bike already moving along with the replay is not slowed by it.
  for (int k = 0; k < 3; k++) force[k] = kp * (pt[k] - p[k]) + kd * (v[k] - (pb[k] - pa[k]) / dt);
  cap_length(force, STEER_FORCE_MAX);
  dBodyAddForce(frame, force[0], force[1], force[2]);

  float q0[4], q1[4] = {(float)qt[0], (float)qt[1], (float)qt[2], (float)qt[3]}, w[3];
  quaternion_of(dBodyGetQuaternion(frame), q0);
  rotation_to_angular_velocity(w, q0, q1);
  const dReal* av = dBodyGetAngularVel(frame);
  double torque[3];
  // w is the angle divided by one step, so multiplying by PHYSICS_STEP gives back the angle for
  // the spring. The damping works against the whole spin, not the difference from the replayed
  // one.
  for (int k = 0; k < 3; k++) torque[k] = kp * PHYSICS_STEP * w[k] + kd * av[k];
  cap_length(torque, STEER_FORCE_MAX);
  dBodyAddTorque(frame, torque[0], torque[1], torque[2]);

  dJointID steering = rider->joint[JOINT_STEERING];
  // The byte covers a quarter turn: 0 is -45 degrees, 255 is +45 degrees.
  double wanted = target[FRAME_STEER] / 255.0 * PI / 2 - PI / 4;
  // Asks for a quarter of the remaining error less the present hinge rate, which eases the bars in
  // and holds back overshoot.
  rider_set_steer(rider, (float)((wanted - dJointGetHingeAngle(steering) - dJointGetHingeAngleRate(steering)) * 0.25));

  int flags = state_frame_flags(target, version);
  // This has to come before the flags are applied: a zero crash timer here means that the rider
  // was not yet thrown off.
  if ((flags & 7) == FRAME_GEAR_CRASHED && rider->crash_timer == 0) crash_feet_setup(rider);
  state_frame_apply_flags(rider, flags);
  float dab = rider->crash_timer ? 0.0f : (flags & FRAME_FOOT_DOWN) ? 1.0f : 0.0f;
  rider_set_dab(rider, dab);

  const BikeModel& m = rider->model;
  double offset[3];
  state_frame_torso_offset(rider, target, version, offset);
  dQuaternion dq = {qt[0], qt[1], qt[2], qt[3]};
  dMatrix3 r;
  dQtoR(dq, r);
  // dQtoR fills rows of four, so elements 1, 5, 9 and 2, 6, 10 are the frame's own y and z axes.
  // The products turn the torso offset into those axes, using the target's orientation and not the
  // body's current one.
  double oy = offset[0] * r[1] + offset[1] * r[5] + offset[2] * r[9];
  double oz = offset[0] * r[2] + offset[1] * r[6] + offset[2] * r[10];
  double lean = (0.5 + 0.5 * dab) * ((m.seat_point[1] - m.frame_origin[1]) - oy) -
                ((m.seat_point[2] - m.frame_origin[2]) - oz);
  rider_set_lean(rider, rider->crash_timer ? 0.0f : (float)lean);

  int e = state_frame_engine_offset(version);
  // The 16-bit field is a fraction of 32768 turns a minute, converted to radians a second: a full
  // field gives about 3431.
  rider->engine_speed = (float)(frame_get16(target + e) / 65535.0 * 32768 * 2 * PI / 60);
}

// Takes w first and writes row by row. The quaternion must have unit length, or the matrix would
// not be a pure rotation.
void state_quat_to_matrix(float out[9], float w, float x, float y, float z) {
  out[0] = 1 - 2 * (y * y + z * z);
  out[1] = 2 * (x * y - w * z);
  out[2] = 2 * (x * z + w * y);
  out[3] = 2 * (x * y + w * z);
  out[4] = 1 - 2 * (x * x + z * z);
  out[5] = 2 * (y * z - w * x);
  out[6] = 2 * (x * z - w * y);
  out[7] = 2 * (y * z + w * x);
  out[8] = 1 - 2 * (x * x + y * y);
}

// Gives the rotation about the axis that carries v to v + dv, as the axis scaled by the angle in
// radians. The part of v along the axis is removed first, since turning does not change it; dv is
// used as it is and so must be at right angles to the axis. Zero comes back when the axis or
// either projected vector has no length.
void state_vector_angle(float out[3], const float axis[3], const float v[3], const float dv[3]) {
  out[0] = out[1] = out[2] = 0;
  double n[3] = {axis[0], axis[1], axis[2]};
  double len = length3(n);
  if (!(len > 0)) return;
  for (double& c : n) c /= len;
  double along = v[0] * n[0] + v[1] * n[1] + v[2] * n[2];
  double pv[3];
  for (int k = 0; k < 3; k++) pv[k] = v[k] - along * n[k];
  double plen = length3(pv);
  if (!(plen > 0)) return;
  double c[3] = {n[1] * pv[2] - n[2] * pv[1], n[2] * pv[0] - n[0] * pv[2], n[0] * pv[1] - n[1] * pv[0]};
  // Points the axis so that a positive angle turns v in the direction of dv.
  if (c[0] * dv[0] + c[1] * dv[1] + c[2] * dv[2] < 0)
    for (double& x : n) x = -x;
  double w[3] = {pv[0] + dv[0], pv[1] + dv[1], pv[2] + dv[2]};
  double wlen = length3(w);
  if (!(wlen > 0)) return;
  double cosine = (pv[0] * w[0] + pv[1] * w[1] + pv[2] * w[2]) / (plen * wlen);
  // Rounding can take the cosine just past 1, where acos would give no number.
  double angle = std::acos(cosine < -1 ? -1 : cosine > 1 ? 1 : cosine);
  for (int k = 0; k < 3; k++) out[k] = (float)(n[k] * angle);
}

// Finds the turn from how the three base vectors move. Each moves at right angles to the rotation
// axis, so the cross product of two moves lies along it. For a quarter turn about z the moves are
// (-1, 1, 0), (-1, -1, 0) and zero; the first two give (0, 0, 2), and the result is pi / 2 about
// z, divided by the step.
void rotation_to_angular_velocity(float out[3], const float q0[4], const float q1[4]) {
  float m0[9], m1[9];
  state_quat_to_matrix(m0, q0[0], q0[1], q0[2], q0[3]);
  state_quat_to_matrix(m1, q1[0], q1[1], q1[2], q1[3]);
  float e[3][3], d[3][3];
  for (int col = 0; col < 3; col++)
    for (int row = 0; row < 3; row++) {
      // Matrix columns are the turned base vectors: e holds them at the start and d how far each
      // one moved.
      e[col][row] = m0[row * 3 + col];
      d[col][row] = m1[row * 3 + col] - m0[row * 3 + col];
    }
  auto cross = [](const float* x, const float* y, float* r) {
    r[0] = x[1] * y[2] - x[2] * y[1];
    r[1] = x[2] * y[0] - x[0] * y[2];
    r[2] = x[0] * y[1] - x[1] * y[0];
  };
  auto square = [](const float* x) { return x[0] * x[0] + x[1] * x[1] + x[2] * x[2]; };
  float c01[3], c12[3], c02[3];
  cross(d[0], d[1], c01);
  cross(d[1], d[2], c12);
  cross(d[0], d[2], c02);
  out[0] = out[1] = out[2] = 0;
  // No usable axis, as when both orientations are equal: the angular velocity stays zero.
  if (square(c01) == 0 && square(c12) == 0 && square(c02) == 0) return;
  const float* axis = c01;
  int k = 0;
  // The longest cross product is the least disturbed by rounding. k follows the choice to a base
  // vector whose move took part in that product, which makes the move perpendicular to the axis as
  // state_vector_angle needs.
  if (square(c12) > square(axis)) {
    axis = c12;
    k = 1;
  }
  if (square(c02) > square(axis)) {
    axis = c02;
    k = 2;
  }
  float r[3];
  state_vector_angle(r, axis, e[k], d[k]);
  for (int i = 0; i < 3; i++) out[i] = r[i] / PHYSICS_STEP;
}
