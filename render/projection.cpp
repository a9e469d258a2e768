/*
 * Computes a clamped perspective frustum and loads it into OpenGL. The setup also publishes the
 * half extents for other drawing code, so those globals describe the latest view set up.
 */
#include "render/projection.h"

#include <GL/gl.h>

#include <cmath>

#include "race/lighting.h"

float view_half_width = 1;
float view_half_height = 0.75f;
float draw_opacity = 1;

Projection projection_compute(float width, float height, float fov_degrees, float near_plane, float far_plane) {
  Projection p;
  // A trackside camera's automatic field of view tends to 180 degrees as
  // the rider reaches it, and a cameras file may say anything.
  if (!(fov_degrees >= 1)) fov_degrees = 1;
  if (fov_degrees > 179) fov_degrees = 179;
  if (!(width >= 1)) width = 1;
  if (!(height >= 1)) height = 1;
  p.viewport_width = int(width);
  p.viewport_height = int(height);
  // Tangent of half the angle, hence 360. At 90 degrees t is 1: 1600 by 800 gives half extents 1.5
  // by 0.75, and 600 by 800 gives 1 by 1.333.
  float t = std::tan(fov_degrees * 3.14159265358979323846f / 360);
  if (width * (1 / height) > 1.3333333333333333f) {
    p.half_height = 0.75f * t;
    p.half_width = p.half_height * width / height;
  } else {
    p.half_width = t;
    p.half_height = t * height / width;
  }
  p.near_plane = near_plane;
  p.far_plane = far_plane > near_plane ? far_plane : near_plane + near_plane * (1.0f / 1024);
  return p;
}

void projection_setup(float width, float height, float fov_degrees) {
  Projection p = projection_compute(width, height, fov_degrees, track_lighting.near_plane, track_lighting.far_plane);
  view_half_width = p.half_width;
  view_half_height = p.half_height;
  glViewport(0, 0, p.viewport_width, p.viewport_height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  double n = p.near_plane;
  // glFrustum wants extents on the near plane, so those at distance 1 are scaled by n.
  glFrustum(-p.half_width * n, p.half_width * n, -p.half_height * n, p.half_height * n, n, p.far_plane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void gl_load_camera_rotation(const float R[9]) {
  // OpenGL reads columns first, so copying the rows in order loads the transpose.
  float m[16] = {R[0], R[1], R[2], 0, R[3], R[4], R[5], 0, R[6], R[7], R[8], 0, 0, 0, 0, 1};
  glLoadMatrixf(m);
}
