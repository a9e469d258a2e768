// The rider's limbs and head, posed every time a rider is drawn. The
// physics has one torso body hinged to the bike; arms, legs and head exist
// only in drawing: two-bone solvers put the hands on the grips and the feet
// on the foot points, a torso bone follows the torso, and the head turns
// with the bike's motion. The result is nine bone frames for the skinned
// body model and a pose for the head; nothing is kept between frames.
//
// Bodies face their -z axis, +y up, +x to the rider's right; "left" is the
// point with negative x. The torso is given as a pose of its own, a copy of
// the body's that the drawing may lean back: no body is ever written.
//
// Bones: 0 left forearm, 1 right forearm, 2 left upper arm, 3 right upper
// arm, 4 left shin, 5 right shin, 6 left thigh, 7 right thigh, 8 torso.
// Each has a world translation (3 floats) and a row-major rotation (9
// floats) whose rows are the images of the body model's x, y and z axes.
#pragma once

#include <ode/ode.h>

#include "gfx/vec3.h"

struct BikeModel;
struct Rider;

enum { RIDER_BONES = 9 };

// Where a body is: its position and row-major rotation, in single precision.
struct BodyPose {
  float position[3];
  float rotation[9];
};

struct BonePose {
  float translations[RIDER_BONES * 3];
  float rotations[RIDER_BONES * 9];
};

void body_pose_read(dBodyID body, BodyPose* pose);
// A point given in the body's frame, in the world.
Vec3 body_pose_point(const BodyPose* pose, const float local[3]);
Vec3 body_pose_point(const BodyPose* pose, float x, float y, float z);

// The middle joint (elbow or knee) of a limb of lengths a and b from root
// toward target, bent toward the pole; out may be the pole's storage. The
// limb never stretches beyond 0.95 (a + b). A target on the root, one the
// limb cannot fold to, or a pole on the limb's line still give a finite
// joint.
void ik_two_bone(float out[3], const float root[3], float a, const float target[3], float b, const float pole[3]);
Vec3 ik_two_bone(Vec3 root, float a, Vec3 target, float b, Vec3 pole);

// Bones 0 to 3: the hands on the grips of the fork's upper body, the right
// elbow dropping as the throttle opens.
void rider_arm_pose(const Rider* rider, const BodyPose* torso, float* translations, float* rotations);
// The points the elbows bend toward: out and forward of the shoulders, lower
// as the shoulders tilt and, on the right, as the throttle opens.
void elbow_poles(const BikeModel* model, const BodyPose* torso, const BodyPose* fork, float throttle, Vec3* left,
                 Vec3* right);
// Bones 4 to 7: the feet on the rider's foot points; a foot put down turns
// its shin toward the leg's own plane.
void rider_leg_pose(const Rider* rider, const BodyPose* torso, float* translations, float* rotations);
// One leg's thigh and shin bones from the hip to the foot, the knee bent
// toward the pole; hip_line runs from the left hip to the right, weight is
// how far the foot is put down (0 on its peg, 1 down).
void leg_bones(Vec3 hip, Vec3 foot, Vec3 pole, Vec3 hip_line, float weight, float thigh_length, float shin_length,
               int thigh_bone, int shin_bone, float* translations, float* rotations);
// Bone 8: from the hips' middle up the torso.
void rider_torso_bone(const Rider* rider, const BodyPose* torso, float* translations, float* rotations);
// All nine.
void rider_bones_pose(const Rider* rider, const BodyPose* torso, BonePose* bones);

// The head on the torso's head point, turned toward where the bike goes
// (rotation columns: the head's x, y and z axes).
void rider_head_pose(const Rider* rider, const BodyPose* torso, float position[3], float rotation[9]);
// The head's turn from the torso's axes X, Y, Z and its velocity; look, when
// given, receives the head's z axis before its part along the torso's up
// direction is cut to a third (it stays within 0.75 of the torso's
// forward-up line).
void head_rotation(Vec3 X, Vec3 Y, Vec3 Z, Vec3 velocity, float rotation[9], Vec3* look);

// Leans the torso pose back about its lateral axis through the left hip, up
// to atan(0.375), as the grips come within 1.25 ft of the shoulders; the
// share of the full lean (0 leaves the pose as it is).
float rider_torso_lean_back(const Rider* rider, BodyPose* torso);
float torso_lean_back(const BikeModel* model, BodyPose* torso, const BodyPose* fork);
