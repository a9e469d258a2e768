// The camera maths without a context: the two matrix builders and the
// key-frame quaternions, the key-frame interpolation, the on-bike eye and
// its tilt, the "--print-orientation" line, and the trackside aiming.
#include "render/cameras.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "gfx/vec3.h"
#include "race/track_cameras.h"

namespace {

const float PI = 3.14159265358979f;

void expect_matrix_near(const float* a, const float* b, float eps, const std::string& what) {
  for (int i = 0; i < 9; i++) EXPECT_NEAR(a[i], b[i], eps) << what << " element " << i;
}

TEST(CameraMatrices, YawPitchLooksAlongItsDirection) {
  struct Case {
    float yaw, pitch;
  } cases[] = {{0, 0}, {PI / 2, 0}, {0.3f, 0.4f}, {-2.5f, -1.2f}};
  for (const Case& c : cases) {
    float R[9];
    matrix_from_yaw_pitch(R, c.pitch, c.yaw);
    Vec3 look = -rotation_column(R, 2);
    Vec3 expected = {std::sin(c.yaw) * std::cos(c.pitch), std::sin(c.pitch), std::cos(c.yaw) * std::cos(c.pitch)};
    EXPECT_NEAR(length(look - expected), 0, 1e-6f) << c.yaw;
    // Right-handed, level right axis.
    Vec3 x = rotation_column(R, 0), y = rotation_column(R, 1);
    EXPECT_NEAR(length(cross(x, y) - rotation_column(R, 2)), 0, 1e-6f);
    EXPECT_FLOAT_EQ(x.y, 0);
    EXPECT_GE(y.y, 0);
  }
  float I[9], Q[9];
  matrix_from_quat(I, 1, 0, 0, 0);
  float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  expect_matrix_near(I, identity, 0, "identity");
  // A quarter turn about y carries x to -z.
  matrix_from_quat(Q, std::cos(PI / 4), 0, std::sin(PI / 4), 0);
  EXPECT_NEAR(Q[6], -1, 1e-6f);
  EXPECT_NEAR(Q[2], 1, 1e-6f);
}

TEST(CameraMatrices, KeyFromYawAndPitchReproducesTheFreeCamera) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> yaw(-PI, PI), pitch(-PI / 2, PI / 2);
  for (int i = 0; i < 500; i++) {
    float y = yaw(random), p = pitch(random);
    CameraKey key = {{1, 2, 3}, {}, 75, 100};
    quat_from_yaw_pitch(key.rotation, y, p);
    float position[3], R[9], fov, expected[9];
    ASSERT_EQ(keyframe_camera(&key, 1, 0, position, R, &fov), 1);
    matrix_from_yaw_pitch(expected, p, y);
    expect_matrix_near(R, expected, 1e-6f, "key " + std::to_string(i));
  }
}

CameraKey key_at(int tick, float x, float yaw, float fov) {
  CameraKey k = {{x, 10, 0}, {}, fov, tick};
  quat_from_yaw_pitch(k.rotation, yaw, 0);
  return k;
}

TEST(KeyFrames, InterpolationBetweenKeys) {
  CameraKey keys[3] = {key_at(100, 0, 0, 60), key_at(200, 50, 1, 90), key_at(300, 80, 2, 90)};
  float p[3], R[9], fov;
  EXPECT_EQ(keyframe_camera(keys, 0, 150, p, R, &fov), 0);
  struct Case {
    int count, now;
    float x, fov, yaw;
  } cases[] = {
      {1, 500, 0, 60, 0},     // one key, whatever the tick
      {3, 50, 0, 60, 0},      // before the first
      {3, 100, 0, 60, 0},     // on the first: it shows until the next
      {3, 150, 25, 75, 0.5f}, // halfway
      {3, 250, 65, 90, 1.5f},
      {3, 300, 80, 90, 2},    // on the last and after it
      {3, 900, 80, 90, 2},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(keyframe_camera(keys, c.count, c.now, p, R, &fov), 1);
    EXPECT_NEAR(p[0], c.x, 1e-4f) << c.now;
    EXPECT_NEAR(fov, c.fov, 1e-4f) << c.now;
    Vec3 look = -rotation_column(R, 2);
    EXPECT_NEAR(std::atan2(look.x, look.z), c.yaw, 2e-3f) << c.now;
  }
  // Two keys of one tick: before it the earlier shows; from it on the later
  // one leads into the next key.
  CameraKey same[3] = {key_at(100, 1, 0.2f, 50), key_at(100, 9, 1.2f, 80), key_at(200, 5, 0, 50)};
  ASSERT_EQ(keyframe_camera(same, 3, 99, p, R, &fov), 1);
  EXPECT_FLOAT_EQ(p[0], 1);
  ASSERT_EQ(keyframe_camera(same, 3, 100, p, R, &fov), 1);
  EXPECT_FLOAT_EQ(p[0], 9);
  ASSERT_EQ(keyframe_camera(same, 3, 150, p, R, &fov), 1);
  EXPECT_FLOAT_EQ(p[0], 7);
}

