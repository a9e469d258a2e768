/*
 * Packs a rider and bike into a state frame and poses them from one again. state_frame_pack reads
 * the ODE bodies and joints and stores their values through frame_quantise; state_frame_unpack
 * places the frame body first and works outward from it with the stored angles and the model's
 * geometry. Positions are scaled by the terrain in physics_world, so packing and unpacking need
 * the same one loaded. The flags are applied once the bodies are posed, because they may detach or
 * reattach the rider.
 */
#include "race/state_frame.h"

#include <cmath>

#include "physics/place.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "terrain/terrain.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double RPM_PER_RAD_S = 9.549296585513721;
constexpr float TORSO_RANGE = 16;
constexpr float RPM_MAX = 32768;

// The position scale: the terrain the frames are packed against.
void terrain_range(float* world, float* low) {
  // With no terrain both values are 0; the position ranges then have zero width, pack 0 and decode
  // to 0.
  const Terrain* t = physics_world.terrain;
  *world = t ? t->world_size : 0;
  *low = t ? t->min_height : 0;
}

uint32_t field_max(int bits) { return (uint32_t)((1u << bits) - 1); }

uint8_t byte_quantise(float value, float lo, float hi) { return (uint8_t)frame_quantise(value, lo, hi, 8); }

double byte_value(uint8_t q, double lo, double hi) { return lo + q / 255.0 * (hi - lo); }

// A body point relative to another body: its position plus its rotation of p.
void body_relative_place(dBodyID target, dBodyID base, double px, double py, double pz) {
  dVector3 out;
  dBodyGetRelPointPos(base, px, py, pz, out);
  dBodySetPosition(target, out[0], out[1], out[2]);
}

// Orientation of a body = the base body's orientation turned by angle about
// an axis in the base's own frame.
void body_turned(dBodyID target, dBodyID base, double ax, double ay, double az, double angle) {
  dQuaternion turn, q;
  dQFromAxisAndAngle(turn, ax, ay, az, angle);
  // Base times turn applies the turn in the base's own axes; swapping the operands would turn
  // about world axes instead.
  dQMultiply0(q, dBodyGetQuaternion(base), turn);
  dBodySetQuaternion(target, q);
}

// While riding, the gear is held to 0-6 because 7 marks a crash. Half throttle in gear 3 with the
// foot down gives 7 << 4 | 8 | 3 = 123.
int flags_pack(const Rider* rider) {
  if (rider->crash_timer > 0) {
    long long t = rider->crash_timer;
    // Scales a timer of 1 to 128 onto 0 to 15, rounding down: 64 gives 945 / 127 = 7. Longer
    // timers stop at 15, and the 64-bit type keeps 15 * t from overflowing.
    long long n = (15 * t - 15) / 127;
    if (n > 15) n = 15;
    return (int)(n << 4) | FRAME_GEAR_CRASHED;
  }
  int gear = rider->gear < 0 ? 0 : rider->gear > 6 ? 6 : rider->gear;
  int foot = rider->dab_timer > 0 ? FRAME_FOOT_DOWN : 0;
  float t = rider->throttle * 15;
  // A NaN throttle fails both tests and gives 0 instead of reaching the int cast.
  int throttle = t >= 15 ? 15 : t > 0 ? (int)t : 0;
  return throttle << 4 | foot | gear;
}

}  // namespace

uint32_t frame_quantise(float value, float lo, float hi, int bits) {
  if (!(hi > lo)) return 0;
  if (!(value >= lo)) return 0;  // below the range, or not a number
  if (value > hi) value = hi;
  // Worked in double because a float's 24-bit mantissa leaves the 24-bit fields no room for
  // rounding. Rounding down favours lo: a steering angle of 0 gives 127.5, is stored as 127 and
  // reads back as about -0.003 rad.
  double f = ((double)value - lo) / ((double)hi - lo) * field_max(bits);
  uint32_t q = (uint32_t)std::floor(f);
  return q > field_max(bits) ? field_max(bits) : q;
}

double frame_dequantise(uint32_t q, float lo, float hi, int bits) {
  return lo + (double)q / field_max(bits) * ((double)hi - lo);
}

// Built byte by byte, so the data needs no alignment and reads the same on either byte order.
uint32_t frame_get16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
uint32_t frame_get24(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16; }

void frame_put16(uint8_t* p, uint32_t value) {
  p[0] = (uint8_t)value;
  p[1] = (uint8_t)(value >> 8);
}

