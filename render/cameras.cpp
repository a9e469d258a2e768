/*
 * Builds camera rotations, keeps the sorted list of key frames and steers the trackside and free
 * cameras. Recorded yaw and pitch become quaternions, are stored in camera_keys by tick, and are
 * blended and turned back into a matrix by keyframe_camera. Steering works on rates:
 * camera_aim_update picks a wanted rate from the target or the controls, moves the current rate
 * toward it and integrates over one step. The key functions share camera_keys, whose order by tick
 * the playback relies on.
 */
#include "render/cameras.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gfx/vec3.h"
#include "platform/vector.h"
#include "race/track_cameras.h"

ZentVector camera_keys = {nullptr, 0, 0, int(sizeof(CameraKey))};
int keycam_mode = 0;
int camera_selection = -1;


namespace {

const float PI = 3.141592653589793f;
const float TWO_PI = 6.2831855f;
const float DT = 1.0f / 128;

// Brings an angle into -pi..pi. One turn is taken off first, and fmod runs only for angles still
// outside after that.
float wrap_angle(float a) {
  if (a > PI) a -= TWO_PI;
  if (a > PI) a = std::fmod(a + PI, TWO_PI) - PI;
  if (a < -PI) a += TWO_PI;
  if (a < -PI) a = std::fmod(a - PI, TWO_PI) + PI;
  return a;
}

// A lead rate and an error of opposite signs: the target comes back by
// itself, so the lead is dropped.
float lead_kept(float lead, float error) { return (lead > 0 && error < 0) || (lead < 0 && error > 0) ? 0 : lead; }

// The rate moved toward the wanted one by at most pi dt, never past it.
float rate_toward(float rate, float wanted) {
  float d = rate - wanted, step = PI * DT;
  if (d > step) return rate - step;
  if (d < -step) return rate + step;
  return wanted;
}

}  // namespace

void matrix_from_yaw_pitch(float out[9], float pitch, float yaw) {
  float sy = std::sin(yaw), cy = std::cos(yaw), sp = std::sin(pitch), cp = std::cos(pitch);
  // At yaw 0 and pitch 0 the columns are (-1, 0, 0), (0, 1, 0) and (0, 0, -1), so the view is
  // along +z.
  rotation_from_columns(out, {-cy, 0, sy}, {-sp * sy, cp, -sp * cy}, {-cp * sy, -sp, -cp * cy});
}

void matrix_from_quat(float out[9], float w, float x, float y, float z) {
  out[0] = 1 - 2 * y * y - 2 * z * z;
  out[1] = 2 * x * y - 2 * w * z;
  out[2] = 2 * x * z + 2 * w * y;
  out[3] = 2 * x * y + 2 * w * z;
  out[4] = 1 - 2 * x * x - 2 * z * z;
  out[5] = 2 * y * z - 2 * w * x;
  out[6] = 2 * x * z - 2 * w * y;
  out[7] = 2 * y * z + 2 * w * x;
  out[8] = 1 - 2 * x * x - 2 * y * y;
}

void camera_look_at(const float eye[3], const float target[3], float out[9]) {
  // Right is world up crossed with b, and up is b crossed with that right, both written out.
  // Directly above the target b has no horizontal part, so right falls back to +x and up to the
  // cross product, (0, 0, -1).
  Vec3 b = vec3(eye) - vec3(target);
  Vec3 back = normalise_or(b, {0, 0, 1});
  Vec3 right = normalise_or({b.z, 0, -b.x}, {1, 0, 0});
  Vec3 up = normalise_or({-b.x * b.y, b.x * b.x + b.z * b.z, -b.y * b.z}, cross(back, right));
  rotation_from_columns(out, right, up, back);
}

void quat_from_yaw_pitch(float out[4], float yaw, float pitch) {
  float sy = std::sin(yaw / 2), cy = std::cos(yaw / 2), sp = std::sin(pitch / 2), cp = std::cos(pitch / 2);
  // The product of the yaw about y and the pitch about x, pitch applied first; keyframe_camera's
  // final half turn makes it agree with matrix_from_yaw_pitch.
  out[0] = cy * sp;
  out[1] = sy * cp;
  out[2] = -sy * sp;
  out[3] = cy * cp;
}

