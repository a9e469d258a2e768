/*
 * Places the rider's two feet and carries their motion from step to step. While crash_timer is not
 * positive, rider_limbs_update takes both positions from rider_foot_points and gives them the
 * torso's velocity; otherwise it moves the stored feet as loose points, held to the torso by the
 * two limb limits. rider_foot_points blends those stored feet into its result during a crash, so
 * it depends on the last update.
 */
#include "physics/feet.h"

#include <cmath>

#include "physics/rider.h"
#include "physics/steering.h"
#include "physics/world.h"
#include "terrain/terrain.h"

namespace {

constexpr float PI = 3.14159265358979323846f;

float clampf(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

void world_point(dBodyID body, const float p[3], float out[3]) {
  dVector3 w;
  dBodyGetRelPointPos(body, p[0], p[1], p[2], w);
  for (int k = 0; k < 3; k++) out[k] = (float)w[k];
}

void body_point_velocity(dBodyID body, const float p[3], float out[3]) {
  dVector3 v;
  dBodyGetPointVel(body, p[0], p[1], p[2], v);
  for (int k = 0; k < 3; k++) out[k] = (float)v[k];
}

// The foot moves from where it is toward the ground beside the bike.
void foot_down(float foot[3], const float ground[3], float weight) {
  for (int k = 0; k < 3; k++) foot[k] += (ground[k] - foot[k]) * weight;
}

// The caller has already moved the foot, so the gravity added here shows in its position one step
// later. The limb limits come after the ground test, so they win where they disagree with the
// ground.
void free_foot(Rider* rider, int i, const float hip[3], float leg, const float plane[3], const float down[3]) {
  const Terrain* terrain = physics_world.terrain;
  dBodyID torso = rider->body[BODY_TORSO];
  float* foot = rider->foot_position[i];
  float* v = rider->foot_velocity[i];
  v[1] -= 32 * PHYSICS_STEP;
  float ground = terrain_height(terrain, foot[0], foot[2]) + 0.25f;
  if (foot[1] < ground) {
    foot[1] = ground;
    v[0] = v[1] = v[2] = 0;
  }
  for (int k = 0; k < 3; k++) v[k] *= 0.9375f;
  limb_reach_limit(torso, hip, leg, foot, v);
  limb_plane_limit(torso, plane, down, foot, v);
}

}  // namespace

void rider_foot_points(const Rider* rider, float left[3], float* left_weight, float right[3], float* right_weight) {
  const BikeModel& m = rider->model;
  int c = rider->crash_timer;
  float l[3] = {m.peg_point[0][0], m.peg_point[0][1], m.peg_point[0][2]};
  float r[3] = {m.peg_point[1][0], m.peg_point[1][1], m.peg_point[1][2]};
  if (c > 0) {
    // The feet leave the pegs outward, upward and backward, the more the
    // longer the crash has to run.
    float k = (float)(c < 128 ? c : 128) / 128;
    // With c at 64, k is 0.5, so a is 0, b is 1 and e is 2/3: the feet are fully raised and partly
    // back, and spread outward only above that.
    float a = 0.5f * clampf(2 * (k - 0.5f), 0, 1), b = clampf(2 * k, 0, 1), e = clampf(4 * k / 3, 0, 1);
    l[0] -= a;
    r[0] += a;
    l[1] += 1.75f * b;
    r[1] += 1.75f * b;
    l[2] += e;
    r[2] += e;
  }
  dBodyID frame = rider->body[BODY_FRAME];
  dBodyID torso = rider->body[BODY_TORSO];
  world_point(frame, l, left);
  world_point(frame, r, right);
  float wl = 0, wr = 0;
  if (rider->dab_timer != 0 && c < 128) {
    float hl[3], hr[3];
    world_point(torso, m.hip_point[0], hl);
    world_point(torso, m.hip_point[1], hr);
    float d[3] = {hr[0] - hl[0], hr[1] - hl[1], hr[2] - hl[2]};
    dVector3 fw;
    dBodyVectorToWorld(frame, 0, 0, -1, fw);
    const dReal* v = dBodyGetLinearVel(frame);
    float f = clampf((float)(fw[0] * v[0] + fw[1] * v[1] + fw[2] * v[2]) / MEDIUM_SPEED, 0, 1);
    float lean = rider_lean_angle(frame);
    float g = clampf(std::fabs(lean) * 4 / PI, 0, 1);
    // The foot goes down further ahead the faster and the more leaned the bike.
    float s = (1.25f * f - 0.25f) * g * 2.5f;
    // At full lean s runs from -0.625 without forward speed, behind the hip, to 2.5 at
    // MEDIUM_SPEED; with no lean it is 0.
    float o[3] = {(float)fw[0] * s, (float)fw[1] * s, (float)fw[2] * s};
    float up = 1 - rider->dab_timer;
    const Terrain* terrain = physics_world.terrain;
    if (lean > -0.1f) {
      float p[3];
      for (int k = 0; k < 3; k++) p[k] = hl[k] + d[k] * (0.5f * g - 0.5f) + o[k];
      float ground[3] = {p[0], terrain_height(terrain, p[0], p[2]) + 0.125f, p[2]};
      float w = clampf((lean + 0.5f) * 2.5f, 0, 1);
      // At lean 0 the raw w of 1.25 is clamped to 1, so the weight equals dab_timer: at 0.75 the
      // foot is three quarters of the way from peg to ground.
      wl = 1 - w * up;
      foot_down(left, ground, wl);
    }
    if (lean < 0.1f) {
      float p[3];
      for (int k = 0; k < 3; k++) p[k] = hr[k] + d[k] * (0.5f - 0.5f * g) + o[k];
      float ground[3] = {p[0], terrain_height(terrain, p[0], p[2]) + 0.125f, p[2]};
      float w = clampf((0.5f - lean) * 2.5f, 0, 1);
      wr = 1 - w * up;
      foot_down(right, ground, wr);
    }
  }
  if (c > 0) {
    // Free feet while the crash runs, blending back toward the pegs at its end.
    float j = clampf((float)(2 * c - 128), 1, 128) / 128;
    // j is 1 from c = 128 up, 0.5 at c = 96 and 1/128 from c = 64 down, where the pose's own
    // points take over almost entirely.
    for (int k = 0; k < 3; k++) {
      left[k] += (rider->foot_position[0][k] - left[k]) * j;
      right[k] += (rider->foot_position[1][k] - right[k]) * j;
    }
    wl = wr = 1;
  }
  if (left_weight) *left_weight = wl;
  if (right_weight) *right_weight = wr;
}

void rider_limbs_update(Rider* rider) {
  rider->dab_timer -= 4 * PHYSICS_STEP;
  if (rider->dab_timer < 0) rider->dab_timer = 0;
  dBodyID torso = rider->body[BODY_TORSO];
  if (rider->crash_timer <= 0) {
    // The stored feet can serve as output here because rider_foot_points reads them only when
    // crash_timer is positive. The torso velocity saved next is the starting motion of the feet
    // once they come loose.
    rider_foot_points(rider, rider->foot_position[0], nullptr, rider->foot_position[1], nullptr);
    for (int i = 0; i < 2; i++) body_point_velocity(torso, rider->foot_position[i], rider->foot_velocity[i]);
    return;
  }
  for (int i = 0; i < 2; i++)
    for (int k = 0; k < 3; k++) rider->foot_position[i][k] += rider->foot_velocity[i][k] * PHYSICS_STEP;
  const BikeModel& m = rider->model;
  float hl[3], hr[3];
  world_point(torso, m.hip_point[0], hl);
  world_point(torso, m.hip_point[1], hr);
  float leg = m.thigh_length + m.shin_length;
  dVector3 dv;
  dBodyVectorToWorld(torso, 0, -1, 0, dv);
  float down[3] = {(float)dv[0], (float)dv[1], (float)dv[2]};
  float q[3] = {hl[0] + down[0], hl[1] + down[1], hl[2] + down[2]};
  free_foot(rider, 0, hl, leg, q, down);
  free_foot(rider, 1, hr, leg, q, down);
}

// Beyond the length, the point returns to the sphere around the anchor and its velocity along the
// limb becomes the body's; sideways motion is kept. With length 3, a point 4 away moves to 3 in
// the same direction.
void limb_reach_limit(dBodyID body, const float anchor[3], float length, float point[3], float velocity[3]) {
  float d[3] = {point[0] - anchor[0], point[1] - anchor[1], point[2] - anchor[2]};
  float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  if (length * length > dd || !(dd > 0)) return;
  float l = std::sqrt(dd);
  float u[3] = {d[0] / l, d[1] / l, d[2] / l};
  float bv[3];
  body_point_velocity(body, anchor, bv);
  float along = u[0] * velocity[0] + u[1] * velocity[1] + u[2] * velocity[2];
  float body_along = u[0] * bv[0] + u[1] * bv[1] + u[2] * bv[2];
  for (int k = 0; k < 3; k++) {
    point[k] = anchor[k] + u[k] * length;
    velocity[k] += u[k] * (body_along - along);
  }
}

// The normal must have unit length, because r is both the signed distance and the size of the
// push: a point at r = -0.5 moves 0.5 along the normal. A NaN distance leaves everything as it
// was.
void limb_plane_limit(dBodyID body, const float plane_point[3], const float normal[3], float point[3],
                      float velocity[3]) {
  float r = normal[0] * (point[0] - plane_point[0]) + normal[1] * (point[1] - plane_point[1]) +
            normal[2] * (point[2] - plane_point[2]);
  if (r >= 0 || r != r) return;
  for (int k = 0; k < 3; k++) point[k] -= normal[k] * r;
  float bv[3];
  body_point_velocity(body, point, bv);
  float along = normal[0] * velocity[0] + normal[1] * velocity[1] + normal[2] * velocity[2];
  float body_along = normal[0] * bv[0] + normal[1] * bv[1] + normal[2] * bv[2];
  for (int k = 0; k < 3; k++) velocity[k] += normal[k] * (body_along - along);
}
