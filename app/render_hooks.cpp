#include "app/render_hooks.h"

#include "app/chase_camera.h"
#include "app/loop_hooks.h"
#include "render/camera_views.h"
#include "render/cameras.h"
#include "render/projection.h"
#include "render/shader.h"

void render_hooks_fill(LoopHooks* hooks) {
  hooks->projection_setup = projection_setup;
  hooks->bike_camera_view = bike_camera_view;
  hooks->chase_view = chase_view;
  hooks->chase_controls = chase_controls;
  hooks->trackside_controls = trackside_controls;
  hooks->tv_camera_view = tv_camera_view;
  hooks->trackside_camera_select = trackside_camera_select;
  hooks->shaders_build = shaders_build;
  hooks->camera_keys_create = camera_keys_create;
  hooks->camera_keys_free = camera_keys_free;
}
