/*
 * Finds where the wheels and the body shapes touch the ground and makes contact joints and rolling
 * resistance from it. A wheel is tested as a torus, which ground_deepest measures against the
 * terrain by calling back torus_depth. The result is copied into the WheelContact, whose depth
 * tells the steering and the flight bookkeeping whether the wheel is down. rider_terrain_contacts
 * takes both wheels, then the shapes, and uses the shapes' touch flags to throw the rider off or
 * to mark an incident.
 */
#include "physics/wheel_ground.h"

#include <cmath>
#include <cstring>

#include "physics/crash.h"
#include "physics/narrow_phase.h"
#include "physics/rider.h"
#include "physics/shape.h"
#include "physics/shape_ground.h"
#include "physics/steering.h"
#include "physics/world.h"
#include "terrain/tileinfo.h"

namespace {

constexpr float PI = 3.14159265358979323846f;

struct WheelFrame {
  float centre[3];
  float axle[3];
  float reach;
};

WheelFrame wheel_frame(const WheelContact* wheel) {
  WheelFrame f;
  const dReal* c = dBodyGetPosition(wheel->body);
  dVector3 tip;
  dBodyGetRelPointPos(wheel->body, wheel->axle[0], wheel->axle[1], wheel->axle[2], tip);
  for (int k = 0; k < 3; k++) {
    f.centre[k] = (float)c[k];
    f.axle[k] = (float)(tip[k] - c[k]);
  }
  f.reach = wheel->major_radius + wheel->minor_radius;
  return f;
}

// Middle first, then one after, one before, two after, ...
int middle_out(int first, int count, int k) {
  // With first 10 and count 5 the order is 12, 13, 11, 14, 10; with count 4 it is 11, 12, 10, 13.
  int m = (count - 1) / 2;
  return first + ((k & 1) ? m + (k + 1) / 2 : m - k / 2);
}

struct WheelTorus {
  WheelFrame frame;
  const WheelContact* wheel;
};

float torus_depth(const void* shape, const float triangle[3][3], float point[3], float normal[3]) {
  const WheelTorus* t = (const WheelTorus*)shape;
  const WheelFrame& f = t->frame;
  if (triangle_beside_disc(triangle, f.centre, f.axle, t->wheel->minor_radius)) return 0;
  return torus_triangle_depth(point, normal, f.centre, f.axle, t->wheel->major_radius, t->wheel->minor_radius,
                              triangle);
}

}  // namespace

int wheel_terrain_depth(const Terrain* terrain, const WheelContact* wheel, float point[3], float normal[3],
                        float* depth) {
  WheelTorus torus = {wheel_frame(wheel), wheel};
  return ground_deepest(terrain, torus.frame.centre, torus.frame.reach, torus_depth, &torus, point, normal, depth);
}

int wheel_terrain_depth_roost(const Terrain* terrain, const WheelContact* wheel, float point[3], float normal[3],
                              float* depth) {
  WheelFrame f = wheel_frame(wheel);
  GroundScan scan;
  ground_scan_begin(&scan, terrain, f.centre, f.reach);
  int columns = scan.column_end - scan.column_first, rows = scan.row_end - scan.row_first;
  float triangle[3][3];
  for (int jr = 0; jr < rows; jr++) {
    int row = middle_out(scan.row_first, rows, jr);
    for (int ic = 0; ic < columns; ic++) {
      int column = middle_out(scan.column_first, columns, ic);
      for (int half = 0; half < 2; half++) {
        ground_cell_triangle(terrain, column, row, half, triangle);
        if (triangle_beyond(triangle, f.centre, f.reach) ||
            triangle_beside_disc(triangle, f.centre, f.axle, wheel->minor_radius))
          continue;
        float d =
            torus_triangle_depth_alt(point, normal, f.centre, f.axle, wheel->major_radius, wheel->minor_radius, triangle);
        // The first touching triangle in middle-out order ends the search, so its depth need not
        // be the deepest. The caller's depth is left unwritten when nothing touches.
        if (d > 0) {
          ground_normal_fix(normal);
          *depth = d;
          return 1;
        }
      }
    }
  }
  return 0;
}

