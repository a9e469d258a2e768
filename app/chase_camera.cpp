/*
 * Places the chase camera at drawing time and steers the spectator cameras once per physics step.
 * chase_view picks a direction away from the watched rider, from chase_local_direction for the
 * local one or from the orbit for others, and chase_camera_place turns it into a position and
 * rotation for world_draw. chase_controls changes the orbit that the next chase_view reads.
 * trackside_controls picks and aims a camera, then flies the free one. The orbit, the flight speed
 * and the last good direction are kept in chase_state between calls.
 */
#include "app/chase_camera.h"

#include <algorithm>
#include <cmath>

#include "app/options.h"
#include "core/app_state.h"
#include "core/main_loop.h"
#include "core/race_state.h"
#include "gfx/listener.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "race/track.h"
#include "race/track_cameras.h"
#include "render/cameras.h"
#include "render/frame_rules.h"
#include "render/limbs.h"
#include "render/world_draw.h"
#include "terrain/terrain.h"
#include "ui/bindings.h"
#include "ui/settings.h"

namespace {

const float PI = 3.141592653589793f;

Vec3 horizontal(Vec3 v) { return {v.x, 0, v.z}; }

// The trackside camera for the gate a rider heads for, or -1.
int camera_for_gates_passed(int gates_passed) {
  int gate = lap_gate_headed_for(gates_passed);
  if (gate < 0 || gate >= TIMING_GATES_MAX) return -1;
  return track.camera_for_gate[gate];
}

void free_camera_fly(const float* controls) {
  float& speed = chase_state.free_camera_speed;
  if (controls[CONTROL_THROTTLE] > 0.5f) speed = std::min(speed + 80.0f / 128, 100.0f);
  if (controls[CONTROL_FRONT_BRAKE] > 0.5f) speed = std::max(speed - 80.0f / 128, -100.0f);
  float decay = 60.0f / 128;
  // Drag takes 60 ft/s off per second at 128 steps a second, so held throttle gains 80 - 60 = 20
  // ft/s each second. Within one decay of zero the speed becomes exactly 0, so it can't swing back
  // and forth around it.
  speed = speed > decay ? speed - decay : speed < -decay ? speed + decay : 0;
  TrackCamera& c = free_camera;
  if (std::fabs(speed) > 0.0001f) {
    float step = speed / 128;
    c.x += step * std::sin(c.yaw) * std::cos(c.pitch);
    c.y += step * std::sin(c.pitch);
    c.z += step * std::cos(c.yaw) * std::cos(c.pitch);
    // Applied after the move, so flying into a slope lifts the camera along it, 2 ft above the
    // ground height. A camera at rest is not corrected.
    c.y = std::max(c.y, terrain_height_disc(physics_world.terrain, c.x, c.z, 10) + 2);
  }
  c.fov = float(fov_slider.value);
}

}  // namespace

void chase_camera_place(const Terrain* terrain, Vec3 T, Vec3 d, float distance, float height, float position[3],
                        float rotation[9]) {
  Vec3 across = normalise_or(horizontal(d), {0, 0, 1});
  Vec3 E = T + across * distance;
  // The higher of two heights wins. With T.y 20 and height 5 the camera stands at 25, but over
  // ground at 23 it is raised to 28 and then looks down more steeply at T.
  E.y = std::max(terrain_height_disc(terrain, E.x, E.z, 10) + 5, T.y + height);
  vec3_store(E, position);
  float target[3];
  vec3_store(T, target);
  camera_look_at(position, target, rotation);
}

Vec3 chase_local_direction(Vec3 z, Vec3 v, int rigid) {
  // Both are flattened first, so vertical speed in a jump does not count toward the speed
  // thresholds.
  z = horizontal(z);
  v = horizontal(v);
  Vec3 d;
  float s2 = dot(v, v);
  if (rigid) {
    d = z;
  } else if (s2 >= 900) {
    d = -v;
  } else {
    float P = std::clamp((std::sqrt(s2) - 10) * 0.05f, 0.0f, 1.0f);
    // P runs from 0 at 10 ft/s to 1 at 30, where this meets the branch above. v keeps its length
    // in ft/s while z is at most a unit vector, so travel soon outweighs heading: with z pointing
    // to the rear and 20 ft/s forward, d is 0.5z + 10z. The length does not matter, as
    // chase_camera_place normalises it.
    d = z * (1 - P) - v * P;
  }
  if (dot(d, d) > 1e-8f) {
    chase_state.last_direction = d;
    chase_state.has_direction = 1;
    return d;
  }
  if (chase_state.has_direction) return chase_state.last_direction;
  return dot(z, z) > 1e-8f ? z : Vec3{0, 0, 1};
}

