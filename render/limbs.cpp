/*
 * Turns a torso pose and the rider's physics bodies into bone frames and a head pose for drawing.
 * The arm and leg code finds both ends of a limb in the world, has the two-bone solver place the
 * elbow or knee, and builds each segment's rotation from its direction and a side or up reference.
 * Any lean of the torso has to be applied before the limbs and head are posed, since they start
 * from points on it.
 */
#include "render/limbs.h"

#include <algorithm>

#include "physics/feet.h"
#include "physics/rider.h"

namespace {

Vec3 world_vector(const BodyPose* pose, float x, float y, float z) { return rotate(pose->rotation, {x, y, z}); }

void bone_set(float* translations, float* rotations, int bone, Vec3 t, Vec3 r0, Vec3 r1, Vec3 r2) {
  vec3_store(t, translations + bone * 3);
  rotation_from_rows(rotations + bone * 9, r0, r1, r2);
}

// A frame whose first row is along `first` and whose third is along
// first x `across` (parallel vectors take any perpendicular): the upper arms.
void frame_first_third(Vec3 first, Vec3 across, Vec3* r0, Vec3* r1, Vec3* r2) {
  *r0 = normalise_or(first, {1, 0, 0});
  *r2 = normalise_or(cross(first, across), perpendicular(*r0));
  *r1 = cross(*r2, *r0);
}

}  // namespace

void body_pose_read(dBodyID body, BodyPose* pose) {
  const dReal* p = dBodyGetPosition(body);
  const dReal* R = dBodyGetRotation(body);
  for (int i = 0; i < 3; i++) {
    pose->position[i] = float(p[i]);
    // ODE keeps a rotation as three rows of four values, the fourth being padding, so row i starts
    // at i * 4 there and at i * 3 in the pose.
    for (int j = 0; j < 3; j++) pose->rotation[i * 3 + j] = float(R[i * 4 + j]);
  }
}

Vec3 body_pose_point(const BodyPose* pose, const float local[3]) {
  return vec3(pose->position) + rotate(pose->rotation, vec3(local));
}

Vec3 body_pose_point(const BodyPose* pose, float x, float y, float z) {
  float local[3] = {x, y, z};
  return body_pose_point(pose, local);
}

Vec3 ik_two_bone(Vec3 root, float a, Vec3 target, float b, Vec3 pole) {
  Vec3 d = target - root;
  float L = length(d);
  Vec3 to_pole = pole - root;
  Vec3 joint;
  float reach = 0.95f * (a + b);
  // The negated comparisons send NaN down this branch as well.
  if (!(L > 1e-6f) || !(reach > 1e-6f)) {
    // The target sits on the root (or the limb has no length): it folds
    // toward the pole.
    joint = root + normalise_or(to_pole, {0, 1, 0}) * a;
  } else {
    Vec3 u = d * (1 / L);
    // u was made from the full distance and stays a unit vector; only the distance solved for
    // shrinks, so a target out of reach still leaves a bent joint.
    if (L > reach) L = reach;
    // Law of cosines: x is how far along u the joint lies, h how far off that line. With a = b =
    // 1.5 and L = 1.8, x is 0.9 and h is 1.2.
    float x = (a * a + L * L - b * b) / (2 * L);
    // Only the part of the pole direction square to the limb's line decides the bend, so the
    // pole's distance does not matter.
    Vec3 n = normalise_or(to_pole - u * dot(to_pole, u), perpendicular(u));
    // A target nearer than the difference of the lengths makes x larger than a; the clamp then
    // keeps the root real and puts the joint on the line.
    float h = std::sqrt(std::max(0.0f, a * a - x * x));
    joint = root + u * x + n * h;
  }
  return joint;
}

void ik_two_bone(float out[3], const float root[3], float a, const float target[3], float b, const float pole[3]) {
  vec3_store(ik_two_bone(vec3(root), a, vec3(target), b, vec3(pole)), out);
}