void frame_put24(uint8_t* p, uint32_t value) {
  p[0] = (uint8_t)value;
  p[1] = (uint8_t)(value >> 8);
  p[2] = (uint8_t)(value >> 16);
}

void state_frame_position(const uint8_t* frame, double out[3]) {
  float w, h;
  terrain_range(&w, &h);
  out[0] = frame_dequantise(frame_get24(frame + 0), 0, w, 24);
  out[1] = frame_dequantise(frame_get24(frame + 3), h, h + w, 24);
  out[2] = frame_dequantise(frame_get24(frame + 6), 0, w, 24);
}

void state_frame_quaternion(const uint8_t* frame, int offset, double out[4]) {
  double n = 0;
  for (int k = 0; k < 4; k++) {
    out[k] = frame_dequantise(frame_get16(frame + offset + 2 * k), -1, 1, 16);
    n += out[k] * out[k];
  }
  // Rounding each component down leaves the length slightly off 1, while dQtoR expects a unit
  // quaternion.
  n = std::sqrt(n);
  if (!(n > 1e-9)) {
    out[0] = 1;
    out[1] = out[2] = out[3] = 0;
    return;
  }
  for (int k = 0; k < 4; k++) out[k] /= n;
}

void state_frame_put_quaternion(uint8_t* frame, int offset, const double q[4]) {
  for (int k = 0; k < 4; k++) frame_put16(frame + offset + 2 * k, frame_quantise((float)q[k], -1, 1, 16));
}

int state_frame_flags(const uint8_t* frame, int version) {
  return frame[version == 4 ? SHORT_FRAME_FLAGS : FRAME_FLAGS];
}

int state_frame_engine_offset(int version) { return version == 4 ? SHORT_FRAME_ENGINE : FRAME_ENGINE; }

void state_frame_torso_offset(const Rider* rider, const uint8_t* frame, int version, double out[3]) {
  if (version != 4) {
    for (int k = 0; k < 3; k++)
      out[k] = frame_dequantise(frame_get16(frame + FRAME_TORSO_OFFSET + 2 * k), -TORSO_RANGE, TORSO_RANGE, 16);
    return;
  }
  const BikeModel& m = rider->model;
  double r = m.rider_offset_min + (m.rider_offset_max - m.rider_offset_min) * frame[SHORT_FRAME_LEAN] / 255.0;
  double axis[3] = {m.rider_offset_axis[0], m.rider_offset_axis[1], m.rider_offset_axis[2]};
  double len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  if (len > 0)
    for (double& a : axis) a /= len;
  double q[4];
  state_frame_quaternion(frame, FRAME_QUATERNION, q);
  dQuaternion dq = {q[0], q[1], q[2], q[3]};
  dMatrix3 rot;
  dQtoR(dq, rot);
  double p[3];
  // The seat point in model coordinates, moved r along the unit axis, then made relative to the
  // frame origin so that it can turn with the frame.
  for (int k = 0; k < 3; k++) p[k] = m.seat_point[k] + axis[k] * r - m.frame_origin[k];
  // dMatrix3 holds three rows of four values, hence the stride of 4.
  for (int k = 0; k < 3; k++) out[k] = rot[4 * k] * p[0] + rot[4 * k + 1] * p[1] + rot[4 * k + 2] * p[2];
}