TEST(KeyFrames, OppositeQuaternionsGiveASteadyView) {
  CameraKey a = key_at(0, 0, 0.7f, 60), b = a;
  b.tick = 128;
  for (float& c : b.rotation) c = -c;
  CameraKey keys[2] = {a, b};
  float first[9], p[3], fov;
  keyframe_camera(keys, 2, 0, p, first, &fov);
  for (int now = 0; now <= 128; now += 16) {
    float R[9];
    keyframe_camera(keys, 2, now, p, R, &fov);
    expect_matrix_near(R, first, 1e-5f, "tick " + std::to_string(now));
  }
}

TEST(KeyFrames, KeysAddInTickOrderAfterTheirEquals) {
  camera_keys_clear();
  int order[] = {300, 100, 200, 100, 50};
  for (int i = 0; i < 5; i++) {
    CameraKey k = key_at(order[i], float(i), 0, 90);
    ASSERT_EQ(camera_key_add(&k), 1);
  }
  const CameraKey* k = static_cast<const CameraKey*>(camera_keys.items);
  ASSERT_EQ(camera_keys.count, 5);
  int ticks[] = {50, 100, 100, 200, 300};
  float first_x[] = {4, 1, 3, 2, 0};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(k[i].tick, ticks[i]);
    EXPECT_EQ(k[i].position[0], first_x[i]);
  }
  camera_keys_clear();
  EXPECT_EQ(camera_keys.count, 0);
}

TEST(BikeCamera, EyeAndTilt) {
  float eye[3];
  bike_camera_eye(0, eye);
  EXPECT_FLOAT_EQ(eye[1], 0.5f);
  EXPECT_FLOAT_EQ(eye[2], -0.4f);
  bike_camera_eye(1, eye);
  EXPECT_FLOAT_EQ(eye[1], 1.0583830f);
  EXPECT_FLOAT_EQ(eye[2], -1.1933695f);
  float R[9];
  matrix_from_yaw_pitch(R, 0.2f, 0.9f);
  float T[9];
  bike_camera_tilt(R, 20, T);
  // A positive angle looks down; the right axis stays.
  Vec3 look = -rotation_column(T, 2), before = -rotation_column(R, 2);
  EXPECT_NEAR(std::asin(look.y), std::asin(before.y) - 20 * PI / 180, 1e-5f);
  EXPECT_NEAR(length(rotation_column(T, 0) - rotation_column(R, 0)), 0, 1e-7f);
  bike_camera_tilt(R, 0, T);
  expect_matrix_near(T, R, 0, "no tilt");
}

