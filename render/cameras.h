// The cameras of the game other than the chase and free flight of the main
// loop: the on-bike camera riding on a rider's torso, the trackside ("TV")
// cameras and the free spectator camera with their aiming, and the
// key-frame camera that replays a path of keys recorded from the console.
//
// Orientation: a row-major 3 x 3 rotation whose columns are the camera's
// right, up and backward axes; the camera looks along minus the third. Yaw
// 0 looks along +z and grows toward +x; positive pitch looks up, so (yaw,
// pitch) looks along (sin yaw cos pitch, sin pitch, cos yaw cos pitch).
#pragma once

#include <cstdint>

#include "platform/vector.h"

// One key frame of the key-frame camera.
struct CameraKey {
  float position[3];
  float rotation[4];  // unit quaternion x, y, z, w
  float fov;          // degrees
  int32_t tick;
};

struct TrackCamera;

// The spectator camera shown: -1 the free camera, 0 and up a trackside
// camera of the track's list (process-wide; the digit keys and the
// switching at timing gates set it).
extern int camera_selection;

// The keys, sorted by tick; they live for the whole run.
extern ZentVector camera_keys;
// Keycam mode: the spectator view plays the keys (off at start).
extern int keycam_mode;

void matrix_from_yaw_pitch(float out[9], float pitch, float yaw);
// The row-major rotation of the unit quaternion (w, x, y, z).
void matrix_from_quat(float out[9], float w, float x, float y, float z);
// The rotation of a camera at eye looking at target with +y up (right
// level); a camera straight above or below keeps a level right axis along
// x.
void camera_look_at(const float eye[3], const float target[3], float out[9]);
// The quaternion (x, y, z, w) of a free camera's yaw and pitch, as keys
// store it.
void quat_from_yaw_pitch(float out[4], float yaw, float pitch);

// Adds a key after the keys of its tick and before the later ones; 0 when
// memory runs out.
int camera_key_add(const CameraKey* key);
// Forgets every key.
void camera_keys_clear();
// The key list at start-up, and its memory at shut-down.
void camera_keys_create();
void camera_keys_free();

// The key-frame camera at a tick: between the key before it and the first
// key later than it, or the first or last key unchanged. 0 without keys.
int keyframe_camera(const CameraKey* keys, int count, int now, float position[3], float rotation[9], float* fov);

// The on-bike eye in the torso's frame for a "1st Person Height" h in 0..1,
// and the torso's rotation (row-major) with its up and backward axes turned
// down by angle_degrees about its x axis.
void bike_camera_eye(float h, float eye[3]);
void bike_camera_tilt(const float body_rotation[9], float angle_degrees, float out[9]);
// The "--print-orientation" line: the race time, the eye and the first and
// third columns of the body's rotation.
int orientation_line(char* out, int size, double seconds, const float eye[3], const float body_rotation[9]);

// One physics step (1/128 s) of a trackside or the free camera. Following,
// it aims at the target led by one step, snap taking the aim and the
// automatic field of view at once; otherwise steer and shift turn it.
// controls are the step's control slots (0 steer, 4 shift).
void camera_aim_update(TrackCamera* camera, const float* controls, const float target_position[3],
                       const float target_velocity[3], int snap, int follow);
