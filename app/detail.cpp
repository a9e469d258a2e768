/*
 * Turns the settings sliders and choices into the values that the terrain, model, texture and
 * physics code read.
 */
#include "app/detail.h"

#include "assets/model_cache.h"
#include "assets/model_draw.h"
#include "assets/textures.h"
#include "physics/world.h"
#include "terrain/terrain.h"
#include "ui/settings.h"

namespace {

float clamp(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

}  // namespace

void detail_params_derive() {
  ground_detail.detail = 0.125f / static_cast<float>(ground_detail_slider.value);
  ground_detail.first_window_level =
      static_cast<int>(clamp(10.0f - static_cast<float>(ground_texture_detail_slider.value), 0, 10));
  ground_detail.texture_size = 32 << ground_texture_dim_choice.selected;
  float w = clamp(100.0f - static_cast<float>(model_detail_slider.value), 0, 100) * 0.02f;
  // Linear up to 1 and cubed beyond, meeting at 1: model detail 75 gives 0.5, 50 gives 1, 25 gives
  // 3.375 and 0 gives 8.
  model_draw_settings.lod_scale = w > 1 ? w * w * w : w;
  // Falls from 50 at detail 10 or less to 0 at 30 or more; 20 gives 25.
  model_draw_settings.lod_bias = 50.0f - 50.0f * clamp((static_cast<float>(model_detail_slider.value) - 10) * 0.05f, 0, 1);
  texture_settings.detail = static_cast<int>(clamp(10.0f - static_cast<float>(model_texture_detail_slider.value), 0, 10));
  texture_settings.compression = texture_compress_choice.selected;
  physics_world.roost_frequency = static_cast<int>(roost_density_slider.value);
  model_reflections = reflections_choice.selected;
}
