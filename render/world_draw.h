// One frame of the 3D world from a camera: the projection, the flaggers,
// the camera handed to the ground and the engine sounds, the sky, the sun
// and fog, the ground, the riders, the statues, the sorted billboards, the
// fading riders, the robots' lines at the deepest debug level and the lens
// flares. Every camera of the game ends in one world_draw; the 2D layers
// follow on the finished frame.
#pragma once

#include "render/view_settings.h"

// The camera: position in feet, rotation row-major with the camera's
// right, up and backward axes as columns, the field of view of a 4:3 view
// in degrees, and the slot of the rider carrying it (-1 for none); the
// settings of this view. Leaves the model-view matrix at identity and the
// depth test at GL_ALWAYS.
void world_draw(const float camera_position[3], const float camera_rotation[9], float fov_degrees, int camera_slot,
                const ViewSettings& view);

// The lens flares of the track's lighting over the finished frame, with the
// model-view matrix at identity.
void flares_draw(const float camera_position[3], const float camera_rotation[9]);

// Light 0 as the track's sun (the model-view matrix holding the camera),
// the light model's ambient light and a white material.
void sun_light_set();

// The sky box's scale: its corners stay inside the far plane.
float sky_scale(float far_plane);

// Measures the passes of a frame: called at each pass boundary with the
// pass just begun (for the benchmark, which finishes the frame there).
// Null in the game.
enum WorldPass {
  PASS_SKY,
  PASS_GROUND,
  PASS_RIDERS,
  PASS_STATUES,
  PASS_BILLBOARDS,
  PASS_FADING,
  PASS_FLARES,
  PASS_REST,
  PASS_COUNT
};
extern void (*world_pass_hook)(int pass);
