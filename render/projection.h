// The perspective projection of every 3D view and the values the 2D
// layouts and the lens flares take from it. The field of view is the
// horizontal field of a 4:3 view: a wider window keeps the 4:3 view's
// vertical extent, a narrower one its horizontal extent.
#pragma once

// Half extents of the view at distance 1 in front of the camera, written by
// every projection_setup.
extern float view_half_width;
extern float view_half_height;
// The alpha of the lit material of rider and statue drawing: 1, except
// around the drawing of a fading rider.
extern float draw_opacity;

struct Projection {
  int viewport_width, viewport_height;
  float half_width, half_height;  // at distance 1
  float near_plane, far_plane;
};

// The projection of a window, with the planes of the track's lighting. A
// field of view is kept within 1..179 degrees, a width or height below 1
// counts as 1, and a far plane not beyond the near one is put just beyond
// it, so that every input gives a valid frustum.
Projection projection_compute(float width, float height, float fov_degrees, float near_plane, float far_plane);
// Sets the viewport and loads the projection, with the near and far planes
// of the track's lighting; leaves the model-view matrix at identity.
void projection_setup(float width, float height, float fov_degrees);
// Loads the model-view matrix with a camera's rotation (row-major, the
// camera's right, up and backward axes as columns): world vectors into
// camera space, its transpose. The camera's translation is the caller's.
void gl_load_camera_rotation(const float rotation[9]);
