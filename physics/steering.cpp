/*
 * Keeps a bike upright and steers it, by torques between front wheel and frame and, in arcade
 * mode, by a motor that rolls the frame. rider_balance picks one of the two ways for the step.
 * Both use the frame's lean, the angle between the front wheel's heading and its path, and the
 * steering hinge's angle. The stability assist adds roll damping, levelling and the rider's input
 * into one torque and clamps it at the very end, with limits that tighten as the front wheel
 * slips. It reads the wheel's contact depth, so the ground contacts have to be found before it
 * runs.
 */
#include "physics/steering.h"

#include <cmath>
#include <cstring>

#include "physics/rider.h"
#include "physics/world.h"
#include "terrain/terrain.h"

namespace {

constexpr float PI = 3.14159265358979323846f;

float clampf(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

// Shrinks a value toward 0 by a dead band, 0 inside it.
float dead_band(float v, float band) {
  if (v >= band) return v - band;
  if (v <= -band) return v + band;
  return 0;
}

void steering_axis(const Rider* rider, double out[3]) {
  const BikeModel& m = rider->model;
  double s[3];
  for (int k = 0; k < 3; k++) s[k] = m.steering_head[k] - m.steering_base[k];
  double l = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  for (int k = 0; k < 3; k++) out[k] = s[k] / l;
}

float frame_speed2(const Rider* rider) {
  const dReal* v = dBodyGetLinearVel(rider->body[BODY_FRAME]);
  return (float)(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The frame's roll rate about its own rear axis; positive raises the lean.
float roll_rate(const Rider* rider) {
  dBodyID frame = rider->body[BODY_FRAME];
  const dReal* w = dBodyGetAngularVel(frame);
  dVector3 local;
  dBodyVectorFromWorld(frame, w[0], w[1], w[2], local);
  return (float)local[2];
}

void arcade_lean_and_steer(Rider* rider) {
  dBodyID frame = rider->body[BODY_FRAME];
  float lean = rider_lean_angle(frame);
  // Roll damping of 40 or less gives f = 0, 80 or more gives f = 1. With the error capped at 1/16
  // rad, the roll speed tops out at 24 / 16 = 1.5 rad/s for f = 0 and at 1 rad/s for f = 1.
  float f = clampf((rider->roll_damping - 40) * 0.025f, 0, 1);
  float target = -(PI / 4) * rider->steer;
  float e = std::fabs(lean - target);
  if (e > 0.0625f) e = 0.0625f;
  float w = (1.5f - 0.5f * f) * 16 * e;
  if (lean >= target) w = -w;
  dVector3 z;
  dBodyVectorToWorld(frame, 0, 0, 1, z);
  // A new motor is made on each call in the contact joint group, so it lasts until that group is
  // emptied.
  dJointID motor = dJointCreateAMotor(physics_world.world, physics_world.contacts);
  dJointAttach(motor, frame, nullptr);
  dJointSetAMotorNumAxes(motor, 1);
  dJointSetAMotorAxis(motor, 0, 0, z[0], z[1], z[2]);
  dJointSetAMotorParam(motor, dParamVel, w);
  dJointSetAMotorParam(motor, dParamFMax, 1000);

  float slip = rider_front_slip_angle(rider);
  rider_steer_axis_torque(rider, rider->steering_strength * rider_steer_toward(rider, -0.5f * rider->steer + slip));

  // A drag 20 ft behind the frame keeps the bike pointed along its path.
  dVector3 v;
  dBodyGetRelPointVel(frame, 0, 0, 20, v);
  dBodyAddForceAtRelPos(frame, -0.25 * v[0], -0.25 * v[1], -0.25 * v[2], 0, 0, 20);
}

}  // namespace

float rider_lean_angle(dBodyID frame) {
  dVector3 u, f;
  dBodyVectorToWorld(frame, 0, 1, 0, u);
  dBodyVectorToWorld(frame, 0, 0, -1, f);
  double h = std::sqrt(f[0] * f[0] + f[2] * f[2]);
  if (!(h > 0)) return 0;  // nose or tail straight down: no lean to speak of
  // The up axis is measured against the horizontal direction to the bike's right. Leaned 30
  // degrees to the left, dot is -0.5, acos gives 120 degrees and the result is +30. A bike on its
  // wheels and one upside down both read 0.
  double dot = (-f[2] * u[0] + f[0] * u[2]) / h;
  if (!(dot >= -1)) dot = -1;
  if (dot > 1) dot = 1;
  return (float)(std::acos(dot) - M_PI / 2);
}

float rider_front_slip_angle(const Rider* rider) {
  double s[3];
  steering_axis(rider, s);
  const dReal* v = dBodyGetLinearVel(rider->body[BODY_FRONT_WHEEL]);
  dVector3 u;
  dBodyVectorFromWorld(rider->body[BODY_FORK_UPPER], v[0], v[1], v[2], u);
  // a is the speed to the side, b the rearward speed across the steering axis. Going 10 ahead and
  // 1 toward -x gives a = -1, b = -10 and a slip of about +0.1 rad.
  double a = u[0];
  double b = -s[2] * u[1] + s[1] * u[2];
  if (a * a + b * b <= 1) return 0;
  return (float)-std::atan2(a, -b);
}

float rider_steer_toward(const Rider* rider, float target) {
  float angle = (float)dJointGetHingeAngle(rider->joint[JOINT_STEERING]);
  float rate = (float)dJointGetHingeAngleRate(rider->joint[JOINT_STEERING]);
  // An error of 0.25 rad or more becomes 7/32 after the dead band, so the wanted hinge rate is at
  // most 8 * 7/32 = 1.75 rad/s. Subtracting the actual rate damps the movement.
  float e = dead_band(clampf(target - angle, -0.25f, 0.25f), 1.0f / 32);
  float q = dead_band(8 * e - rate, 1.0f / 2400);
  return clampf(0.5f * q, -2.0f / 3, 2.0f / 3);
}

void rider_steer_axis_torque(Rider* rider, float torque) {
  double s[3];
  steering_axis(rider, s);
  dVector3 w;
  dBodyVectorToWorld(rider->body[BODY_FRAME], s[0], s[1], s[2], w);
  dBodyAddTorque(rider->body[BODY_FRONT_WHEEL], torque * w[0], torque * w[1], torque * w[2]);
  dBodyAddTorque(rider->body[BODY_FRAME], -torque * w[0], -torque * w[1], -torque * w[2]);
}

void rider_stability_assist(Rider* rider) {
  // Cleared before the crash test, so a crashed rider is left with 0.
  rider->turn_share = 0;
  if (rider->crash_timer > 0) return;
  const Terrain* terrain = physics_world.terrain;
  dBodyID frame = rider->body[BODY_FRAME];
  dBodyID front = rider->body[BODY_FRONT_WHEEL];
  float lo = -rider->max_steering_force, hi = rider->max_steering_force;
  float direct = rider->steering_strength * rider->steer * rider->direct_steering;

  const WheelContact& wheel = rider->wheel[0];
  float tyre = wheel.major_radius + wheel.minor_radius;
  float spin = (float)dJointGetHingeAngleRate(rider->joint[JOINT_FRONT_AXLE]);
  float rolling = tyre * spin;
  float lean = rider_lean_angle(frame);
  float angle = (float)dJointGetHingeAngle(rider->joint[JOINT_STEERING]);
  float slip = rider_front_slip_angle(rider);
  float wz = roll_rate(rider);
  const dReal* fp = dBodyGetPosition(front);
  float clearance = (float)fp[1] - terrain_height(terrain, (float)fp[0], (float)fp[2]) - tyre;
  float grip = ground_tile_at(terrain, (float)fp[0], (float)fp[2])->friction[0];

  // The allowed slip: up to full lock at walking pace, down to the
  // restricted angle (over the ground's grip) at speed.
  float s = rolling > 1 ? rolling : 1;
  float far = rider->full_lock_speed + 1 > rider->restricted_lock_speed ? rider->full_lock_speed + 1
                                                                        : rider->restricted_lock_speed;
  // Linear in 1 / speed: with limits of 10 and 50, a speed of 20 gives (0.05 - 0.02) / (0.1 -
  // 0.02) = 0.375 of the way back to full lock. far is at least 1 above full_lock_speed, which
  // keeps the divisor from being 0.
  float t = clampf((1 / s - 1 / far) / (1 / rider->full_lock_speed - 1 / far), 0, 1);
  float a0 = rider->restricted_lock_angle / (grip > 0.125f ? grip : 0.125f);
  if (!(a0 < PI / 4)) a0 = PI / 4;
  float allowed = a0 + (PI / 4 - a0) * t;

  if (rolling > 1 && clearance < 0.5f) {
    float g = clampf(2 * clearance, 0, 1);
    float a1 = allowed + (PI / 4 - allowed) * g;  // a wheel leaving the ground may slip more
    // From a1 to m the factor below runs from 1 down to -0.25, passing 0 on the way. Past 0 the
    // limit has changed sign, so the final clamp forces up to a quarter of the maximum torque,
    // turning the wheel back toward its path.
    float m = 1.125f * a1 + 0.015f;
    if (slip > a1) {
      float f = clampf((slip - m) / (a1 - m), 0, 1);
      lo *= 1.25f * f - 0.25f;
    } else if (slip < -a1) {
      float f = clampf((slip + m) / (m - a1), 0, 1);
      hi *= 1.25f * f - 0.25f;
    }
  }

  float torque;
  if (wheel.depth <= 0 || spin <= PI / 4) {
    // Front wheel up or barely turning: centre the steering.
    rider->landing_damping = rider->landing_damping_factor;
    torque = -50 * angle;
    if (!(rider->options & OPTION_DIRECT_STEERING_AIRBORNE)) direct = 0;
  } else {
    float t_roll = wz * rider->roll_damping * rider->landing_damping;
    if (rider->landing_damping > 1) {
      if (rider->landing_damping_falloff != 0) {
        // Off the ground landing_damping is set to its full factor; here it falls in equal steps
        // and reaches 1 after landing_damping_falloff.
        float next = rider->landing_damping -
                     (rider->landing_damping_factor - 1) * PHYSICS_STEP / rider->landing_damping_falloff;
        rider->landing_damping = next > 1 ? next : 1;
      } else {
        rider->landing_damping = 1;
      }
    }
    float t_level = lean * rider->leveling;
    float speed2 = frame_speed2(rider);
    float speed = std::sqrt(speed2);
    if (speed < rider->slow_damping_speed) {
      float f = rider->slow_damping_factor;
      float scale = f + (1 - f) * clampf(speed / rider->slow_damping_speed, 0, 1);
      t_roll *= scale;
      t_level *= scale;
    }
    bool away = (wz >= 0 && lean >= 0) || (wz < 0 && lean < 0);
    if (away && std::fabs(lean) > rider->roll_limit_angle)
      t_roll *= 1 + (std::fabs(lean) - rider->roll_limit_angle) * rider->roll_limit_factor;
    torque = t_roll + t_level;

    if (rider->direct_steering < 1) {
      // Steer so that the bike leans the way the rider asks.
      float a = rider->roll_limit_angle, d = rider->max_dab_speed;
      float k;
      // k is the lean asked for per unit of steer. The test against d * d comes before the one
      // against 225, so the last branch runs only with d * d above 225 and its divisor is
      // positive. With d = 30 and speed2 = 225, q is 0.25 and k is about 0.68 a.
      if (speed2 == 0) {
        k = 0;
      } else if (speed2 >= d * d) {
        k = 2 * PI;
      } else if (speed2 <= 225) {
        float q = clampf(speed2 / (d * d), 0, 1);
        float p = (1 - q) * (1 - q);
        k = (1 - p * p) * a;
      } else {
        float q = clampf((speed2 - 225) / (d * d - 225), 0, 1);
        k = a + (2 * PI - a) * q;
      }
      float r = (-rider->steer * k - lean) * 2.5f;
      // Roll rates that bring the bike up may be 2.5 times as fast as those that lay it down.
      bool upright = (r < 0 && lean >= 0) || (r >= 0 && lean < 0);
      float limit = upright ? 9.817477f : 3.926991f;
      r = clampf(r, -limit, limit);
      // Roll rate errors within 0.125 rad/s are ignored. A bike that is to lean further left gets
      // a negative torque, to the right: it countersteers.
      float p = clampf(r - wz, -0.125f, 0.125f);
      float u = clampf(4 * (wz - (r - p)), -1, 1);
      float c = rider->steering_strength * u;
      direct = (direct - c) * rider->direct_steering + c;
    }
  }

  if (rider->collision_timer > 0) {
    // The assist comes back gradually as the timer runs down: no torque at 192 or more, at most
    // 100 at 96. The direct input is not limited here.
    float limit = 200 * clampf((192 - rider->collision_timer) / 192, 0, 1);
    torque = clampf(torque, -limit, limit);
  }
  float out = (torque + direct) * 1.5f;

  float q = clampf((rolling - SLOW_SPEED) / (MEDIUM_SPEED - SLOW_SPEED), 0, 1);
  float a_lo = 0.25f * q * allowed, a_hi = (0.125f + 0.625f * q) * allowed;
  float span = a_hi - a_lo;
  float s1, s2;
  // Positive when the wheel points further into the lean than its path goes.
  float toward = lean >= 0 ? -slip : slip;
  // A restricted lock of 0 leaves no span: any slip past it counts in full.
  s1 = span > 0 ? clampf((toward - a_lo) / span, 0, 1) : (toward > a_lo ? 1.0f : 0.0f);
  if (lean >= 0)
    s2 = clampf((angle - PI / 12) * 12 / PI, 0, 1);
  else
    s2 = clampf((angle + PI / 12) * (-12 / PI), 0, 1);
  rider->turn_share = s1 > s2 ? s1 : s2;

  rider_steer_axis_torque(rider, clampf(out, lo, hi));
}

void rider_balance(Rider* rider) {
  if (!(rider->options2 & OPTION2_ARCADE))
    rider_stability_assist(rider);
  else if (rider->crash_timer < 1)
    arcade_lean_and_steer(rider);
}

void rider_steering_damping(Rider* rider) {
  dBodyID front = rider->body[BODY_FRONT_WHEEL];
  const dReal* w = dBodyGetAngularVel(front);
  dVector3 a;
  dBodyVectorToWorld(front, 1, 0, 0, a);
  double along = a[0] * w[0] + a[1] * w[1] + a[2] * w[2];
  double k = rider->steering_damping;
  double t[3];
  // Taking out the part along the axle leaves the wheel's rolling spin undamped; the frame takes
  // the opposite torque.
  for (int i = 0; i < 3; i++) t[i] = k * (along * a[i] - w[i]);
  dBodyAddTorque(front, t[0], t[1], t[2]);
  dBodyAddTorque(rider->body[BODY_FRAME], -t[0], -t[1], -t[2]);
}
