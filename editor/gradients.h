// Height gradients: a straight line on the ground with a height profile
// along it, painted onto the terrain by the gradient brushes either along
// the line (Linear: by the distance along it) or around its start (Radial:
// by the distance from the start, in circles ahead of it and straight along
// the line behind it). The profile is a list of points in increasing
// distance; the segment from each point to the next is a straight Line or a
// Curve (a cubic Hermite piece through the neighbouring slopes).
//
// In the top view a profile point (d, h) is shown at (x0 + d, z0 - h): a
// graph anchored at the start, distance to the right and height up the
// screen. Gradients are kept in the track's "edinfo" (editor/edinfo.h).
//
// Every profile operation works on the selected gradient and does nothing
// without one. Nothing here stores or returns NaN or infinity: a line of
// length 0, a segment of width 0 and a profile of one point have slope 0.
#pragma once

#include "platform/vector.h"

struct GradientPoint {
  float distance;
  float height;
};

struct Gradient {
  float x0, z0;        // start
  float x1, z1;        // end; the line runs from start to end
  ZentVector points;   // GradientPoint
  ZentVector types;    // uint8_t per point: SEGMENT_LINE or SEGMENT_CURVE (editor/tool_settings.h)
};

// The selected gradient, or null.
Gradient* gradient_selected();
float gradient_length(const Gradient* gradient);
// A point with its type byte; 0 (and neither) when an array cannot grow.
int gradient_point_append(Gradient* gradient, float distance, float height, int type);
// Frees every gradient's arrays (the gradient array itself stays).
void gradients_free();

// The profile of the selected gradient: the slope at point i, the height
// inside segment i at fraction t, the height at distance d.
float gradient_profile_slope(int i);
float gradient_profile_segment(int i, float t);
float gradient_profile_height(float d);
// The profile applied to a world point; 0 without a selection or points.
float gradient_linear_height(float x, float z);
float gradient_radial_height(float x, float z);

// "New Gradient": 50 ft along +x from the view centre, flat, appended and
// selected. 0 when it cannot be appended (nothing changes then).
int gradient_new();
// 'f' and "Flatten": two Line points at height 0 over the line's length.
void gradient_flatten();
// "Copy Gradient": a copy 10 ft to the side, selected; "No gradient
// selected" without a selection.
void gradient_copy();
// "Set From Terrain": the profile sampled from the ground along the line,
// straight runs made Lines and nearly straight points thinned out.
void gradient_set_from_terrain();
// "Snap to Gradient": the selected statue onto the circle around the
// selected gradient's start through the nearest profile distance, or onto
// the line, whichever is nearer, facing along it.
void gradient_snap_statue();
// "Segment Type": the selected point's segment becomes the chosen type.
void gradient_segment_type_set(int type);

// The clicks of Gradient Placement (away from the selected ends) and
// Gradient Edit.
void gradient_pick();
void gradient_point_pick();
// The held left button of Gradient Placement and Gradient Edit, and the
// release of a Gradient Placement drag.
void gradient_placement_step();
void gradient_edit_step();
void gradient_placement_release();

// A statue's yaw after a turn toward `wanted`: an unturned statue (3.25 or
// more) keeps its angle; an upright one (-2 pi or less) stays upright.
float statue_angle_turned(float current, float wanted);