void elbow_poles(const BikeModel* m, const BodyPose* torso, const BodyPose* fork, float throttle, Vec3* left,
                 Vec3* right) {
  const float* ls = m->shoulder_point[0];
  const float* rs = m->shoulder_point[1];
  Vec3 s = body_pose_point(torso, rs) - body_pose_point(torso, ls);
  // From the left grip to the right one: subtracted for the left pole and added for the right, it
  // spreads both outward along the bars.
  Vec3 g = body_pose_point(fork, m->grip_point[1]) - body_pose_point(fork, m->grip_point[0]);
  *left = body_pose_point(torso, ls[0] - 0.5f, ls[1] - (std::max(0.0f, s.y) * 1.5f + 1.0f), ls[2] + 2.0f) - g;
  // Only the lower shoulder's pole gets the tilt term. Level shoulders and a throttle of 1 give a
  // drop of 1.025 here against 1 on the left.
  float drop = throttle * 0.125f + std::max(0.0f, -s.y) * 1.5f + 0.9f;
  *right = body_pose_point(torso, rs[0] + 0.5f, rs[1] - drop, rs[2] + 2.0f) + g;
}

void rider_arm_pose(const Rider* rider, const BodyPose* torso, float* translations, float* rotations) {
  const BikeModel& m = rider->model;
  BodyPose fork;
  body_pose_read(rider->body[BODY_FORK_UPPER], &fork);
  const float* ls = m.shoulder_point[0];
  const float* lh = m.hip_point[0];
  Vec3 up = world_vector(torso, 0, ls[1] - lh[1], ls[2] - lh[2]);
  Vec3 LS = body_pose_point(torso, ls), RS = body_pose_point(torso, m.shoulder_point[1]);
  Vec3 LG = body_pose_point(&fork, m.grip_point[0]), RG = body_pose_point(&fork, m.grip_point[1]);
  Vec3 g = RG - LG;
  Vec3 left_pole, right_pole;
  elbow_poles(&m, torso, &fork, rider->throttle, &left_pole, &right_pole);

  Vec3 LE = ik_two_bone(LS, m.upper_arm_length, LG, m.forearm_length, left_pole);
  Vec3 r0, r1, r2;
  // The first row points to the rider's right on both sides: from elbow to shoulder on the left
  // arm, from shoulder to elbow on the right.
  frame_first_third(LS - LE, up, &r0, &r1, &r2);
  bone_set(translations, rotations, 2, LS, r0, r1, r2);
  r0 = normalise_or(LE - LG, {1, 0, 0});
  // The grip line is negated here and not for the right arm because the forearm vector also runs
  // the other way. With the grips straight ahead of the elbows, both second rows come out pointing
  // up.
  r1 = normalise_or(cross(-g, LE - LG), perpendicular(r0));
  bone_set(translations, rotations, 0, LE, r0, r1, cross(r0, r1));

  Vec3 RE = ik_two_bone(RS, m.upper_arm_length, RG, m.forearm_length, right_pole);
  frame_first_third(RE - RS, up, &r0, &r1, &r2);
  bone_set(translations, rotations, 3, RS, r0, r1, r2);
  r0 = normalise_or(RG - RE, {1, 0, 0});
  r1 = normalise_or(cross(g, RG - RE), perpendicular(r0));
  bone_set(translations, rotations, 1, RE, r0, r1, cross(r0, r1));
}

