/*
 * Holds the bike up and nearly still at low speed, and backs it up on request. rider_low_speed
 * first tries backing, which drives the frame by force and a turning motor; otherwise
 * rider_auto_dab decides whether the dab level is raised and the brakes are set. Speeds come in
 * squared as speed2, so limits are compared squared, 25 standing for a speed of 5.
 */
#include "physics/backing.h"

#include <cmath>

#include "core/race_state.h"
#include "physics/rider.h"
#include "physics/steering.h"
#include "physics/world.h"

namespace {

constexpr float PI = 3.14159265358979323846f;

float clampf(float v, float lo, float hi) {
  // Written as a negated test so that NaN also gives lo.
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

}  // namespace

void body_velocity_servo(dBodyID body, float max_force, const float target[3]) {
  const dReal* v = dBodyGetLinearVel(body);
  float d[3] = {(float)v[0] - target[0], (float)v[1] - target[1], (float)v[2] - target[2]};
  float mm = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  // 0.0625 is 0.25 squared: smaller differences get no force, and NaN stops here too.
  if (!(mm >= 0.0625f)) return;
  float m = std::sqrt(mm);
  // Grows from 0 at a difference of 0.25 to full force at 1.5; at 0.75 it is 0.4.
  float g = clampf((m - 0.25f) * 0.8f, 0, 1);
  // Horizontal only, though sized by the whole difference.
  dBodyAddForce(body, -max_force * g * d[0] / m, 0, -max_force * g * d[2] / m);
}

float rider_dab_speed_limit(const Rider* rider) {
  float d = rider->max_dab_speed;
  if (rider->collision_timer <= -512 && d < 75) d = 75;
  return d;
}

int rider_driving(const Rider* rider) { return rider->throttle != 0 && rider->clutch != 0; }

int rider_auto_dab(const Rider* rider, float speed2) {
  if (!(rider->options & OPTION_AUTO_DAB)) return 0;
  float d = rider_dab_speed_limit(rider);
  if (speed2 > d * d) return 0;
  float lean = std::fabs(rider_lean_angle(rider->body[BODY_FRAME]));
  if (speed2 > 225) {
    // Between speeds 15 and 30 the lean needed rises from 0 to PI / 4: at 22.5, r is 0.5 and a
    // lean below PI / 8 gets no dab.
    float r = clampf((std::sqrt(speed2) - 15) / 15, 0, 1);
    if (lean < r * PI / 4) return 0;
  }
  if (rider_driving(rider)) {
    if (speed2 < 25) return 1;
    return lean > PI / 16 ? 1 : 0;
  }
  return 1;
}

void rider_low_speed(Rider* rider, float speed2) {
  dBodyID frame = rider->body[BODY_FRAME];
  if (rider->back_up > 0 && speed2 < 25) {
    int tick = race_state.tick;
    // A smooth pulse over 128 ticks: 0 at both ends, close to 1 in the middle.
    float w = (1 - std::cos((float)(tick & 127) * 2 * PI / 127)) * 0.5f;
    // Before the start the bike only moves in the first second of every four.
    if (tick < ((race_state.drop_tick + 128) & ~127) && (tick & 384) != 0) w = 0;
    rider->dab = rider->crash_timer > 0 ? 0 : 1;
    dVector3 z;
    dBodyVectorToWorld(frame, 0, 0, 1, z);
    float target[3] = {4 * w * (float)z[0], 4 * w * (float)z[1], 4 * w * (float)z[2]};
    body_velocity_servo(frame, 2000, target);
    // Created in the contacts group, so it goes when that group is emptied.
    dJointID motor = dJointCreateAMotor(physics_world.world, physics_world.contacts);
    dJointAttach(motor, frame, nullptr);
    dJointSetAMotorNumAxes(motor, 1);
    dJointSetAMotorAxis(motor, 0, 0, 0, 1, 0);
    dJointSetAMotorParam(motor, dParamVel, -rider->steer * w * PI / 2);
    dJointSetAMotorParam(motor, dParamFMax, 2000);
    return;
  }
  if (!rider_auto_dab(rider, speed2)) return;
  float s = std::sqrt(speed2);
  float d = rider_dab_speed_limit(rider);
  // Falls from 1 at rest to 0 at the limit: with d 20 and s 5 it is 0.75. If both are 0, the
  // division gives NaN, which clampf turns into 0.
  float level = clampf((s - d) / (0 - d), 0, 1);
  // A stronger dab already set is kept, but a running crash timer overrides both.
  if (rider->dab > level) level = rider->dab;
  if (rider->crash_timer > 0) level = 0;
  rider->dab = clampf(level, 0, 1);
  // Brakes hold the bike only with both wheels in the ground and the rider not driving.
  if (speed2 < 25 && !rider_driving(rider) && rider->wheel[0].depth > 0 &&
      rider->wheel[1].depth > 0) {
    rider->front_brake = 1;
    rider->rear_brake = 1;
    const float still[3] = {0, 0, 0};
    body_velocity_servo(frame, 1000, still);
  }
}
