/*
 * Poses a set of spheres at a body's position and rotation and tests them one by one against the
 * terrain. shape_terrain_contacts poses the shape first, because the terrain test reads the world
 * centres that the pose step writes. The search over triangles is left to ground_deepest, which
 * gets the sphere through an untyped pointer and calls back sphere_depth. With a body, a touching
 * sphere ends as a contact joint for the next world step.
 */
#include "physics/shape_ground.h"

#include <cstring>

#include "physics/narrow_phase.h"
#include "physics/shape.h"
#include "physics/world.h"

namespace {

struct GroundSphere {
  const float* centre;
  float radius;
};

float sphere_depth(const void* shape, const float triangle[3][3], float point[3], float normal[3]) {
  const GroundSphere* s = (const GroundSphere*)shape;
  return sphere_triangle_depth(point, normal, s->centre, s->radius, triangle);
}

}  // namespace

int sphere_terrain_depth(const Terrain* terrain, const float centre[3], float radius, float point[3],
                         float normal[3], float* depth) {
  GroundSphere sphere = {centre, radius};
  return ground_deepest(terrain, centre, radius, sphere_depth, &sphere, point, normal, depth);
}

void shape_pose(Shape* shape, const float position[3], const float rotation[9]) {
  const Shape* cached = shape->cached_shape ? shape->cached_shape : shape;
  for (int i = 0; i < shape->sphere_count; i++) {
    const float* c = cached->spheres[i].centre;
    float* w = shape->spheres[i].centre;
    for (int k = 0; k < 3; k++)
      w[k] = rotation[k * 3] * c[0] + rotation[k * 3 + 1] * c[1] + rotation[k * 3 + 2] * c[2] + position[k];
  }
}

void body_pose(dBodyID body, float position[3], float rotation[9]) {
  const dReal* p = dBodyGetPosition(body);
  const dReal* r = dBodyGetRotation(body);
  for (int k = 0; k < 3; k++) {
    position[k] = (float)p[k];
    // ODE stores a rotation as three rows of four values, the last one padding, so row k starts at
    // k * 4 there and at k * 3 in the packed copy.
    for (int j = 0; j < 3; j++) rotation[k * 3 + j] = (float)r[k * 4 + j];
  }
}

int shape_terrain_contacts(Shape* shape, dBodyID body, const float position[3], const float rotation[9],
                           const Terrain* terrain) {
  shape_pose(shape, position, rotation);
  int touched = 0;
  for (int i = 0; i < shape->sphere_count; i++) {
    const ShapeSphere& s = shape->spheres[i];
    float point[3], normal[3], depth;
    if (!sphere_terrain_depth(terrain, s.centre, s.radius, point, normal, &depth)) continue;
    touched = 1;
    if (!body) continue;
    dContact contact;
    memset(&contact, 0, sizeof contact);
    contact.surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
    contact.surface.mu = s.friction;
    contact_soft_set(&contact, 2500, 250);
    for (int k = 0; k < 3; k++) {
      contact.geom.pos[k] = point[k];
      contact.geom.normal[k] = normal[k];
    }
    contact.geom.depth = depth;
    // The null second body stands for the static world, so only the given body is pushed.
    contact_joint_make(&contact, body, nullptr);
  }
  return touched;
}
