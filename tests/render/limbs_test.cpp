// The limb solver and the posed bones, on their own and on riders of the
// physics harness: worked two-bone examples, what the throttle and a foot
// put down change, orthonormal bone frames, the head's reach, the torso's
// lean-back and finite answers for degenerate inputs.
#include "render/limbs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "physics/catalogue.h"
#include "physics/rider.h"
#include "support/physics_harness.h"

namespace {

const float EPS = 1e-4f;

void expect_near(Vec3 a, Vec3 b, float eps, const char* what) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

Vec3 solve(Vec3 root, float a, Vec3 target, float b, Vec3 pole) { return ik_two_bone(root, a, target, b, pole); }

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(LimbSolver, WorkedExamples) {
  // Within reach: the 3-4-5 triangle, bent toward the pole.
  expect_near(solve({0, 0, 0}, 3, {5, 0, 0}, 4, {0, 10, 0}), {1.8f, 2.4f, 0}, EPS, "reach");
  expect_near(solve({0, 0, 0}, 3, {5, 0, 0}, 4, {1, -2, 0}), {1.8f, -2.4f, 0}, EPS, "the pole's side");
  // Beyond 0.95 (a + b) the joint is where a target at that distance puts it.
  Vec3 far = solve({1, 2, 3}, 3, {1 + 20, 2, 3}, 4, {1, 2, 10});
  Vec3 edge = solve({1, 2, 3}, 3, {1 + 0.95f * 7, 2, 3}, 4, {1, 2, 10});
  expect_near(far, edge, EPS, "over-reach");
  EXPECT_NEAR(length(far - Vec3{1, 2, 3}), 3, EPS);
  EXPECT_GT(far.z, 3);
  // The answer may go into the pole's own storage.
  float root[3] = {0, 0, 0}, target[3] = {5, 0, 0}, pole[3] = {0, 10, 0};
  ik_two_bone(pole, root, 3, target, 4, pole);
  expect_near(vec3(pole), {1.8f, 2.4f, 0}, EPS, "aliased");
}

TEST(LimbSolver, DegenerateInputsStayFinite) {
  struct Case {
    const char* what;
    Vec3 root;
    float a;
    Vec3 target;
    float b;
    Vec3 pole;
  } cases[] = {
      {"target on the root", {1, 1, 1}, 3, {1, 1, 1}, 4, {0, 5, 0}},
      {"target and pole on the root", {1, 1, 1}, 3, {1, 1, 1}, 4, {1, 1, 1}},
      {"closer than |a - b|", {0, 0, 0}, 3, {0.5f, 0, 0}, 1, {0, 1, 0}},
      {"pole on the limb line", {0, 0, 0}, 3, {5, 0, 0}, 4, {2, 0, 0}},
      {"pole on the root", {0, 0, 0}, 3, {5, 0, 0}, 4, {0, 0, 0}},
      {"no lengths", {0, 0, 0}, 0, {5, 0, 0}, 0, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    Vec3 joint = solve(c.root, c.a, c.target, c.b, c.pole);
    EXPECT_TRUE(finite(joint)) << c.what;
  }
  // A pole on the line still bends the limb its full height.
  Vec3 joint = solve({0, 0, 0}, 3, {5, 0, 0}, 4, {2, 0, 0});
  EXPECT_NEAR(length(joint), 3, EPS);
  EXPECT_NEAR(joint.x, 1.8f, EPS);
}

BodyPose pose_at(Vec3 p) {
  BodyPose pose = {{p.x, p.y, p.z}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
  return pose;
}

TEST(LimbPoses, ThrottleLowersOnlyTheRightElbowPole) {
  const BikeModel* m = BIKE_MODELS[0];
  BodyPose torso = pose_at({3, 4, 5}), fork = pose_at({3, 3.2f, 4});
  Vec3 l0, r0, l1, r1;
  elbow_poles(m, &torso, &fork, 0, &l0, &r0);
  elbow_poles(m, &torso, &fork, 1, &l1, &r1);
  expect_near(l1, l0, 0, "left");
  expect_near(r1, r0 - Vec3{0, 0.125f, 0}, 1e-5f, "right");
}

TEST(LimbPoses, FootWeightTurnsTheShinSide) {
  BonePose bones;
  Vec3 hip = {0, 0, 0}, foot = {0.2f, -2.5f, -0.6f}, pole = {-0.5f, 0, -2}, k = {0.538f, 0, 0};
  for (float w : {0.0f, 1.0f}) {
    leg_bones(hip, foot, pole, k, w, 1.328f, 1.701f, 6, 4, bones.translations, bones.rotations);
    Vec3 K = vec3(bones.translations + 4 * 3);
    const float* R = bones.rotations + 4 * 9;
    Vec3 r0 = vec3(R), r1 = vec3(R + 3);
    Vec3 n = cross(hip - K, foot - K);
    Vec3 side = w == 0 ? k : n;
    // The side axis is the side vector's part across the shin.
    expect_near(r0, normalise(side - r1 * dot(side, r1)), 1e-4f, w == 0 ? "on the peg" : "put down");
  }
}

void expect_orthonormal(const float* R, const char* what, int bone) {
  Vec3 r0 = vec3(R), r1 = vec3(R + 3), r2 = vec3(R + 6);
  EXPECT_NEAR(dot(r0, r0), 1, 1e-4f) << what << " bone " << bone;
  EXPECT_NEAR(dot(r1, r1), 1, 1e-4f) << what << " bone " << bone;
  EXPECT_NEAR(dot(r2, r2), 1, 1e-4f) << what << " bone " << bone;
  EXPECT_NEAR(dot(r0, r1), 0, 1e-4f) << what << " bone " << bone;
  EXPECT_NEAR(dot(r1, r2), 0, 1e-4f) << what << " bone " << bone;
  EXPECT_NEAR(dot(r0, r2), 0, 1e-4f) << what << " bone " << bone;
  // Right-handed: r2 = r0 x r1.
  expect_near(cross(r0, r1), r2, 1e-4f, what);
}

// A rider on the harness: standing, riding, leaning into a turn and
// crashed. Every bone frame is orthonormal; the hands reach the grips.
TEST(LimbPoses, RiderBonesAreOrthonormalAndHandsOnTheGrips) {
  PhysicsHarness harness;
  Rider* rider = harness.add_rider(0, "crf450(2013)", 64, 64);
  ASSERT_NE(rider, nullptr);
  struct Phase {
    const char* what;
    float throttle, steer;
    int ticks;
  } phases[] = {{"standing", 0, 0, 64}, {"riding", 0.6f, 0, 200}, {"turning", 0.5f, 0.6f, 150}};
  for (const Phase& p : phases) {
    rider->throttle = p.throttle;
    rider->steer = p.steer;
    harness.run(p.ticks);
    BodyPose torso;
    body_pose_read(rider->body[BODY_TORSO], &torso);
    BonePose bones;
    rider_bones_pose(rider, &torso, &bones);
    for (int b = 0; b < RIDER_BONES; b++) expect_orthonormal(bones.rotations + b * 9, p.what, b);
    BodyPose fork;
    body_pose_read(rider->body[BODY_FORK_UPPER], &fork);
    const BikeModel& m = rider->model;
    for (int side = 0; side < 2; side++) {
      Vec3 shoulder = vec3(bones.translations + (2 + side) * 3), elbow = vec3(bones.translations + side * 3);
      Vec3 grip = body_pose_point(&fork, m.grip_point[side]);
      EXPECT_NEAR(length(elbow - shoulder), m.upper_arm_length, 1e-3f) << p.what;
      if (length(grip - shoulder) < 0.95f * (m.upper_arm_length + m.forearm_length)) {
        EXPECT_NEAR(length(grip - elbow), m.forearm_length, 1e-3f) << p.what;
      }
    }
  }
}

TEST(HeadPose, StaysWithinReachOfTheForwardUpLine) {
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> unit(-1, 1);
  for (int i = 0; i < 2000; i++) {
    Vec3 X = normalise({unit(random), unit(random), unit(random)});
    Vec3 Y = normalise(cross(normalise({unit(random), unit(random), unit(random)}), X));
    Vec3 Z = cross(X, Y);
    Vec3 v = Vec3{unit(random), unit(random) * 0.3f, unit(random)} * (80 * (unit(random) + 1));
    float R[9];
    Vec3 look;
    head_rotation(X, Y, Z, v, R, &look);
    Vec3 F = (Y * 1.5f + Z) * 0.5547002f;
    EXPECT_LE(length(look - F), 0.75f + 1e-4f) << i;
    expect_orthonormal(R, "head", i);
  }
}

TEST(HeadPose, DegenerateLookStaysFinite) {
  // Torso's z axis straight up and no motion: the look vector has no length.
  Vec3 X = {1, 0, 0}, Y = {0, 0, -1}, Z = {0, 1, 0};
  float R[9];
  head_rotation(X, Y, Z, {0, 0, 0}, R, nullptr);
  for (float r : R) EXPECT_TRUE(std::isfinite(r));
  // The torso upside down and falling straight along its own axes.
  head_rotation({1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, -40, 0}, R, nullptr);
  for (float r : R) EXPECT_TRUE(std::isfinite(r));
}

TEST(TorsoLeanBack, NoneFromOneAndAQuarterFeetFullAtAQuarter) {
  const BikeModel* m = BIKE_MODELS[0];
  const float* ls = m->shoulder_point[0];
  const float* lg = m->grip_point[0];
  struct Case {
    float distance, share;
  } cases[] = {{2, 0}, {1.25f, 0}, {0.75f, 0.5f}, {0.25f, 1}, {0.1f, 1}};
  for (const Case& c : cases) {
    BodyPose torso = pose_at({10, 5, 20});
    Vec3 shoulder = body_pose_point(&torso, 0, ls[1], ls[2]);
    BodyPose fork = pose_at(shoulder - Vec3{0, lg[1], lg[2]} + Vec3{0, 0, -c.distance});
    Vec3 hip = body_pose_point(&torso, m->hip_point[0]);
    float f = torso_lean_back(m, &torso, &fork);
    EXPECT_NEAR(f, c.share, 1e-5f) << c.distance;
    Vec3 Y = rotation_column(torso.rotation, 1);
    // Leaned back: the up axis toward +z (the bike's rear), about x.
    EXPECT_NEAR(std::atan2(Y.z, Y.y), std::atan(0.375f * c.share), 1e-5f) << c.distance;
    EXPECT_NEAR(Y.x, 0, 1e-6f);
    expect_near(body_pose_point(&torso, m->hip_point[0]), hip, 1e-5f, "pivot");
    expect_orthonormal(torso.rotation, "torso", 8);
  }
}

}  // namespace
