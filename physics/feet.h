// The rider's feet: on the pegs while riding, put down beside the bike when
// dabbing, free under gravity after a crash and back on the pegs during the
// remount.
#pragma once

#include <ode/ode.h>

struct Rider;

// World positions of the feet for the current pose; the weights (either
// may be null) tell how far each foot has left its peg.
void rider_foot_points(const Rider* rider, float left[3], float* left_weight, float right[3], float* right_weight);
// One step of the stored feet, the last stage of the rider's step.
void rider_limbs_update(Rider* rider);
// Keeps a point within a length of an anchor on a body.
void limb_reach_limit(dBodyID body, const float anchor[3], float length, float point[3], float velocity[3]);
// Keeps a point on the normal's side of the plane through plane_point.
void limb_plane_limit(dBodyID body, const float plane_point[3], const float normal[3], float point[3],
                      float velocity[3]);