TEST(BikeCamera, OrientationLine) {
  float eye[3] = {1.5f, 2, -3.25f};
  float R[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
  char line[256];
  orientation_line(line, sizeof line, 12.5, eye, R);
  EXPECT_STREQ(line,
               "t=12.500000 p0=1.500000 p1=2.000000 p2=-3.250000 x0=1.000000 x1=0.000000 x2=0.000000 "
               "z0=0.000000 z1=-1.000000 z2=0.000000\n");
}

TrackCamera camera_at(float x, float y, float z) {
  TrackCamera c = {x, y, z, 0, 0, 0, 0, 60, 0};
  return c;
}

const float NO_CONTROLS[8] = {};
const float STILL[3] = {0, 0, 0};
const float DT = 1.0f / 128;

TEST(CameraAim, SnapPointsAtTheTargetWithItsFieldOfView) {
  TrackCamera c = camera_at(0, 10, 0);
  c.autofovsize = 5;
  c.yaw = -2;
  float target[3] = {30, 0, 40};
  camera_aim_update(&c, NO_CONTROLS, target, STILL, 1, 1);
  EXPECT_NEAR(c.yaw, std::atan2(30.0f, 40.0f), 1e-5f);
  EXPECT_NEAR(c.pitch, std::atan2(-10.0f, 50.0f), 1e-5f);
  float distance = std::sqrt(30.0f * 30 + 10 * 10 + 40 * 40);
  EXPECT_NEAR(c.fov, 2 * std::atan2(5.0f, distance) * 180 / PI, 1e-4f);
  // The field of view then closes on the wanted one at (2|e| + 1) degrees
  // a second.
  float f0 = c.fov;
  c.fov = f0 + 10;
  camera_aim_update(&c, NO_CONTROLS, target, STILL, 0, 1);
  EXPECT_NEAR(c.fov, f0 + 10 - DT * 21, 1e-4f);
  c.fov = f0 - 0.001f;
  camera_aim_update(&c, NO_CONTROLS, target, STILL, 0, 1);
  EXPECT_NEAR(c.fov, f0, 1e-4f);
}

TEST(CameraAim, LeadRatesAgainstTheErrorAreDropped) {
  TrackCamera c = camera_at(0, 0, 0);
  float target[3] = {0, 0, 50};
  // The camera looks right of the target (error negative) while the target
  // moves right (lead positive): only the error turns the camera.
  c.yaw = 0.2f;
  float moving_right[3] = {30, 0, 0};
  float error = -0.2f;
  c.yaw_rate = error;
  camera_aim_update(&c, NO_CONTROLS, target, moving_right, 0, 1);
  EXPECT_NEAR(c.yaw_rate, error, 1e-6f);
  // Moving left, the lead is kept: the wanted rate adds it.
  c = camera_at(0, 0, 0);
  c.yaw = 0.2f;
  float moving_left[3] = {-30, 0, 0};
  float lead = std::atan2(-30 * DT, 50.0f) / DT;
  c.yaw_rate = error + lead;
  camera_aim_update(&c, NO_CONTROLS, target, moving_left, 0, 1);
  EXPECT_NEAR(c.yaw_rate, error + lead, 1e-4f);
}

TEST(CameraAim, FreeModeRatesDecayAndTheYawWraps) {
  TrackCamera c = camera_at(0, 0, 0);
  c.yaw_rate = 1;
  c.pitch_rate = -0.01f;
  camera_aim_update(&c, NO_CONTROLS, STILL, STILL, 0, 0);
  EXPECT_NEAR(c.yaw_rate, 1 - PI / 128, 1e-6f);
  EXPECT_FLOAT_EQ(c.pitch_rate, 0);  // never past 0
  // Steering turns at 3 pi / 8 rad/s at most.
  float steer[8] = {1, 0, 0, 0, 0};
  c = camera_at(0, 0, 0);
  c.yaw = PI - 0.001f;
  c.yaw_rate = 1.1780972f;
  camera_aim_update(&c, steer, STILL, STILL, 0, 0);
  EXPECT_NEAR(c.yaw, PI - 0.001f + 1.1780972f * DT - 2 * PI, 1e-5f);
  // The pitch stops at a quarter turn.
  float shift_up[8] = {0, 0, 0, 0, 1};
  c = camera_at(0, 0, 0);
  c.pitch = 1.57f;
  c.pitch_rate = 0.7853982f;
  camera_aim_update(&c, shift_up, STILL, STILL, 0, 0);
  EXPECT_FLOAT_EQ(c.pitch, 1.5707964f);
}

TEST(CameraAim, TargetStraightAboveKeepsTheYaw) {
  TrackCamera c = camera_at(5, 0, 5);
  c.yaw = 0.8f;
  float above[3] = {5, 40, 5};
  camera_aim_update(&c, NO_CONTROLS, above, STILL, 1, 1);
  EXPECT_FLOAT_EQ(c.yaw, 0.8f);
  EXPECT_FLOAT_EQ(c.pitch, 1.5707964f);
  EXPECT_FLOAT_EQ(c.yaw_rate, 0);
  for (int i = 0; i < 64; i++) camera_aim_update(&c, NO_CONTROLS, above, STILL, 0, 1);
  EXPECT_FLOAT_EQ(c.yaw, 0.8f);
  EXPECT_FLOAT_EQ(c.pitch, 1.5707964f);
}

}  // namespace