void leg_bones(Vec3 hip, Vec3 foot, Vec3 pole, Vec3 k, float weight, float thigh_length, float shin_length,
               int thigh_bone, int shin_bone, float* translations, float* rotations) {
  Vec3 K = ik_two_bone(hip, thigh_length, foot, shin_length, pole);
  Vec3 r1 = normalise_or(hip - K, {0, 1, 0});
  // Both legs get the same left-to-right hip line, so their side axes agree; the first row is then
  // the cross product of the other two.
  Vec3 r2 = normalise_or(cross(k, hip - K), perpendicular(r1));
  bone_set(translations, rotations, thigh_bone, hip, cross(r1, r2), r1, r2);
  // A foot on its peg keeps the shin's side axis on the hip line; one put
  // down turns it toward the normal of the leg's own plane.
  Vec3 n = cross(hip - K, foot - K);
  // A nearly straight leg has no dependable plane, so below the threshold the hip line is kept.
  // For a knee bent forward n points to the rider's right like k, so the blend does not flip the
  // shin.
  Vec3 side = dot(n, n) >= 0.001f ? k + (n - k) * weight : k;
  r1 = normalise_or(K - foot, {0, 1, 0});
  r2 = normalise_or(cross(side, K - foot), perpendicular(r1));
  bone_set(translations, rotations, shin_bone, K, cross(r1, r2), r1, r2);
}

void rider_leg_pose(const Rider* rider, const BodyPose* torso, float* translations, float* rotations) {
  const BikeModel& m = rider->model;
  const float* lh = m.hip_point[0];
  const float* rh = m.hip_point[1];
  Vec3 LH = body_pose_point(torso, lh), RH = body_pose_point(torso, rh);
  float lf[3], rf[3], wl = 0, wr = 0;
  // Supplies world points for the feet and, for each, the weight that turns the shin.
  rider_foot_points(rider, lf, &wl, rf, &wr);
  // Knees forward and outward.
  Vec3 left_pole = body_pose_point(torso, lh[0] - 0.5f, lh[1], lh[2] - 2.0f);
  Vec3 right_pole = body_pose_point(torso, rh[0] + 0.5f, rh[1], rh[2] - 2.0f);
  leg_bones(LH, vec3(lf), left_pole, RH - LH, wl, m.thigh_length, m.shin_length, 6, 4, translations, rotations);
  leg_bones(RH, vec3(rf), right_pole, RH - LH, wr, m.thigh_length, m.shin_length, 7, 5, translations, rotations);
}

void rider_torso_bone(const Rider* rider, const BodyPose* torso, float* translations, float* rotations) {
  const BikeModel& m = rider->model;
  const float* ls = m.shoulder_point[0];
  const float* lh = m.hip_point[0];
  Vec3 A = body_pose_point(torso, 0, ls[1], ls[2]), B = body_pose_point(torso, 0, lh[1], lh[2]);
  Vec3 X = rotation_column(torso->rotation, 0);
  // Both points have x = 0 in the torso's frame, so this axis is square to X and the cross product
  // below needs no normalising.
  Vec3 r1 = normalise_or(A - B, rotation_column(torso->rotation, 1));
  bone_set(translations, rotations, 8, B, X, r1, cross(X, r1));
}

// The three calls fill separate bones and can run in any order, but all must run before the arrays
// are drawn, as nothing else sets them.
void rider_bones_pose(const Rider* rider, const BodyPose* torso, BonePose* bones) {
  rider_arm_pose(rider, torso, bones->translations, bones->rotations);
  rider_leg_pose(rider, torso, bones->translations, bones->rotations);
  rider_torso_bone(rider, torso, bones->translations, bones->rotations);
}