int camera_key_add(const CameraKey* key) {
  if (!camera_keys.items && !zent_vector_init(&camera_keys, int(sizeof(CameraKey)))) return 0;
  // The append only makes room at the end; the key's real place is found below. The key is read
  // again after the shift, so it must not point into the list.
  if (!zent_vector_append(&camera_keys, key)) return 0;
  CameraKey* keys = static_cast<CameraKey*>(camera_keys.items);
  int at = camera_keys.count - 1;
  while (at > 0 && keys[at - 1].tick > key->tick) at--;
  // Adding tick 20 to 10, 20, 20, 30 gives at = 3, and one key moves up.
  memmove(keys + at + 1, keys + at, sizeof(CameraKey) * size_t(camera_keys.count - 1 - at));
  keys[at] = *key;
  return 1;
}

// Only the count drops; the items stay allocated for the next keys.
void camera_keys_clear() { camera_keys.count = 0; }

void camera_keys_create() {
  if (!camera_keys.items) zent_vector_init(&camera_keys, int(sizeof(CameraKey)));
}

void camera_keys_free() { zent_vector_free(&camera_keys); }

int keyframe_camera(const CameraKey* keys, int count, int now, float position[3], float rotation[9], float* fov) {
  if (count <= 0) return 0;
  int later = 0;
  while (later < count && keys[later].tick <= now) later++;
  float q[4];
  if (later > 0 && later < count) {
    const CameraKey& a = keys[later - 1];
    const CameraKey& b = keys[later];
    // Keys at ticks 128 and 384 with now at 192 give u = 64 / 256 = 0.25.
    float u = a.tick == b.tick ? 0 : std::clamp(float(now - a.tick) / float(b.tick - a.tick), 0.0f, 1.0f);
    // A quaternion and its negative are the same rotation; flipping one when the dot product is
    // negative blends along the shorter arc.
    float sign = a.rotation[0] * b.rotation[0] + a.rotation[1] * b.rotation[1] + a.rotation[2] * b.rotation[2] +
                         a.rotation[3] * b.rotation[3] <
                     0
                 ? -1.0f
                 : 1.0f;
    float n = 0;
    for (int k = 0; k < 4; k++) {
      float from = a.rotation[k] * sign;
      q[k] = from + u * (b.rotation[k] - from);
      n += q[k] * q[k];
    }
    // A linear blend of unit quaternions is shorter than 1, and matrix_from_quat needs unit
    // length.
    n = n > 0 ? 1 / std::sqrt(n) : 0;
    for (float& c : q) c *= n;
    for (int k = 0; k < 3; k++) position[k] = a.position[k] + u * (b.position[k] - a.position[k]);
    *fov = a.fov + u * (b.fov - a.fov);
  } else {
    const CameraKey& k = keys[later == 0 ? 0 : count - 1];
    memcpy(q, k.rotation, sizeof q);
    memcpy(position, k.position, sizeof(float) * 3);
    *fov = k.fov;
  }
  matrix_from_quat(rotation, q[3], q[0], q[1], q[2]);
  // A half turn about the vertical: from the stored orientation to the
  // camera's (right, up, backward) columns.
  for (int k = 0; k < 3; k++) {
    // Negates the first and third rows, that is world x and z.
    rotation[k] = -rotation[k];
    rotation[6 + k] = -rotation[6 + k];
  }
  return 1;
}

void bike_camera_eye(float h, float eye[3]) {
  const float low[3] = {0, 0.5f, -0.4f}, high[3] = {0, 1.0583830f, -1.1933695f};
  // A height of 0.5 gives about (0, 0.779, -0.797); h is not clamped here.
  for (int k = 0; k < 3; k++) eye[k] = low[k] + h * (high[k] - low[k]);
}

