/*
 * Turns the game's camera state into a position, a rotation and a field of view and hands them to
 * world_draw. The bike view derives them from the pose of a physics body; the spectator view tries
 * the key frames first and falls back to a trackside or the free camera.
 */
#include "render/camera_views.h"

#include <cstdio>

#include "core/race_state.h"
#include "core/run_options.h"
#include "gfx/listener.h"
#include "race/track.h"
#include "race/track_cameras.h"
#include "render/cameras.h"
#include "render/limbs.h"
#include "render/world_draw.h"

void bike_camera_view(dBodyID body, int slot, const ViewSettings& view) {
  BodyPose pose;
  body_pose_read(body, &pose);
  float eye[3], rotation[9];
  bike_camera_eye(view.first_person_height, eye);
  Vec3 position = body_pose_point(&pose, eye);
  bike_camera_tilt(pose.rotation, view.first_person_angle, rotation);
  float p[3];
  vec3_store(position, p);
  if (run_options.print_orientation) {
    char line[512];
    // Ticks run at 128 a second. The line carries the body's own rotation, without the
    // first-person tilt that the drawn view gets.
    orientation_line(line, sizeof line, double(race_state.tick) / 128, p, pose.rotation);
    // Standard output carries the video stream while one is recorded.
    fputs(line, run_options.record_video ? stderr : stdout);
  }
  const dReal* v = dBodyGetLinearVel(body);
  for (int k = 0; k < 3; k++) sound_listener.velocity[k] = float(v[k]);
  world_draw(p, rotation, view.fov, slot, view);
}

int tv_camera_view(const ViewSettings& view) {
  float position[3], rotation[9], field;
  const CameraKey* keys = static_cast<const CameraKey*>(camera_keys.items);
  if (keycam_mode && keyframe_camera(keys, camera_keys.count, race_state.tick, position, rotation, &field)) {
    world_draw(position, rotation, field, -1, view);
    return 0;
  }
  TrackCamera* cameras = static_cast<TrackCamera*>(track.cameras.items);
  // A selection outside the track's list, -1 included, shows the free camera.
  bool trackside = camera_selection >= 0 && camera_selection < track.cameras.count;
  const TrackCamera& c = trackside ? cameras[camera_selection] : free_camera;
  matrix_from_yaw_pitch(rotation, c.pitch, c.yaw);
  float at[3] = {c.x, c.y, c.z};
  // These cameras count as standing still for the sound, even while they turn.
  for (float& v : sound_listener.velocity) v = 0;
  world_draw(at, rotation, c.fov, -1, view);
  return camera_selection >= 0;
}