int wheel_terrain_contact(const Terrain* terrain, WheelContact* wheel, float friction_factor) {
  float point[3], normal[3], depth;
  if (!wheel_terrain_depth(terrain, wheel, point, normal, &depth)) {
    // Only the depth is cleared; point, velocity and normal keep the values of the last touch, so
    // depth has to be checked before they are used.
    wheel->depth = 0;
    return 0;
  }
  dVector3 v;
  dBodyGetPointVel(wheel->body, point[0], point[1], point[2], v);
  for (int k = 0; k < 3; k++) {
    wheel->contact_point[k] = point[k];
    wheel->contact_velocity[k] = (float)v[k];
    wheel->normal[k] = normal[k];
  }
  wheel->depth = depth;
  const float* cv = wheel->contact_velocity;
  const TileProperties* tile = ground_tile_at(terrain, point[0], point[2]);
  // This is the tyre's speed at the contact, spin included, so a wheel that rolls without slipping
  // gives a slide near 0.
  float slide = std::sqrt(cv[0] * cv[0] + cv[1] * cv[1] + cv[2] * cv[2]);

  dContact contact;
  memset(&contact, 0, sizeof contact);
  contact.surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
  contact.surface.mu = tile_friction(tile, slide) * friction_factor;
  float m = depth / wheel->minor_radius;
  if (!(m < 1)) m = 1;
  // The cube keeps a light touch soft: pressed in by half the minor radius, m3 is 0.125 and the
  // pair is 4000 and 487.5, against 25000 and 2500 at m = 1.
  float m3 = m * m * m;
  contact_soft_set(&contact, 24000 * m3 + 1000, 2300 * m3 + 200);

  // Friction is steered along the ground across the sliding direction.
  float f[3] = {normal[1] * cv[2] - normal[2] * cv[1], normal[2] * cv[0] - normal[0] * cv[2],
                normal[0] * cv[1] - normal[1] * cv[0]};
  // Sliding slower than 1/32 ft/s gives no steady direction, so the wheel's rolling direction,
  // normal cross axle, is taken instead. If the axle stands along the normal that is 0 too, and
  // ODE is left to pick its own friction directions.
  if (f[0] * f[0] + f[1] * f[1] + f[2] * f[2] < 1.0f / 1024) {
    dVector3 axle;
    dBodyVectorToWorld(wheel->body, wheel->axle[0], wheel->axle[1], wheel->axle[2], axle);
    float a[3] = {(float)axle[0], (float)axle[1], (float)axle[2]};
    f[0] = normal[1] * a[2] - normal[2] * a[1];
    f[1] = normal[2] * a[0] - normal[0] * a[2];
    f[2] = normal[0] * a[1] - normal[1] * a[0];
  }
  float ff = f[0] * f[0] + f[1] * f[1] + f[2] * f[2];
  if (ff > 0) {
    float l = std::sqrt(ff);
    for (int k = 0; k < 3; k++) contact.fdir1[k] = f[k] / l;
    contact.surface.mode |= dContactFDir1;
  }
  for (int k = 0; k < 3; k++) {
    contact.geom.pos[k] = point[k];
    contact.geom.normal[k] = normal[k];
  }
  contact.geom.depth = depth;
  dJointID joint = contact_joint_make(&contact, wheel->body, nullptr);
  // ODE keeps this pointer and fills the feedback in during the next world step, so the
  // WheelContact must outlive the joint.
  dJointSetFeedback(joint, &wheel->feedback);

  // Rolling resistance along the ground, fading in below 1 ft/s.
  const dReal* lv = dBodyGetLinearVel(wheel->body);
  float vn = (float)lv[0] * normal[0] + (float)lv[1] * normal[1] + (float)lv[2] * normal[2];
  float vt[3];
  for (int k = 0; k < 3; k++) vt[k] = (float)lv[k] - normal[k] * vn;
  float s = std::sqrt(vt[0] * vt[0] + vt[1] * vt[1] + vt[2] * vt[2]);
  float ab[2];
  tile_roll_resist(tile, s, ab);
  // Below 1 ft/s vt keeps its length, so the force goes to 0 with the speed rather than flipping
  // at full size around rest.
  if (s > 1)
    for (int k = 0; k < 3; k++) vt[k] /= s;
  float resist = ab[0] + (ab[1] - ab[0]) * m;
  dBodyAddForce(wheel->body, -resist * vt[0], -resist * vt[1], -resist * vt[2]);
  return 1;
}

int rider_terrain_contacts(Rider* rider) {
  const Terrain* terrain = physics_world.terrain;
  float factor = 1;
  if (rider->options2 & OPTION2_ARCADE) {
    // Upright the factor is 1, at 22.5 degrees of lean 0.8125, and from 45 degrees on 0.625.
    float share = 4 * std::fabs(rider_lean_angle(rider->body[BODY_FRAME])) / PI;
    factor = 1 - 0.375f * (share < 1 ? share : 1);
  }
  int touched = wheel_terrain_contact(terrain, &rider->wheel[0], factor);
  touched |= wheel_terrain_contact(terrain, &rider->wheel[1], factor);

  struct Part {
    Shape* shape;
    int body;
  } parts[5] = {
      {rider->frame_shape, BODY_FRAME},       {rider->fork_upper_shape, BODY_FORK_UPPER},
      {rider->fork_lower_shape, BODY_FORK_LOWER}, {rider->swingarm_shape, BODY_SWINGARM},
      {rider->rider_shape, BODY_TORSO},
  };
  // Indexed like parts, so the tests below depend on that order: 1 and 2 are the fork, 3 the
  // swingarm, 4 the torso.
  int shape_touch[5] = {};
  for (int i = 0; i < 5; i++) {
    if (!parts[i].shape) continue;
    float position[3], rotation[9];
    dBodyID body = rider->body[parts[i].body];
    body_pose(body, position, rotation);
    shape_touch[i] = shape_terrain_contacts(parts[i].shape, body, position, rotation, terrain);
    touched |= shape_touch[i];
  }

  // Landing on the head throws the rider off.
  if (shape_touch[4]) {
    dBodyID torso = rider->body[BODY_TORSO];
    const dReal* r = dBodyGetRotation(torso);
    const dReal* v = dBodyGetLinearVel(torso);
    double speed2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // r[5] is the vertical part of the torso's up axis, negative when it is upside down; 25 is the
    // square of 5 ft/s.
    if (r[5] < 0 && speed2 > 25 && rider->crash_timer <= 0 && rider->collision_timer >= 0) rider_throw_off(rider);
  }
  // A touch of the frame's shape alone does not count as an incident here, and one already marked
  // is kept.
  if ((shape_touch[1] || shape_touch[2] || shape_touch[3] || shape_touch[4]) && rider->incident == 0)
    rider->incident = 1;
  return touched;
}
