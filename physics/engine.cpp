/*
 * Turns throttle, clutch, gear and brakes into torques on the wheels and the frame. Each call of
 * rider_drivetrain takes the engine torque from the model's curves and passes it through a clutch
 * modelled as a damped spring, wound up between driveline_angle and the rear wheel's angle. It
 * then advances engine_speed and driveline_angle, which carry the state from step to step.
 * Shifting only changes the gear that rider_overall_ratio reads, and the brakes act apart from
 * this as motors on the axle hinges.
 */
#include "physics/engine.h"

#include <cmath>

#include "core/race_state.h"
#include "physics/rider.h"

namespace {

constexpr float PI = 3.1415927f;
constexpr float TWO_PI = 6.2831855f;
constexpr float RPM_PER_RAD_S = 9.549296585513721f;

float clampf(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

float speed2(const float v[3]) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// Into [-pi, pi]; a value that is no number at all starts again from 0.
float wrap_angle(float a) {
  if (!std::isfinite(a)) return 0;
  // At large values subtracting a turn may not change a float at all, and the loops below would
  // never end.
  if (std::fabs(a) > 1024) a = std::fmod(a, TWO_PI);
  while (a > PI) a -= TWO_PI;
  while (a < -PI) a += TWO_PI;
  return a;
}

}  // namespace

float rider_engine_rpm(const Rider* rider) { return rider->engine_speed * RPM_PER_RAD_S; }

float rider_engine_torque(const Rider* rider) {
  const BikeModel& m = rider->model;
  // The curves have a point every 500 rpm: 7250 rpm gives x = 14.5, halfway between points 14 and
  // 15. Speeds past the last point, 24500 rpm, keep its torque.
  float x = clampf(rider_engine_rpm(rider) * 0.002f, 0, BIKE_TORQUE_POINTS - 1);
  int i = (int)x;
  float f = x - (float)i;
  int j = i + 1 < BIKE_TORQUE_POINTS ? i + 1 : BIKE_TORQUE_POINTS - 1;
  float closed = m.closed_throttle_torque[i] + (m.closed_throttle_torque[j] - m.closed_throttle_torque[i]) * f;
  float full = m.full_throttle_torque[i] + (m.full_throttle_torque[j] - m.full_throttle_torque[i]) * f;
  float torque = closed + (full - closed) * rider->throttle;
  // The cut works only with the front wheel up and the rear one down, and leaves negative torque
  // alone, so engine braking can still bring the nose down.
  if ((rider->options & OPTION_STOP_WHEELIES_CUT) && rider->wheel[0].depth <= 0 && rider->wheel[1].depth > 0 &&
      torque >= 0) {
    dBodyID frame = rider->body[BODY_FRAME];
    const dReal* w = dBodyGetAngularVel(frame);
    dVector3 local;
    dBodyVectorFromWorld(frame, w[0], w[1], w[2], local);
    if (local[0] > -0.03125) torque = 0;  // the nose is still rising
  }
  return torque;
}

// Engine turns per turn of the rear wheel. A result of 0 stands for no drive, whether the gear is
// out of range or missing on this model, so callers must test it before dividing.
float rider_overall_ratio(const Rider* rider) {
  int gear = rider->gear;
  if (gear < 0 || gear >= BIKE_GEARS) return 0;
  float ratio = rider->model.gear_ratio[gear];
  if (!(ratio > 0)) return 0;
  return ratio * rider->model.primary_ratio * rider->final_drive;
}

void rider_auto_shift(Rider* rider) {
  if (!(rider->options & OPTION_AUTO_SHIFT)) return;
  if (!(dJointGetHingeAngle(rider->joint[JOINT_SWINGARM]) < -0.01)) return;
  // Decides once in 32 ticks and moves one gear at most, which gives the speed time to settle
  // between shifts.
  if (race_state.tick & 31) return;
  const WheelContact& rear = rider->wheel[1];
  // A rear wheel sliding faster than 2 ft/s says nothing about road speed, so it causes no shift.
  if (rear.depth > 0 && speed2(rear.contact_velocity) > 4) return;
  // This is the engine speed the wheel would call for in the present gear, not the engine's own,
  // so a slipping clutch does not trigger a shift.
  float wheel_rpm = rider_overall_ratio(rider) * (float)dJointGetHingeAngleRate(rider->joint[JOINT_REAR_AXLE]) *
                    RPM_PER_RAD_S;
  int gear = rider->gear;
  if (wheel_rpm < rider->model.downshift_rpm)
    gear--;
  else if (wheel_rpm > rider->model.upshift_rpm)
    gear++;
  else
    return;
  if (gear < 0) gear = 0;
  if (gear > BIKE_GEARS - 1) gear = BIKE_GEARS - 1;
  while (gear > 0 && !(rider->model.gear_ratio[gear] > 0)) gear--;
  // A shift up into a missing gear has been stepped back by now: on a five-speed model, 4 to 5
  // ends at 4 again.
  rider->gear = gear;
}

void rider_drivetrain(Rider* rider) {
  const BikeModel& m = rider->model;
  float torque = rider_engine_torque(rider);
  float n = rider_overall_ratio(rider);
  float phi = (float)dJointGetHingeAngle(rider->joint[JOINT_REAR_AXLE]);
  float wheel_rate = (float)dJointGetHingeAngleRate(rider->joint[JOINT_REAR_AXLE]);
  if (!std::isfinite(rider->engine_speed)) rider->engine_speed = 0;
  if (!(n > 0)) {
    // No gear to drive through: the engine turns freely.
    rider->engine_speed += PHYSICS_STEP * torque / rider->crank_inertia;
    // The driveline follows the wheel, so there is no windup waiting when a gear is engaged.
    rider->driveline_angle = wrap_angle(phi);
    return;
  }
  // Both angles wrap at half a turn, so their difference may be a whole turn off: 3.1 less -3.1 is
  // 6.2, which stands for about -0.08.
  float windup = rider->driveline_angle - phi;
  if (windup > PI)
    windup -= TWO_PI;
  else if (windup < -PI)
    windup += TWO_PI;

  float rpm = rider_engine_rpm(rider);
  float a = rider->auto_clutch_rpm;
  // The engine takes itself out below the auto-clutch speed and is fully in
  // 2000 rpm above it.
  float engaged = rider->clutch;
  if (rpm <= a + 2000) {
    // With an auto-clutch speed of 2000, 3000 rpm gives 0.5. The lower of this and the rider's own
    // clutch counts.
    float automatic = clampf((rpm - a) / 2000, 0, 1);
    if (automatic < engaged) engaged = automatic;
  }
  float drive = clampf((rider->engine_speed - n * wheel_rate) * m.clutch_damping, -500, 500) + m.clutch_stiffness * windup;
  if (drive < 0) engaged = rider->clutch;  // engine braking ignores the automatic clutch
  drive = clampf(drive, -1000000, 1000000);
  // A clutch can hold only so much windup, PI / 4 when fully engaged and PI / 8 at half. Anything
  // beyond is lost as slip by moving driveline_angle back toward the wheel.
  float slip = engaged * PI / 4;
  if (windup > slip)
    rider->driveline_angle = phi + slip;
  else if (windup < -slip)
    rider->driveline_angle = phi - slip;
  // Squaring softens the bite: a half-engaged clutch passes a quarter of the drive.
  float transmitted = engaged * engaged * drive;
  // Negative x rolls the wheel forward. The frame takes the equal and opposite torque, which lifts
  // the nose under power.
  dBodyAddRelTorque(rider->body[BODY_REAR_WHEEL], -transmitted, 0, 0);
  dBodyAddRelTorque(rider->body[BODY_FRAME], transmitted, 0, 0);
  // The engine feels the load divided by the ratio: 240 lbf·ft at the wheel through a ratio of 24
  // costs it 10.
  rider->engine_speed += PHYSICS_STEP * (torque - transmitted / n) / rider->crank_inertia;
  if (!std::isfinite(rider->engine_speed)) rider->engine_speed = 0;
  rider->driveline_angle = wrap_angle(rider->driveline_angle + PHYSICS_STEP * rider->engine_speed / n);
}

// A brake is a hinge motor aiming at speed 0 with the brake torque as its limit, so it can stop a
// wheel but not drive it backward. Both limits are set on each call, since ODE keeps the last one.
void rider_brakes(Rider* rider) {
  const WheelContact& front = rider->wheel[0];
  const WheelContact& rear = rider->wheel[1];
  float tf = rider->front_brake_torque * rider->front_brake;
  // Antilock lets go entirely while the tyre slides faster than 2 ft/s on the ground.
  if ((rider->options & OPTION_FRONT_ANTILOCK) && front.depth > 0 && speed2(front.contact_velocity) > 4) tf = 0;
  // Releases the front brake when the rear wheel has left the ground, before the bike tips over
  // its front wheel.
  if ((rider->options & OPTION_STOP_WHEELIES_FRONT) && front.depth > 0 && !(rear.depth > 0)) tf = 0;
  dJointSetHingeParam(rider->joint[JOINT_FRONT_AXLE], dParamVel, 0);
  dJointSetHingeParam(rider->joint[JOINT_FRONT_AXLE], dParamFMax, tf);
  float tr = rider->rear_brake_torque * rider->rear_brake;
  if ((rider->options & OPTION_REAR_ANTILOCK) && rear.depth > 0 && speed2(rear.contact_velocity) > 4) tr = 0;
  dJointSetHingeParam(rider->joint[JOINT_REAR_AXLE], dParamVel, 0);
  dJointSetHingeParam(rider->joint[JOINT_REAR_AXLE], dParamFMax, tr);
}
