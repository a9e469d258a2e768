/*
 * Points the frame loop's drawing and camera slots at the functions that do the work. Two slots go
 * through small adapters, because those slots pass no view settings and the adapters fetch the
 * current ones at each call.
 */
#include "app/render_hooks.h"

#include "app/chase_camera.h"
#include "app/loop_hooks.h"
#include "gfx/shader.h"
#include "render/camera_views.h"
#include "render/cameras.h"
#include "render/projection.h"
#include "ui/settings.h"
#include "ui/ticker.h"

namespace {

// The views with the settings as they stand this frame; the running-order
// ticker over the trackside cameras.
void bike_view(dBodyID body, int slot) { bike_camera_view(body, slot, view_settings_current()); }

void trackside_view() {
  // The ticker is drawn after the view, and only when tv_camera_view answers nonzero.
  if (tv_camera_view(view_settings_current())) ticker_draw();
}

}  // namespace

void render_hooks_fill(LoopHooks* hooks) {
  hooks->projection_setup = projection_setup;
  hooks->bike_camera_view = bike_view;
  hooks->chase_view = chase_view;
  hooks->chase_controls = chase_controls;
  hooks->trackside_controls = trackside_controls;
  hooks->tv_camera_view = trackside_view;
  hooks->trackside_camera_select = trackside_camera_select;
  hooks->shaders_build = shaders_build;
  hooks->camera_keys_create = camera_keys_create;
  hooks->camera_keys_free = camera_keys_free;
}
