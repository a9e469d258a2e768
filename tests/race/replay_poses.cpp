/*
 * Reduces a rider's physics bodies and joints to a Pose, and holds a replayed rider against one
 * recorded earlier. pose_compare takes the replayed pose through pose_of as well, so both sides
 * get the same gear limit and throttle rounding.
 */
#include "race/replay_poses.h"

#include <cmath>

Pose pose_of(const Rider* r) {
  Pose out{};
  for (int i = 0; i < RIDER_BODIES; i++) {
    const dReal* p = dBodyGetPosition(r->body[i]);
    const dReal* q = dBodyGetQuaternion(r->body[i]);
    for (int k = 0; k < 3; k++) out.p[i][k] = p[k];
    for (int k = 0; k < 4; k++) out.q[i][k] = q[k];
  }
  out.crashed = r->crash_timer > 0;
  out.gear = r->gear > 5 ? 5 : r->gear;
  float t = r->throttle * 15;
  // Rounds down to fifteenths: 0.99 gives 14.85 and so 14, and only full throttle gives 15.
  out.throttle_nibble = out.crashed ? 0 : t >= 15 ? 15 : t > 0 ? (int)t : 0;
  out.engine_speed = r->engine_speed;
  double a = dJointGetHingeAngle(r->joint[JOINT_SWINGARM]), d = dJointGetSliderPosition(r->joint[JOINT_FORK]);
  double T = r->model.swingarm_max_angle, F = r->model.fork_travel;
  // The free range runs from -T to 0, so with T = 0.5 an angle of -0.52 is 0.02 past the stop.
  out.swingarm_past_stop = a < -T ? -T - a : a > 0 ? a : 0;
  out.fork_past_stop = d < -F ? -F - d : d > 0 ? d : 0;
  return out;
}

namespace {

// Quaternions q and -q are the same turn.
double quaternion_gap(const double* a, const double* b, int k) {
  return std::fmin(std::fabs(a[k] - b[k]), std::fabs(a[k] + b[k]));
}

}  // namespace

double pose_compare(const Pose& want, const Rider* replayed, double world_size) {
  const double step = world_size / 16777215;
  const double qstep = 3.0 / 65535;
  Pose got = pose_of(replayed);
  EXPECT_NEAR(got.p[BODY_FRAME][0], want.p[BODY_FRAME][0], step * 1.01);
  EXPECT_NEAR(got.p[BODY_FRAME][2], want.p[BODY_FRAME][2], step * 1.01);
  // The replay may stand higher but not lower; the other bodies are compared with this lift taken
  // off their height.
  double lift = got.p[BODY_FRAME][1] - want.p[BODY_FRAME][1];
  EXPECT_GT(lift, -step * 1.01);
  for (int k = 0; k < 4; k++) {
    EXPECT_LT(quaternion_gap(got.q[BODY_FRAME], want.q[BODY_FRAME], k), qstep) << "frame quaternion " << k;
    EXPECT_LT(quaternion_gap(got.q[BODY_TORSO], want.q[BODY_TORSO], k), qstep) << "torso quaternion " << k;
  }
  for (int k = 0; k < 3; k++) {
    double off_got = got.p[BODY_TORSO][k] - got.p[BODY_FRAME][k];
    double off_want = want.p[BODY_TORSO][k] - want.p[BODY_FRAME][k];
    EXPECT_NEAR(off_got, off_want, 32.0 / 65535 + step * 2) << "torso offset " << k;
  }
  // The swingarm reaches at most 3 ft from its pivot.
  double rear = 0.05 + 3 * want.swingarm_past_stop, front = 0.05 + want.fork_past_stop;
  for (int i = 1; i < RIDER_BODIES - 1; i++) {
    // A swingarm 0.01 radians past its stop widens the rear limit from 0.05 to 0.08 ft.
    double within = i == BODY_REAR_WHEEL || i == BODY_SWINGARM ? rear
                    : i == BODY_FRONT_WHEEL || i == BODY_FORK_LOWER ? front
                                                                    : 0.05;
    for (int k = 0; k < 3; k++)
      EXPECT_NEAR(got.p[i][k] - lift * (k == 1), want.p[i][k], within) << "body " << i << " axis " << k;
  }
  // One step is 32768 rpm in radians per second over 65535, about 0.052.
  EXPECT_NEAR(got.engine_speed, want.engine_speed, 32768 * 2 * M_PI / 60 / 65535 * 1.01);
  EXPECT_EQ(got.crashed, want.crashed);
  // A crashed rider's frame has no gear or throttle to compare.
  if (!got.crashed) {
    EXPECT_EQ(got.gear, want.gear);
    EXPECT_EQ(got.throttle_nibble, want.throttle_nibble);
  }
  return lift;
}
