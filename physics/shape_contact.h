// Contacts between sphere-set shapes and with the wheels' tori, in one of
// three modes: detect only, an ODE contact joint, or explicit spring-damper
// forces.
#pragma once

#include <ode/ode.h>

struct Shape;
struct ShapeSphere;
struct WheelContact;

enum ContactMode { CONTACT_DETECT = -1, CONTACT_JOINT = 0, CONTACT_FORCE = 1 };

// The contact fields of a WheelContact, in its order, so that a record can
// be copied into a wheel.
struct ContactRecord {
  float contact_point[3];
  float contact_velocity[3];
  float normal[3];  // from sphere 1 toward sphere 2
  float depth;
  dJointFeedback feedback;
};

// 1 when the spheres overlap. With a body on either side the contact is
// measured, written to the record when one is given and, by the mode, made
// into a joint that pushes body 2 along the normal and body 1 against it,
// or into forces.
int spheres_contact(const ShapeSphere* s1, dBodyID body1, const ShapeSphere* s2, dBodyID body2, int mode,
                    ContactRecord* record);
// Every sphere of A against every sphere of B, both posed first (positions
// 3 floats, rotations 3 x 3 by rows); 1 when any pair overlaps.
int shape_shape_contacts(Shape* a, dBodyID body_a, const float position_a[3], const float rotation_a[9], Shape* b,
                         dBodyID body_b, const float position_b[3], const float rotation_b[9], int mode);
// Each sphere of the shape against the wheel's torus; a wheel that found no
// ground this step takes the deepest touch into its contact fields.
int shape_wheel_contacts(Shape* shape, dBodyID body, const float position[3], const float rotation[9],
                         WheelContact* wheel, int mode);
