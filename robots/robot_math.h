// Small helpers the robot modules share: clamping, the frame body's pose
// and motion in single precision, and clamped access to a robot's path.
#pragma once

#include <ode/ode.h>

#include <cmath>

#include "physics/rider.h"

namespace robot_math {

constexpr float TICK = 1.0f / 128;
constexpr float PI = 3.14159265358979323846f;

// NaN gives the low end, so nothing undefined leaves a clamp.
inline float clampf(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

inline void body_position(dBodyID body, float out[3]) {
  const dReal* p = dBodyGetPosition(body);
  for (int k = 0; k < 3; k++) out[k] = (float)p[k];
}

inline void body_velocity(dBodyID body, float out[3]) {
  const dReal* v = dBodyGetLinearVel(body);
  for (int k = 0; k < 3; k++) out[k] = (float)v[k];
}

// A world vector in the body's own axes.
inline void body_local_vector(dBodyID body, const float v[3], float out[3]) {
  dVector3 l;
  dBodyVectorFromWorld(body, v[0], v[1], v[2], l);
  for (int k = 0; k < 3; k++) out[k] = (float)l[k];
}

inline void body_angular_local(dBodyID body, float out[3]) {
  const dReal* w = dBodyGetAngularVel(body);
  float wf[3] = {(float)w[0], (float)w[1], (float)w[2]};
  body_local_vector(body, wf, out);
}

// The bike's heading, -Z: minus the frame's local z axis in world axes.
inline void frame_heading(dBodyID frame, float out[3]) {
  const dReal* r = dBodyGetRotation(frame);
  out[0] = -(float)r[2];
  out[1] = -(float)r[6];
  out[2] = -(float)r[10];
}

inline float length3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

inline float race_time(int tick) { return (float)tick * TICK; }

inline int path_count(const Rider* rider) { return rider->robot.path.count; }

inline LineSample* path_points(const Rider* rider) { return (LineSample*)rider->robot.path.items; }

// Path point i with the index clamped to the path; null for an empty path.
inline const LineSample* path_at(const Rider* rider, int i) {
  int n = rider->robot.path.count;
  if (n <= 0) return nullptr;
  if (i < 0) i = 0;
  if (i >= n) i = n - 1;
  return &((const LineSample*)rider->robot.path.items)[i];
}

// The first point from k on, within 20 points, where a jump begins (two
// points in a row with a negative speed, the mark of flight); -1 for none.
inline int path_next_jump(const Rider* rider, int k) {
  int count = rider->robot.path.count;
  int end = k + 20 < count ? k + 20 : count;
  for (int j = k; j < end; j++)
    if (path_at(rider, j)->speed < 0 && path_at(rider, j + 1)->speed < 0) return j;
  return -1;
}

inline bool crashed(const Rider* rider) { return rider->crash_timer > 0; }

}  // namespace robot_math
