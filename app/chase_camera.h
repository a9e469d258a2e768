// The two cameras the main loop computes itself: the chase camera of the
// chase view, behind and above the watched rider (behind its direction of
// travel for the local rider, on an orbit the player steers for any
// other), and once per physics step the trackside cameras' switching and
// aiming and the free spectator camera's flight.
#pragma once

#include "gfx/vec3.h"

struct Rider;
struct Terrain;

struct ChaseState {
  float orbit_yaw = 0;         // radians: around a rider that is not the local one
  float orbit_distance = 10;   // ft, horizontal
  float orbit_height = 5;      // ft above the looked-at point
  float free_camera_speed = 0; // ft/s along the free camera's view
  Vec3 last_direction = {0, 0, 0};  // the last usable direction behind the bike
  int has_direction = 0;
};

inline ChaseState chase_state;

// Where the chase camera stands and how it is turned, from the looked-at
// point T, the horizontal direction d from T toward the camera, its
// horizontal distance and its height over T; never below 5 ft over the
// ground averaged over 10 ft.
void chase_camera_place(const Terrain* terrain, Vec3 target, Vec3 direction, float distance, float height,
                        float position[3], float rotation[9]);
// The direction behind the local rider: behind its heading z below 10
// ft/s, behind its travel v from 30 ft/s (always behind the heading with
// the rigid camera). Where that comes to nothing (rolling backwards at
// about 12 ft/s, the frame upright) the last usable one is kept.
Vec3 chase_local_direction(Vec3 heading, Vec3 velocity, int rigid);

// The chase view of the rider in slot.
void chase_view(int slot);
// Once per physics step while a rider other than the local one is chased:
// steer orbits, throttle and brake come closer and go back, shift raises.
void chase_controls(const float* controls);
// Once per physics step in the trackside view while the local rider is not
// watched: the follow toggle, the switching at timing gates, the aiming and
// the free camera's flight.
void trackside_controls(const float* controls);
// The digit keys: -1 the free camera, else a trackside camera.
void trackside_camera_select(int index);