void state_frame_pack(const Rider* rider, uint8_t out[STATE_FRAME_SIZE]) {
  const BikeModel& m = rider->model;
  float w, h;
  terrain_range(&w, &h);
  dBodyID frame = rider->body[BODY_FRAME];
  const dReal* p = dBodyGetPosition(frame);
  frame_put24(out + 0, frame_quantise((float)p[0], 0, w, 24));
  frame_put24(out + 3, frame_quantise((float)p[1], h, h + w, 24));
  frame_put24(out + 6, frame_quantise((float)p[2], 0, w, 24));
  state_frame_put_quaternion(out, FRAME_QUATERNION, dBodyGetQuaternion(frame));

  out[FRAME_STEER] = byte_quantise((float)dJointGetHingeAngle(rider->joint[JOINT_STEERING]), (float)(-PI / 4),
                                   (float)(PI / 4));
  out[FRAME_SWINGARM] =
      byte_quantise((float)dJointGetHingeAngle(rider->joint[JOINT_SWINGARM]), -m.swingarm_max_angle, 0);
  out[FRAME_FORK] = byte_quantise((float)dJointGetSliderPosition(rider->joint[JOINT_FORK]), -m.fork_travel, 0);

  const dReal* t = dBodyGetPosition(rider->body[BODY_TORSO]);
  // The difference stays in world axes, so state_frame_unpack adds it to the frame position
  // without turning it.
  for (int k = 0; k < 3; k++)
    frame_put16(out + FRAME_TORSO_OFFSET + 2 * k,
                frame_quantise((float)(t[k] - p[k]), -TORSO_RANGE, TORSO_RANGE, 16));
  state_frame_put_quaternion(out, FRAME_TORSO_QUATERNION, dBodyGetQuaternion(rider->body[BODY_TORSO]));

  out[FRAME_FRONT_AXLE] =
      byte_quantise((float)dJointGetHingeAngle(rider->joint[JOINT_FRONT_AXLE]), (float)-PI, (float)PI);
  out[FRAME_REAR_AXLE] =
      byte_quantise((float)dJointGetHingeAngle(rider->joint[JOINT_REAR_AXLE]), (float)-PI, (float)PI);
  out[FRAME_FLAGS] = (uint8_t)flags_pack(rider);
  frame_put16(out + FRAME_ENGINE,
              frame_quantise((float)(rider->engine_speed * RPM_PER_RAD_S), 0, RPM_MAX, 16));
  // These bits are forced after the quantised bytes are written, at the cost of some precision: a
  // fork position of 0 quantises to 255, is stored as 254 and reads back as -fork_travel / 255.
  out[FRAME_SWINGARM] |= 1;
  out[FRAME_FORK] &= 0xFE;
}

// Saves the torso's pose, runs rider_seat and puts the pose back. The values are copied because
// ODE returns pointers into the body, which would show whatever pose rider_seat leaves.
void rider_reattach_in_place(Rider* rider) {
  dBodyID torso = rider->body[BODY_TORSO];
  dVector3 p;
  dQuaternion q;
  const dReal* tp = dBodyGetPosition(torso);
  const dReal* tq = dBodyGetQuaternion(torso);
  for (int k = 0; k < 3; k++) p[k] = tp[k];
  for (int k = 0; k < 4; k++) q[k] = tq[k];
  rider_seat(rider);
  dBodySetPosition(torso, p[0], p[1], p[2]);
  dBodySetQuaternion(torso, q);
}

void state_frame_apply_flags(Rider* rider, int flags) {
  int gear = flags & 7;
  int nibble = flags >> 4 & 15;
  if (gear == FRAME_GEAR_CRASHED) {
    // Attaching to two null bodies takes the joint out of action without destroying it, so it can
    // be attached again later.
    dJointAttach(rider->joint[JOINT_RIDER], nullptr, nullptr);
    rider->throttle = 0;
    // Adding 1 keeps the timer above zero even for nibble 0, so the rider still counts as crashed;
    // nibble 15 gives 128.
    rider->crash_timer = nibble * 127 / 15 + 1;
    return;
  }
  // Tested before the timer is cleared, since a non-zero timer is what tells a crashed rider from
  // a seated one, which needs no reattaching.
  if (rider->crash_timer != 0) rider_reattach_in_place(rider);
  rider->crash_timer = 0;
  // A packed gear of 6 is held to 5 before it indexes gear_ratio; the loop then drops to the
  // nearest gear with a positive ratio, or to 0.
  if (gear > 5) gear = 5;
  while (gear > 0 && !(rider->model.gear_ratio[gear] > 0)) gear--;
  rider->gear = gear;
  rider->throttle = nibble / 15.0f;
}

