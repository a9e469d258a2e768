/*
 * Finds where sphere shapes touch each other or a wheel and answers each touch in the way the mode
 * asks. The two shape functions reject distant pairs by bounding radius, pose the spheres in the
 * world and pass sphere pairs to spheres_contact, which reports the touch, makes a contact joint
 * or pushes the bodies apart with a spring and damper force. For a wheel, the tyre is stood in for
 * by a sphere at the nearest point of its circle, and the deepest touch may become the wheel's
 * contact.
 */
#include "physics/shape_contact.h"

#include <cmath>
#include <cstring>

#include "physics/narrow_phase.h"
#include "physics/rider.h"
#include "physics/shape.h"
#include "physics/shape_ground.h"
#include "physics/world.h"

namespace {

float minf(float a, float b) { return a < b ? a : b; }

void point_velocity(dBodyID body, const float p[3], float out[3]) {
  // A null body is fixed scenery and has no velocity.
  if (!body) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  dVector3 v;
  dBodyGetPointVel(body, p[0], p[1], p[2], v);
  for (int k = 0; k < 3; k++) out[k] = (float)v[k];
}

}  // namespace

int spheres_contact(const ShapeSphere* s1, dBodyID body1, const ShapeSphere* s2, dBodyID body2, int mode,
                    ContactRecord* record) {
  float d[3];
  for (int k = 0; k < 3; k++) d[k] = s2->centre[k] - s1->centre[k];
  float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  float reach = s1->radius + s2->radius;
  if (dd >= reach * reach) return 0;
  // Two fixed shapes have nothing to push; the overlap is reported but the record is not filled.
  if (!body1 && !body2) return 1;
  float dist = std::sqrt(dd);
  float depth = reach - dist;
  float n[3], p[3];
  if (dist > 0) {
    for (int k = 0; k < 3; k++) {
      n[k] = d[k] / dist;
      // The middle of the overlap: with both radii 1 and centres 1.5 apart, depth is 0.5 and the
      // point lies 0.75 from each centre.
      p[k] = s1->centre[k] + d[k] * (s1->radius - depth / 2) / dist;
    }
  } else {
    // Coincident centres have no direction between them; pushing along
    // vertical keeps NaN out of the world.
    n[0] = 0, n[1] = 1, n[2] = 0;
    for (int k = 0; k < 3; k++) p[k] = s1->centre[k];
  }
  // Filled before the mode is looked at, so each mode delivers it. The velocity is that of body1
  // alone.
  if (record) {
    memcpy(record->contact_point, p, sizeof p);
    point_velocity(body1, p, record->contact_velocity);
    memcpy(record->normal, n, sizeof n);
    record->depth = depth;
    memset(&record->feedback, 0, sizeof record->feedback);
  }
  if (mode == CONTACT_DETECT) return 1;
  // The softer, less damped and more slippery side decides.
  float k = minf(s1->spring, s2->spring);
  float c = minf(s1->damping, s2->damping);
  float mu = minf(s1->friction, s2->friction);
  if (mode == CONTACT_JOINT) {
    dContact contact;
    memset(&contact, 0, sizeof contact);
    contact.surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
    contact.surface.mu = mu;
    contact_soft_set(&contact, k, c);
    for (int i = 0; i < 3; i++) {
      contact.geom.pos[i] = p[i];
      contact.geom.normal[i] = n[i];
    }
    contact.geom.depth = depth;
    // The normal runs from sphere 1 to sphere 2, and ODE wants it pointing into the joint's first
    // body, hence body2 before body1.
    contact_joint_make(&contact, body2, body1);
    return 1;
  }
  float w1[3], w2[3];
  point_velocity(body1, p, w1);
  point_velocity(body2, p, w2);
  // Positive while the bodies approach, so damping adds to the spring then and takes away from it
  // as they part.
  float closing = (w1[0] - w2[0]) * n[0] + (w1[1] - w2[1]) * n[1] + (w1[2] - w2[2]) * n[2];
  float force = depth * k + closing * c;
  // Limits one pair's force: a depth of 0.02 at 25000 gives 500, but closing at 1 with damping
  // 2500 would add 2500, so 1000 is used.
  if (!(force >= -1000)) force = -1000;
  if (force > 1000) force = 1000;
  if (body2 && dBodyIsEnabled(body2)) dBodyAddForceAtPos(body2, n[0] * force, n[1] * force, n[2] * force, p[0], p[1], p[2]);
  if (body1 && dBodyIsEnabled(body1))
    dBodyAddForceAtPos(body1, -n[0] * force, -n[1] * force, -n[2] * force, p[0], p[1], p[2]);
  return 1;
}

