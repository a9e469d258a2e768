/*
 * Runs one tick of a rider's own dynamics, leaving forces and motors for the next world step. The
 * crash check and crash stage come first, then low-speed handling, suspension, balance, drivetrain
 * and brakes in a fixed order. Dab and brakes are saved before those stages and put back after
 * them, so a change the stages make to them lasts for this step only. Fall and landing ticks, the
 * collision timer and the torso's recent velocities are kept along the way.
 */
#include "physics/step.h"

#include "core/race_state.h"
#include "physics/backing.h"
#include "physics/crash.h"
#include "physics/dab.h"
#include "physics/engine.h"
#include "physics/feet.h"
#include "physics/rider.h"
#include "physics/steering.h"
#include "physics/suspension.h"

namespace {

// The two ticks take turns: a new fall is noted only once the last one has landed, and a landing
// only after a fall. With landing 90 and fall 100, touching at 130 sets the landing to 130, and
// later touches change nothing until the next fall.
void flight_bookkeeping(Rider* rider) {
  int tick = race_state.tick;
  bool touching = rider->wheel[0].depth > 0 || rider->wheel[1].depth > 0;
  if (touching) {
    if (rider->landing_tick < rider->fall_tick) rider->landing_tick = tick;
  } else if (dBodyGetLinearVel(rider->body[BODY_FRAME])[1] < 0 && rider->fall_tick <= rider->landing_tick) {
    rider->fall_tick = tick;
  }
}

}  // namespace

int rider_is_live(const Rider* rider) { return rider->activity > 0.25f; }

void rider_joint_reaction(Rider* rider) {
  if (race_state.tick == 0 || race_state.tick == 1 || rider->crash_timer >= 1) return;
  const dReal* p = dBodyGetPosition(rider->body[BODY_FRAME]);
  float force[3] = {0, 0, 0}, torque[3] = {0, 0, 0};
  for (int i = 0; i < RIDER_JOINTS; i++) {
    dBodyID b1 = dJointGetBody(rider->joint[i], 0), b2 = dJointGetBody(rider->joint[i], 1);
    // Leaving here applies nothing, since the sums reach the frame only after the loop.
    if (!b1 || !b2) return;
    const dJointFeedback& fb = rider->joint_feedback[i];
    const dReal* p1 = dBodyGetPosition(b1);
    const dReal* p2 = dBodyGetPosition(b2);
    float r1[3], r2[3], f1[3], f2[3];
    for (int k = 0; k < 3; k++) {
      r1[k] = (float)(p1[k] - p[k]);
      r2[k] = (float)(p2[k] - p[k]);
      f1[k] = (float)fb.f1[k];
      f2[k] = (float)fb.f2[k];
      force[k] += f1[k] + f2[k];
      torque[k] += (float)fb.t1[k] + (float)fb.t2[k];
    }
    // Moments are taken about the frame's position, where the summed force is applied.
    torque[0] += r1[1] * f1[2] - r1[2] * f1[1] + r2[1] * f2[2] - r2[2] * f2[1];
    torque[1] += r1[2] * f1[0] - r1[0] * f1[2] + r2[2] * f2[0] - r2[0] * f2[2];
    torque[2] += r1[0] * f1[1] - r1[1] * f1[0] + r2[0] * f2[1] - r2[1] * f2[0];
  }
  dBodyAddForce(rider->body[BODY_FRAME], -force[0], -force[1], -force[2]);
  dBodyAddTorque(rider->body[BODY_FRAME], -torque[0], -torque[1], -torque[2]);
}

void rider_physics_step(Rider* rider) {
  if (rider->activity <= 0.25f) {
    rider_limbs_update(rider);
    return;
  }
  dBodyID frame = rider->body[BODY_FRAME];
  const dReal* v = dBodyGetLinearVel(frame);
  float speed2 = (float)(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (rider->incident == 0 && (float)race_state.tick * PHYSICS_STEP > (float)race_state.drop_tick * PHYSICS_STEP + 2 &&
      speed2 < 25)
    rider->incident = 1;

  // Values within 1 of zero snap to 0, so 1.5 goes to 0.5 and then 0 and does not swing around
  // zero.
  if (rider->collision_timer < -1)
    rider->collision_timer += 1;
  else if (rider->collision_timer > 1)
    rider->collision_timer -= 1;
  else
    rider->collision_timer = 0;

  flight_bookkeeping(rider);
  rider_crash_check(rider);
  rider_crash_stage(rider);

  float dab = rider->dab, front_brake = rider->front_brake, rear_brake = rider->rear_brake;
  v = dBodyGetLinearVel(frame);
  speed2 = (float)(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  rider_low_speed(rider, speed2);
  rider_springs(rider);
  rider_fork(rider);
  rider_shock(rider);
  rider_balance(rider);
  rider_auto_shift(rider);
  rider_drivetrain(rider);
  rider_brakes(rider);
  rider_steering_damping(rider);
  rider_joint_reaction(rider);
  rider_dab_realign(rider);
  rider->dab = dab;
  rider->front_brake = front_brake;
  rider->rear_brake = rear_brake;
  rider_limbs_update(rider);

  const dReal* tv = dBodyGetLinearVel(rider->body[BODY_TORSO]);
  // Four slots are used in turn: tick 7 writes slot 3, over the value of tick 3.
  float* slot = rider->torso_velocity_history[race_state.tick & 3];
  for (int k = 0; k < 3; k++) slot[k] = (float)tv[k];
}