void chase_view(int slot) {
  Rider* rider = slot >= 0 && slot < RACE_SLOTS ? race_state.riders[slot] : nullptr;
  if (!rider) return;
  BodyPose frame;
  body_pose_read(rider_frame_body(rider), &frame);
  Vec3 T = body_pose_point(&frame, run_options.chase_center);
  const dReal* v = dBodyGetLinearVel(rider_frame_body(rider));
  Vec3 velocity = {float(v[0]), float(v[1]), float(v[2])};
  float position[3], rotation[9];
  if (main_loop.watching_local) {
    Vec3 d = chase_local_direction(rotation_column(frame.rotation, 2), velocity, rigid_camera_choice.selected);
    chase_camera_place(physics_world.terrain, T, d, float(third_person_distance_slider.value),
                       float(third_person_height_slider.value), position, rotation);
  } else {
    // The orbit is in world axes, so the camera does not swing round when this rider turns. Yaw 0
    // puts it on the +z side.
    Vec3 d = {std::sin(chase_state.orbit_yaw), 0, std::cos(chase_state.orbit_yaw)};
    chase_camera_place(physics_world.terrain, T, d, chase_state.orbit_distance, chase_state.orbit_height, position,
                       rotation);
  }
  // Order matters: the listener goes into world_draw at rest and gets the rider's velocity only
  // after the draw.
  for (float& k : sound_listener.velocity) k = 0;
  ViewSettings view = view_settings_current();
  world_draw(position, rotation, view.fov, -1, view);
  // The sounds of this frame hear the camera move with the rider.
  vec3_store(velocity, sound_listener.velocity);
}

void chase_controls(const float* controls) {
  float& yaw = chase_state.orbit_yaw;
  yaw += controls[CONTROL_STEER] * 2 * PI / 1024;
  if (yaw > PI) yaw -= 2 * PI;
  if (yaw < -PI) yaw += 2 * PI;
  // A step is 1/64 ft, or 2 ft a second. The floor of 0.25 keeps the camera from reaching the
  // rider or passing through to the other side.
  if (controls[CONTROL_THROTTLE] > 0.5f) chase_state.orbit_distance = std::max(chase_state.orbit_distance - 1.0f / 64, 0.25f);
  if (controls[CONTROL_FRONT_BRAKE] > 0.5f) chase_state.orbit_distance += 1.0f / 64;
  chase_state.orbit_height += controls[CONTROL_SHIFT] / 128;
}

void trackside_controls(const float* controls) {
  float dab = controls[CONTROL_DAB];
  // Toggles only on the step where the control crosses 0.5 upward, so holding it down switches
  // once.
  if (main_loop.follow_previous < 0.5f && dab >= 0.5f) main_loop.tv_follow = 1 - main_loop.tv_follow;
  main_loop.follow_previous = dab;
  Rider* rider = main_loop.watched_rider;
  int snap = 0;
  if (rider && main_loop.tv_follow) {
    int camera = camera_for_gates_passed(rider->gates_passed);
    // A gate without a camera keeps the current one, and a player on the free camera (-1) is never
    // pulled off it. snap is set only on the step that switches.
    if (camera != -1 && camera_selection != -1 && camera != camera_selection) {
      camera_selection = camera;
      snap = 1;
    }
  }
  float target[3] = {0, 0, 0}, velocity[3] = {0, 0, 0};
  if (rider) {
    const dReal* p = dBodyGetPosition(rider_frame_body(rider));
    for (int k = 0; k < 3; k++) target[k] = float(p[k]);
    // While paused the aim gets zero velocity, whatever velocity the body still holds.
    if (!main_loop.paused) {
      const dReal* v = dBodyGetLinearVel(rider_frame_body(rider));
      for (int k = 0; k < 3; k++) velocity[k] = float(v[k]);
    }
  }
  // A selection outside the list (a track with fewer cameras) aims the free
  // camera, which the view then shows.
  TrackCamera* cameras = static_cast<TrackCamera*>(track.cameras.items);
  bool trackside = camera_selection >= 0 && camera_selection < track.cameras.count;
  TrackCamera* camera = trackside ? &cameras[camera_selection] : &free_camera;
  // Without a rider to watch there is nothing to follow: steered as free.
  camera_aim_update(camera, controls, target, velocity, snap, rider ? main_loop.tv_follow : 0);
  // Runs after the aiming, so a free camera being steered flies along this step's angles.
  free_camera_fly(controls);
}

// The index is not checked here: trackside_controls aims the free camera for one outside the
// track's list.
void trackside_camera_select(int index) { camera_selection = index; }
