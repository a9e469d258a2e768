/*
 * Checks how the graphics settings become the parameters that the ground, models, textures and
 * roost read. A test sets the sliders and choices, or a preset, calls detail_params_derive and
 * looks at the global records. Options from the command line are applied after that and must win.
 */
#include "app/detail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"
#include "assets/model_cache.h"
#include "assets/model_draw.h"
#include "assets/textures.h"
#include "physics/world.h"
#include "support/app_fixture.h"
#include "terrain/terrain.h"
#include "ui/settings.h"

namespace {

// The settings and the derived values are global, so they are reset on both sides of a test.
struct DetailTest : testing::Test {
  void SetUp() override { app_records_reset(); }
  void TearDown() override { app_records_reset(); }
};

TEST_F(DetailTest, TheCompatibilityPresetGivesItsParameters) {
  graphics_preset_compatibility();
  detail_params_derive();
  EXPECT_FLOAT_EQ(ground_detail.detail, 0.125f / 70);
  EXPECT_EQ(ground_detail.first_window_level, 1);
  EXPECT_EQ(ground_detail.texture_size, 64);
  EXPECT_FLOAT_EQ(model_draw_settings.lod_scale, 1);
  EXPECT_FLOAT_EQ(model_draw_settings.lod_bias, 0);
  EXPECT_EQ(texture_settings.detail, 1);
  EXPECT_EQ(texture_settings.compression, 0);
  EXPECT_EQ(physics_world.roost_frequency, 1000);
  EXPECT_EQ(model_reflections, 1);
}

TEST_F(DetailTest, ModelDetailGivesScaleAndBias) {
  struct Case {
    double detail;
    float scale, bias;
  } cases[] = {{0, 8, 50}, {20, 4.096f, 25}, {100, 0, 0}, {50, 1, 0}};
  // The scales fit (2 - detail / 50) cubed: at 20 that is 1.6 cubed, or 4.096, and at 100 it is 0.
  // The bias is already 0 at 50.
  for (const Case& c : cases) {
    model_detail_slider.value = c.detail;
    detail_params_derive();
    EXPECT_NEAR(model_draw_settings.lod_scale, c.scale, 1e-5) << c.detail;
    EXPECT_FLOAT_EQ(model_draw_settings.lod_bias, c.bias) << c.detail;
  }
}

TEST_F(DetailTest, SettingsReachEveryReader) {
  ground_texture_dim_choice.selected = 5;
  texture_compress_choice.selected = 2;
  reflections_choice.selected = 0;
  roost_density_slider.value = 333.9;
  model_texture_detail_slider.value = 2.5;
  ground_texture_detail_slider.value = 0;
  detail_params_derive();
  EXPECT_EQ(ground_detail.texture_size, 1024);
  EXPECT_EQ(texture_settings.compression, 2);
  EXPECT_EQ(model_reflections, 0);
  // The fraction is cut off, not rounded: 333.9 gives 333.
  EXPECT_EQ(physics_world.roost_frequency, 333);
  // A lower slider gives a higher level: 2.5 gives 7 here, and 0 gives 10 for the ground below.
  EXPECT_EQ(texture_settings.detail, 7);
  EXPECT_EQ(ground_detail.first_window_level, 10);
}

// The options override the derived values, and opening the world leaves
// every reader's value in place.
TEST_F(DetailTest, OptionsOverrideAndTheWorldKeepsThem) {
  graphics_preset_compatibility();
  detail_params_derive();
  std::vector<std::string> words = {"velmora", "--roostfrequency", "20", "--erode", "40", "--lod-bias", "3",
                                    "--novertexarrays", "--texture-detail", "3"};
  std::vector<char*> argv;
  // The pointers lead into the strings of words, which must stay unchanged while argv is in use.
  for (std::string& w : words) argv.push_back(w.data());
  ASSERT_EQ(command_line_read(static_cast<int>(argv.size()), argv.data()), -1);
  ASSERT_TRUE(physics_world_open());
  EXPECT_EQ(physics_world.roost_frequency, 20);
  EXPECT_FLOAT_EQ(physics_world.erosion, 40);
  EXPECT_FLOAT_EQ(model_draw_settings.lod_bias, 3);
  EXPECT_EQ(model_draw_settings.vertex_arrays_off, 1);
  // One switch reaches both the models and the ground, as --texture-detail does for textures and
  // ground window.
  EXPECT_EQ(ground_detail.no_vertex_arrays, 1);
  EXPECT_EQ(texture_settings.detail, 3);
  EXPECT_EQ(ground_detail.first_window_level, 3);
  EXPECT_EQ(ground_detail.texture_size, 64);
  physics_world_close();
}

}  // namespace