// Bodies are placed from the current pose of the one they hang on, so the order matters: frame,
// then fork upper and swingarm, then fork lower, then wheels. A child moved ahead of its base
// would follow the base's old pose.
void state_frame_unpack(Rider* rider, const uint8_t* frame, int version) {
  const BikeModel& m = rider->model;
  const bool short_form = version == 4;
  dBodyID* b = rider->body;

  double p[3], q[4];
  state_frame_position(frame, p);
  state_frame_quaternion(frame, FRAME_QUATERNION, q);
  dBodySetPosition(b[BODY_FRAME], p[0], p[1], p[2]);
  dQuaternion fq = {q[0], q[1], q[2], q[3]};
  dBodySetQuaternion(b[BODY_FRAME], fq);

  // Fork upper: turned about the steering axis (head minus base).
  double s = byte_value(frame[FRAME_STEER], -PI / 4, PI / 4);
  body_relative_place(b[BODY_FORK_UPPER], b[BODY_FRAME], m.steering_head[0] - m.frame_origin[0],
                      m.steering_head[1] - m.frame_origin[1], m.steering_head[2] - m.frame_origin[2]);
  body_turned(b[BODY_FORK_UPPER], b[BODY_FRAME], m.steering_head[0] - m.steering_base[0],
              m.steering_head[1] - m.steering_base[1], m.steering_head[2] - m.steering_base[2], s);

  // Swingarm: turned about x through its pivot.
  double a = byte_value(frame[FRAME_SWINGARM], -m.swingarm_max_angle, 0);
  // The offset from pivot to arm is turned in the y-z plane, then the pivot is added back, so the
  // arm swings about the pivot and not its own centre. An offset of (0, 2) at a = -0.1 becomes
  // about (0.20, 1.99).
  double ry = m.swingarm_position[1] - m.swingarm_pivot[1], rz = m.swingarm_position[2] - m.swingarm_pivot[2];
  double ca = std::cos(a), sa = std::sin(a);
  body_relative_place(b[BODY_SWINGARM], b[BODY_FRAME], m.swingarm_position[0] - m.frame_origin[0],
                      m.swingarm_pivot[1] + ca * ry - sa * rz - m.frame_origin[1],
                      m.swingarm_pivot[2] + sa * ry + ca * rz - m.frame_origin[2]);
  body_turned(b[BODY_SWINGARM], b[BODY_FRAME], 1, 0, 0, a);

  // Fork lower: slid along the fork from the upper toward the base.
  double d = byte_value(frame[FRAME_FORK], -m.fork_travel, 0);
  double u[3], ulen = 0;
  for (int k = 0; k < 3; k++) {
    // u points from head to base while d is zero or negative, so d = 0 puts the lower at
    // steering_base and a negative d moves it back toward the head.
    u[k] = m.steering_base[k] - m.steering_head[k];
    ulen += u[k] * u[k];
  }
  ulen = std::sqrt(ulen);
  for (double& c : u) c = ulen > 0 ? c / ulen : 0;
  body_relative_place(b[BODY_FORK_LOWER], b[BODY_FORK_UPPER], m.steering_base[0] + u[0] * d - m.steering_head[0],
                      m.steering_base[1] + u[1] * d - m.steering_head[1],
                      m.steering_base[2] + u[2] * d - m.steering_head[2]);
  dBodySetQuaternion(b[BODY_FORK_LOWER], dBodyGetQuaternion(b[BODY_FORK_UPPER]));

  // Torso: its own offset and orientation, or seated along the lean axis.
  double offset[3];
  state_frame_torso_offset(rider, frame, version, offset);
  dBodySetPosition(b[BODY_TORSO], p[0] + offset[0], p[1] + offset[1], p[2] + offset[2]);
  if (short_form) {
    dBodySetQuaternion(b[BODY_TORSO], fq);
  } else {
    double tq[4];
    state_frame_quaternion(frame, FRAME_TORSO_QUATERNION, tq);
    dQuaternion dtq = {tq[0], tq[1], tq[2], tq[3]};
    dBodySetQuaternion(b[BODY_TORSO], dtq);
  }

  // Wheels: turned backwards about x on their axles.
  int front = frame[short_form ? SHORT_FRAME_FRONT_AXLE : FRAME_FRONT_AXLE];
  int rear = frame[short_form ? SHORT_FRAME_REAR_AXLE : FRAME_REAR_AXLE];
  body_relative_place(b[BODY_FRONT_WHEEL], b[BODY_FORK_LOWER], m.front_axle[0] - m.steering_base[0],
                      m.front_axle[1] - m.steering_base[1], m.front_axle[2] - m.steering_base[2]);
  body_turned(b[BODY_FRONT_WHEEL], b[BODY_FORK_LOWER], -1, 0, 0, byte_value((uint8_t)front, -PI, PI));
  body_relative_place(b[BODY_REAR_WHEEL], b[BODY_SWINGARM], m.rear_axle[0] - m.swingarm_position[0],
                      m.rear_axle[1] - m.swingarm_position[1], m.rear_axle[2] - m.swingarm_position[2]);
  body_turned(b[BODY_REAR_WHEEL], b[BODY_SWINGARM], -1, 0, 0, byte_value((uint8_t)rear, -PI, PI));

  // Called once the torso is posed, so a reattached rider keeps the pose of this frame.
  state_frame_apply_flags(rider, state_frame_flags(frame, version));
  int e = state_frame_engine_offset(version);
  // Field to rpm, then to radians per second: 100 rad/s packs as 1909 and comes back as about
  // 99.96.
  rider->engine_speed = (float)(frame_get16(frame + e) / 65535.0 * RPM_MAX * 2 * PI / 60);
}