void head_rotation(Vec3 X, Vec3 Y, Vec3 Z, Vec3 v, float rotation[9], Vec3* look) {
  (void)X;
  // Moving forward (against Z) the head looks along the motion; backward
  // motion is not looked at.
  float along = dot(v, Z);
  if (along >= 0) v = v - Z * along;
  // Z points backward, so subtracting the velocity gives a backward axis that swings opposite to
  // the motion and grows with speed.
  Vec3 w = Z - v;
  float w2 = dot(w, w);
  if (w2 < 1024) {
    // Below a length of 32 the turn is eased in. With Z = (0, 0, 1) and 15 straight ahead, w.z is
    // 16, k is 0.5 and w.z becomes 8.5.
    float k = std::sqrt(w2) / 32;
    w.x = Z.x + (w.x - Z.x) * k;
    w.z = Z.z + (w.z - Z.z) * k;
  }
  float q = std::sqrt(w.x * w.x + w.z * w.z);
  // The rise of the backward axis per unit of q falls from nearly 0.6 at small q to 0.25 from 60
  // on, so the head looks down less at speed.
  float e = std::max(0.0f, q * (60 - q) * 0.35f / 60) + 0.25f * q;
  Vec3 l = normalise({w.x, e, w.z});
  const float k = 0.5547002f;  // 1 / sqrt(3.25)
  Vec3 U = (Y * 1.5f - Z) * k, F = (Y * 1.5f + Z) * k;
  Vec3 world_up = {0, 1, 0};
  Vec3 up_reference = world_up;
  Vec3 toward_up = world_up - U;
  // The up reference is world up, but held within 0.5 of U so that a steeply tilted torso carries
  // the head with it.
  if (length(toward_up) > 0.5f) up_reference = U + normalise(toward_up) * 0.5f;
  // Triples the part along U before the limit below, so deviations that way count three times as
  // much as sideways ones.
  Vec3 dir = l + U * (2 * dot(U, l));
  Vec3 off = dir - F;
  float off_length = length(off);
  if (off_length > 0.75f) dir = F + off * (0.75f / off_length);
  if (look) *look = dir;
  float p = dot(U, dir);
  // Undoes the tripling: a direction the limit left alone comes back as l.
  dir = dir - U * p + U * (p / 3);
  Vec3 z = normalise_or(dir, F);
  Vec3 x = normalise_or(cross(up_reference, dir), perpendicular(z));
  Vec3 y = normalise_or(cross(dir, x), cross(z, x));
  rotation_from_columns(rotation, x, y, z);
}

void rider_head_pose(const Rider* rider, const BodyPose* torso, float position[3], float rotation[9]) {
  vec3_store(body_pose_point(torso, rider->model.head_point), position);
  const dReal* v = dBodyGetLinearVel(rider->body[BODY_TORSO]);
  Vec3 velocity = {float(v[0]), float(v[1]), float(v[2])};
  const float* r = torso->rotation;
  head_rotation(rotation_column(r, 0), rotation_column(r, 1), rotation_column(r, 2), velocity, rotation, nullptr);
}

float torso_lean_back(const BikeModel* m, BodyPose* torso, const BodyPose* fork) {
  const float* ls = m->shoulder_point[0];
  const float* lg = m->grip_point[0];
  float d = length(body_pose_point(torso, 0, ls[1], ls[2]) - body_pose_point(fork, 0, lg[1], lg[2]));
  // Full lean at 0.25 or nearer, none from 1.25 on; a distance of 0.75 gives 0.5.
  float f = std::clamp(1.25f - d, 0.0f, 1.0f);
  if (!(f > 0)) return 0;
  Vec3 pivot = body_pose_point(torso, m->hip_point[0]);
  Vec3 X = rotation_column(torso->rotation, 0), Y = rotation_column(torso->rotation, 1);
  Vec3 Z = rotation_column(torso->rotation, 2);
  Vec3 Y1 = normalise(Y + Z * (0.375f * f));
  Vec3 Z1 = cross(X, Y1);
  Vec3 Y2 = cross(Z1, X);
  rotation_from_columns(torso->rotation, X, Y2, Z1);
  Vec3 moved = body_pose_point(torso, m->hip_point[0]);
  // The rotation turned the pose about its own origin; shifting by the hip's displacement puts the
  // left hip back where it was.
  vec3_store(vec3(torso->position) + (pivot - moved), torso->position);
  return f;
}

float rider_torso_lean_back(const Rider* rider, BodyPose* torso) {
  BodyPose fork;
  body_pose_read(rider->body[BODY_FORK_UPPER], &fork);
  return torso_lean_back(&rider->model, torso, &fork);
}
