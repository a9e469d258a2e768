// Body shapes against the ground: each sphere of a posed shape that touches
// a ground triangle becomes one contact joint.
#pragma once

#include <ode/ode.h>

struct Shape;
struct Terrain;

// The deepest penetration of a sphere into the ground.
int sphere_terrain_depth(const Terrain* terrain, const float centre[3], float radius, float point[3],
                         float normal[3], float* depth);

// Poses the shape at position and rotation (3 x 3, by rows) and makes a
// contact joint for every touching sphere when a body is given; with no
// body it only tests. 1 when any sphere touches.
int shape_terrain_contacts(Shape* shape, dBodyID body, const float position[3], const float rotation[9],
                           const Terrain* terrain);

// World centres of a private copy's spheres from its cached shape's
// body-frame centres.
void shape_pose(Shape* shape, const float position[3], const float rotation[9]);
// A body's pose as floats: position, and rotation by rows.
void body_pose(dBodyID body, float position[3], float rotation[9]);
