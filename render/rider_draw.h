// One bike with its rider drawn from the poses of the rider's seven bodies:
// the rigid bike parts each on its own body, the rider's body as one model
// skinned to nine posed bones, the head on its own, and the number plates.
// A lit, alpha-blended pass draws everything with its maps; an additive
// pass adds the environment's reflection where a model asks for it.
//
// The torso may be drawn leaned back from its body, from a copy of its
// pose: no body is ever written, so a drawn race runs exactly as an
// undrawn one.
#pragma once

#include <ode/ode.h>

struct Rider;

// Draw modes: everything; the camera rides on the rider with "Hide Rider"
// on (no body, head or back number); the camera rides on it with "Hide
// Rider" off (the first-person body when the bike has one). While such a
// rider is on the bike the parts nearest the camera are left out too.
enum RiderDrawMode { RIDER_DRAW_ALL = 0, RIDER_DRAW_HIDDEN = 1, RIDER_DRAW_FIRST_PERSON = 2 };

// Draws one rider; the world's camera transform is loaded, eye is the
// camera position for the levels of detail and the reflections. Leaves
// lighting off, blending on with (one, one) and the environment bound.
void rider_draw(Rider* rider, int mode, const float eye[3]);

// Pushes the model-view matrix and multiplies it by the body's pose; gives
// the position and the row-major rotation for the model drawing. Pop after
// drawing.
void gl_push_body_transform(dBodyID body, float position[3], float rotation[9]);
// The same for a pose of a position and a row-major rotation.
void gl_push_pose(const float position[3], const float rotation[9]);

// Inside an open batch of quads: a black 3 x 3 square at the point, facing
// both up and down, and two 2 x 2 squares in the colour height above and
// below it.
void debug_point_draw(const float point[3], const float colour[3], float height);