int shape_shape_contacts(Shape* a, dBodyID body_a, const float position_a[3], const float rotation_a[9], Shape* b,
                         dBodyID body_b, const float position_b[3], const float rotation_b[9], int mode) {
  float d[3];
  for (int k = 0; k < 3; k++) d[k] = position_b[k] - position_a[k];
  float reach = a->bounding_radius + b->bounding_radius;
  if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] >= reach * reach) return 0;
  // Posing overwrites the sphere centres, so a and b must be separate private copies; one shared
  // shape would end up at b's place for both.
  shape_pose(a, position_a, rotation_a);
  shape_pose(b, position_b, rotation_b);
  int touched = 0;
  for (int i = 0; i < a->sphere_count; i++)
    for (int j = 0; j < b->sphere_count; j++)
      touched |= spheres_contact(&a->spheres[i], body_a, &b->spheres[j], body_b, mode, nullptr);
  return touched;
}

int shape_wheel_contacts(Shape* shape, dBodyID body, const float position[3], const float rotation[9],
                         WheelContact* wheel, int mode) {
  const dReal* wc = dBodyGetPosition(wheel->body);
  float c[3] = {(float)wc[0], (float)wc[1], (float)wc[2]};
  float d[3] = {c[0] - position[0], c[1] - position[1], c[2] - position[2]};
  float reach = wheel->minor_radius + wheel->major_radius + shape->bounding_radius;
  if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] >= reach * reach) return 0;
  dVector3 tip;
  dBodyGetRelPointPos(wheel->body, wheel->axle[0], wheel->axle[1], wheel->axle[2], tip);
  // The axle tip minus the wheel centre gives the axle as a direction in the world.
  float a[3] = {(float)(tip[0] - wc[0]), (float)(tip[1] - wc[1]), (float)(tip[2] - wc[2])};
  shape_pose(shape, position, rotation);
  int touched = 0;
  ContactRecord best, record;
  best.depth = 0;
  for (int i = 0; i < shape->sphere_count; i++) {
    ShapeSphere tyre;
    // Done anew for each sphere, because the nearest point on the tyre's circle depends on where
    // that sphere is.
    circle_closest_point(tyre.centre, c, a, wheel->major_radius, shape->spheres[i].centre);
    tyre.radius = wheel->minor_radius;
    tyre.friction = 1;
    tyre.spring = 25000;
    tyre.damping = 2500;
    record.depth = 0;
    if (!spheres_contact(&tyre, wheel->body, &shape->spheres[i], body, mode, &record)) continue;
    touched = 1;
    if (record.depth > best.depth) best = record;
  }
  // Contact the wheel already has takes precedence; only a wheel with depth 0 takes over the
  // deepest sphere contact.
  if (best.depth > 0 && wheel->depth == 0) {
    memcpy(wheel->contact_point, best.contact_point, sizeof best.contact_point);
    memcpy(wheel->contact_velocity, best.contact_velocity, sizeof best.contact_velocity);
    memcpy(wheel->normal, best.normal, sizeof best.normal);
    wheel->depth = best.depth;
    wheel->feedback = best.feedback;
  }
  return touched;
}
