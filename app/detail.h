// The run-time detail and debugging parameters. Start-up derives them from
// the settings (after the settings file) and the command-line options then
// override single fields. Most of them live in the record of the code that
// reads them, which stays their one home:
//
//   no_vertex_arrays      ground_detail.no_vertex_arrays and
//                         model_draw_settings.vertex_arrays_off
//   roost_frequency       physics_world.roost_frequency
//   erosion               physics_world.erosion
//   texture_skip          texture_settings.detail
//   texture_compression   texture_settings.compression
//   ground_texture_level  ground_detail.first_window_level
//   ground_texture_size   ground_detail.texture_size
//   ground_mipmaps_on     ground_detail.mipmaps
//   terrain_shaders       ground_detail.terrain_shaders
//   ground_error          ground_detail.detail
//   lod_scale, lod_bias   model_draw_settings.lod_scale, .lod_bias
//   reflections_on        model_reflections
//   mmx_enabled           mmx_enabled
//
// The fields nobody else holds are in core/detail.h, with the debug level,
// which every subsystem reads for its extra log lines.
#pragma once

#include "core/detail.h"

// Start-up after the settings file: every derived field from the settings,
// written where its reader looks (ground error, ground texture level and
// size, level-of-detail scale and bias, texture skip and compression, roost
// frequency, reflections, in that order).
void detail_params_derive();
