/*
 * Computes the springs and dampers of fork, swingarm and rider and hands them to ODE. Fork and
 * swingarm forces become joint motors: the computed size is the motor's maximum force and the
 * target speed is set high, so that the motor acts as a plain push. The rider is held by soft
 * contacts between torso and frame, one along the frame's length and one along its height. The
 * telemetry functions read the same joints and linkage curve but set nothing on them.
 */
#include "physics/suspension.h"

#include <cmath>
#include <cstring>

#include "physics/rider.h"
#include "physics/world.h"

namespace {

constexpr float AIR_PRESSURE = 82.4616928100586f;

float clampf(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

// 1 for a rider of 4.6875 slugs; the seat's springs scale with the rider.
float mass_scale(const Rider* rider) { return rider->model.rider_mass * 0.21333333333333335f; }

// The torso is the first body, so ODE pushes it along the normal and the frame against it. With mu
// left at 0 the contact has no friction.
void seat_contact(const Rider* rider, const dReal* position, const float normal[3], float depth, float k, float c) {
  dContact contact;
  memset(&contact, 0, sizeof contact);
  contact.surface.mode = dContactSoftERP | dContactSoftCFM;
  contact_soft_set(&contact, k, c);
  for (int i = 0; i < 3; i++) {
    contact.geom.pos[i] = position[i];
    contact.geom.normal[i] = normal[i];
  }
  contact.geom.depth = depth;
  contact_joint_make(&contact, rider->body[BODY_TORSO], rider->body[BODY_FRAME]);
}

float shock_travel(const Rider* rider, float* angle, float* rate) {
  *angle = (float)dJointGetHingeAngle(rider->joint[JOINT_SWINGARM]);
  *rate = (float)dJointGetHingeAngleRate(rider->joint[JOINT_SWINGARM]);
  return clampf(-*angle / rider->model.swingarm_max_angle, 0, 1);
}

}  // namespace

float suspension_damping(float speed, float hs_compression, float ls_compression, float hs_rebound,
                         float ls_rebound) {
  // With speed -2, a high-speed value of 10 and a low-speed value of 30, f is 20 and the force 50.
  // At speed -0.1, f is 1 and 31 is cut to 8, so the force goes to 0 with the speed instead of
  // jumping. When extending, f is negative, which is why 8 * f is the lower bound.
  if (speed >= 0) {
    float f = -speed * hs_rebound;
    return clampf(f - ls_rebound, 8 * f, f / 8);
  }
  float f = -speed * hs_compression;
  return clampf(f + ls_compression, f / 8, 8 * f);
}

// Two cubic pieces meet at the knot with the same height and slope, so neither output jumps there.
// The end slopes are multiplied by the piece's length because t runs from 0 to 1 over it. The knot
// must be above 0, since the first piece divides by it.
void linkage_stroke(const BikeModel* model, float u, float* stroke, float* slope) {
  float k = model->linkage_knot;
  float s, t, y0, y1, m0, m1;
  if (u <= k) {
    s = k;
    t = u / k;
    y0 = 0;
    y1 = model->linkage_mid;
    m0 = model->linkage_slope[0] * s;
    m1 = model->linkage_slope[1] * s;
  } else {
    s = 1 - k;
    t = (u - k) / s;
    y0 = model->linkage_mid;
    y1 = model->linkage_end;
    m0 = model->linkage_slope[1] * s;
    m1 = model->linkage_slope[2] * s;
  }
  float b = 3 * (y1 - y0) - 2 * m0 - m1;
  float c3 = 2 * (y0 - y1) + m0 + m1;
  *stroke = y0 + m0 * t + b * t * t + c3 * t * t * t;
  *slope = (m0 + 2 * b * t + 3 * c3 * t * t) / s;
}

void rider_fork(Rider* rider) {
  dJointID slider = rider->joint[JOINT_FORK];
  float x = (float)dJointGetSliderPosition(slider);
  float v = (float)dJointGetSliderPositionRate(slider);
  float travel = rider->model.fork_travel;
  float damping = suspension_damping(v, rider->fork_hs_compression, rider->fork_ls_compression,
                                     rider->fork_hs_rebound, rider->fork_ls_rebound);
  // fork_oil_level is the column left at full travel and must be above 0 for the ratio to stay
  // finite. With travel 1 and level 0.25, half travel gives 1.25 / 0.75 and about 1.04 times
  // AIR_PRESSURE.
  float column = travel + rider->fork_oil_level;
  float closed = clampf(-x, 0, travel);
  float air = AIR_PRESSURE * (float)(std::pow((double)column / (column - closed), 1.4) - 1);
  float force = air + (rider->fork_preload - x) * rider->fork_spring_rate + damping;
  // The force fades to 0 over the first 1/32 of the travel.
  force *= clampf(x / (-travel / 32), 0, 1);
  // A negative force asks for speed 0 instead, so it can hold back movement but not drive it.
  dJointSetSliderParam(slider, dParamVel, force >= 0 ? 100 : 0);
  dJointSetSliderParam(slider, dParamFMax, std::fabs(force));
}

void rider_shock(Rider* rider) {
  float angle, rate;
  float u = shock_travel(rider, &angle, &rate);
  float stroke, slope;
  linkage_stroke(&rider->model, u, &stroke, &slope);
  float damping = suspension_damping(rate * slope, rider->shock_hs_compression, rider->shock_ls_compression,
                                     rider->shock_hs_rebound, rider->shock_ls_rebound);
  // The slope turns the swingarm's rate into damper speed and, the other way, the shock's force
  // into a moment about the pivot.
  float moment = ((stroke + rider->shock_preload) * rider->shock_spring_rate + damping) * slope;
  moment *= clampf(angle / (-rider->model.swingarm_max_angle / 32), 0, 1);
  dJointID pivot = rider->joint[JOINT_SWINGARM];
  dJointSetHingeParam(pivot, dParamVel, moment >= 0 ? 100 : 0);
  dJointSetHingeParam(pivot, dParamFMax, std::fabs(moment));
}

void rider_springs(Rider* rider) {
  const BikeModel& m = rider->model;
  dBodyID frame = rider->body[BODY_FRAME];
  const dReal* p = dBodyGetPosition(rider->body[BODY_TORSO]);
  dVector3 seat;
  dBodyGetRelPointPos(frame, m.seat_point[0] - m.frame_origin[0], m.seat_point[1] - m.frame_origin[1],
                      m.seat_point[2] - m.frame_origin[2], seat);
  const dReal* r = dBodyGetRotation(frame);
  float up[3] = {(float)r[1], (float)r[5], (float)r[9]};
  float back[3] = {(float)r[2], (float)r[6], (float)r[10]};
  float d[3] = {(float)(seat[0] - p[0]), (float)(seat[1] - p[1]), (float)(seat[2] - p[2])};
  float below = d[0] * up[0] + d[1] * up[1] + d[2] * up[2];       // torso under the seat point
  float ahead = d[0] * back[0] + d[1] * back[1] + d[2] * back[2];  // torso ahead of it
  float scale = mass_scale(rider);

  // With dab 0 the target moves half as far as the torso sinks, with dab 1 just as far.
  float target = clampf((0.5f * rider->dab + 0.5f) * below - rider->lean, -0.75f, 0.75f);
  float error = ahead - target;
  float k, c;
  if (ahead >= -0.75f && ahead <= 0.75f) {
    k = (100 * std::fabs(error) + 600 * rider->rider_forward_spring) * scale;
    c = 0;
  } else {
    k = c = 2500 * scale;
  }
  if (k > 0) {
    float n[3];
    for (int i = 0; i < 3; i++) n[i] = error >= 0 ? back[i] : -back[i];
    seat_contact(rider, p, n, std::fabs(error), k, c);
  }

  // The torso rests 0.125 ft above the seat point; a foot down lowers it.
  float e = below + 0.125f - 0.5f * rider->dab;
  // e is 0 at below = -0.125 with dab 0 and at below = 0.375 with dab 1. Outside this range a
  // stiff stop replaces the rider's own settings.
  if (below >= -0.75f && below <= 0.5f) {
    k = 400 * rider->rider_vertical_spring * scale;
    c = 100 * rider->rider_vertical_damping * scale;
  } else {
    k = c = 2500 * scale;
  }
  if (k + c > 0) {
    float n[3];
    for (int i = 0; i < 3; i++) n[i] = e >= 0 ? up[i] : -up[i];
    seat_contact(rider, p, n, std::fabs(e), k, c);
  }

  dJointID joint = rider->joint[JOINT_RIDER];
  dJointSetHinge2Param(joint, dParamSuspensionERP, 0);
  // In ODE an ERP of 0 with a CFM of 1 / c makes a pure damper of constant c. The added 5 keeps c
  // above 0 when the damping setting is 0.
  dJointSetHinge2Param(joint, dParamSuspensionCFM, 1 / ((30 * rider->rider_forward_damping + 5) * scale));
}

void rider_fork_telemetry(const Rider* rider, float* position, float* speed, float* factor) {
  const BikeModel& m = rider->model;
  float x = (float)dJointGetSliderPosition(rider->joint[JOINT_FORK]);
  float v = (float)dJointGetSliderPositionRate(rider->joint[JOINT_FORK]);
  *position = -x / m.fork_travel;
  *speed = v;
  // The factor is 1 at rest and falls with speed: with base values of 30 low-speed and 10
  // high-speed, a speed of -3 gives 30 / (30 + 30) = 0.5.
  if (v < 0)
    *factor = m.fork_ls_compression_base / (-v * m.fork_hs_compression_base + m.fork_ls_compression_base);
  else
    *factor = m.fork_ls_rebound_base / (v * m.fork_hs_rebound_base + m.fork_ls_rebound_base);
}

void rider_shock_telemetry(const Rider* rider, float* position, float* speed, float* factor) {
  const BikeModel& m = rider->model;
  float angle, rate;
  float u = shock_travel(rider, &angle, &rate);
  float stroke, slope;
  linkage_stroke(&m, u, &stroke, &slope);
  float s = rate * slope;
  *position = u;
  *speed = s;
  if (s >= 0)
    *factor = m.shock_ls_rebound_base / (s * m.shock_hs_rebound_base + m.shock_ls_rebound_base);
  else
    *factor = m.shock_ls_compression_base / (-s * m.shock_hs_compression_base + m.shock_ls_compression_base);
}