void bike_camera_tilt(const float r[9], float angle_degrees, float out[9]) {
  float a = angle_degrees * PI / 180, c = std::cos(a), s = std::sin(a);
  Vec3 x = rotation_column(r, 0), y = rotation_column(r, 1), z = rotation_column(r, 2);
  // At 90 degrees the backward axis becomes the torso's up, so the camera looks along its down.
  rotation_from_columns(out, x, y * c - z * s, y * s + z * c);
}

int orientation_line(char* out, int size, double seconds, const float eye[3], const float r[9]) {
  return snprintf(out, size_t(size), "t=%f p0=%f p1=%f p2=%f x0=%f x1=%f x2=%f z0=%f z1=%f z2=%f\n", seconds, eye[0],
                  eye[1], eye[2], r[0], r[3], r[6], r[2], r[5], r[8]);
}

void camera_aim_update(TrackCamera* camera, const float* controls, const float target_position[3],
                       const float target_velocity[3], int snap, int follow) {
  float wanted_yaw_rate, wanted_pitch_rate;
  if (follow) {
    Vec3 at = {camera->x, camera->y, camera->z};
    Vec3 d = vec3(target_position) - at;
    Vec3 l = d + vec3(target_velocity) * DT;
    float dh = std::sqrt(d.x * d.x + d.z * d.z), lh = std::sqrt(l.x * l.x + l.z * l.z);
    // Straight above or below there is no way to turn: the yaw stays.
    float y0 = dh > 0 ? std::atan2(d.x, d.z) : camera->yaw;
    // The angular speed of the target as seen from the camera. Without the wrap a target crossing
    // from 3.14 to -3.14 would read as almost a full turn back instead of 0.003 radians.
    float ry = dh > 0 && lh > 0 ? std::clamp(wrap_angle(std::atan2(l.x, l.z) - y0) / DT, -TWO_PI, TWO_PI) : 0;
    float p0 = std::atan2(d.y, dh);
    float rp = std::clamp((std::atan2(l.y, lh) - p0) / DT, -TWO_PI, TWO_PI);
    if (snap) {
      camera->yaw = y0;
      camera->pitch = p0;
    }
    // After a snap both errors are zero, so the wanted rates are just the target's own.
    float ey = wrap_angle(y0 - camera->yaw);
    float ep = p0 - camera->pitch;
    wanted_yaw_rate = std::clamp(ey, -PI / 2, PI / 2) + lead_kept(ry, ey);
    wanted_pitch_rate = lead_kept(rp, ep) + PI / 4 * ep;
    if (snap) {
      camera->yaw_rate = wanted_yaw_rate;
      camera->pitch_rate = wanted_pitch_rate;
    }
    if (camera->autofovsize > 0) {
      // Twice the angle whose tangent is size over distance, in degrees: size 10 at distance 10
      // gives 90.
      float f0 = 114.59155902616465f * std::atan2(camera->autofovsize, length(d));
      if (snap) {
        camera->fov = f0;
      } else {
        // The field of view closes in at twice the error plus one degree a second and stops at f0:
        // an error of 10 moves 21 / 128, about 0.16.
        float e = camera->fov - f0, m = DT * (2 * std::fabs(e) + 1);
        camera->fov = e >= 0 ? f0 + std::max(0.0f, e - m) : f0 + std::min(0.0f, e + m);
      }
    }
  } else {
    wanted_yaw_rate = controls[0] * 1.1780972f;
    wanted_pitch_rate = controls[4] * 0.7853982f;
  }
  // Limits acceleration in both modes; after a snap the rate already equals the wanted one.
  camera->yaw_rate = rate_toward(camera->yaw_rate, wanted_yaw_rate);
  camera->pitch_rate = rate_toward(camera->pitch_rate, wanted_pitch_rate);
  float yaw = camera->yaw + camera->yaw_rate * DT;
  if (yaw > PI) yaw -= TWO_PI;
  if (yaw < -PI) yaw += TWO_PI;
  camera->yaw = yaw;
  // Stops at straight up and down, so the view cannot tip over backward.
  camera->pitch = std::clamp(camera->pitch + camera->pitch_rate * DT, -1.5707964f, 1.5707964f);
}
