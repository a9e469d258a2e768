/*
 * Holds the preset table and copies one of its columns into the settings widgets. Every row fills
 * either the slider or the choice pointer and leaves the other null, which tells
 * graphics_preset_apply and graphics_preset_matching which field to use.
 */
#include "ui/graphics_presets.h"

#include "ui/settings.h"

const GraphicsPresetRow GRAPHICS_PRESETS[GRAPHICS_PRESET_ROWS] = {
    {&ground_detail_slider, nullptr, {70, 50, 70, 90}},
    {&ground_texture_detail_slider, nullptr, {9, 7, 9, 10}},
    {nullptr, &ground_texture_dim_choice, {1, 1, 2, 3}},
    {nullptr, &ground_mipmaps_choice, {1, 1, 1, 1}},
    {nullptr, &texture_compress_choice, {0, 1, 1, 0}},
    {nullptr, &render_texture_choice, {0, 2, 4, 4}},
    {nullptr, &use_shader_choice, {1, 0, 1, 1}},
    {&model_detail_slider, nullptr, {50, 25, 50, 75}},
    {&model_texture_detail_slider, nullptr, {9, 7, 9, 10}},
    {nullptr, &lens_flare_choice, {1, 0, 1, 1}},
    {nullptr, &reflections_choice, {1, 0, 1, 1}},
    {&roost_density_slider, nullptr, {1000, 0, 1000, 1000}},
};

void graphics_preset_apply(int preset) {
  // GRAPHICS_PRESET_COUNT is no column, so it and anything beyond are ignored.
  if (preset < 0 || preset >= GRAPHICS_PRESET_COUNT) return;
  for (const GraphicsPresetRow& row : GRAPHICS_PRESETS) {
    if (row.slider) row.slider->value = float(row.values[preset]);
    if (row.choice) row.choice->selected = int(row.values[preset]);
  }
}
