// Graphics/Sound Setup and Advanced Graphics Setup.
#include "ui/graphics_menus.h"

#include "assets/model_cache.h"
#include "gfx/gl_caps.h"
#include "physics/world.h"
#include "ui/graphics_presets.h"
#include "ui/menu_fixture.h"

namespace {

// The saved copies are taken when the fixture is constructed, before SetUp changes anything.
// video_modes then points into the fixture's own arrays, so TearDown has to put the old list back
// before they go.
struct GraphicsMenuTest : MenuTest {
  GlCaps saved_caps = gl_caps;
  VideoModeList saved_modes = video_modes;
  MenuChoice saved_choice = video_mode_choice;
  int (*saved_set)(ZentWindow*, int, int, int) = graphics_video_mode_set;
  const char* options[4] = {"Default Fullscreen", "Windowed", "800x600", "1280x1024"};
  int sizes[4][2] = {{0, 0}, {0, 0}, {800, 600}, {1280, 1024}};
  struct ModeCall {
    int width, height, flags;
  };
  // The replacement for graphics_video_mode_set must convert to a plain function pointer, so it
  // cannot capture the fixture. It reaches this shared list instead, which outlives a test and is
  // therefore cleared in SetUp.
  static std::vector<ModeCall>& calls() {
    static std::vector<ModeCall> c;
    return c;
  }
  void SetUp() override {
    MenuTest::SetUp();
    video_modes = {options, sizes, 4};
    video_mode_choice.options = options;
    video_mode_choice.option_count = 4;
    calls().clear();
    graphics_video_mode_set = [](ZentWindow*, int w, int h, int flags) {
      calls().push_back({w, h, flags});
      return 1;
    };
  }
  void TearDown() override {
    gl_caps = saved_caps;
    video_modes = saved_modes;
    video_mode_choice = saved_choice;
    graphics_video_mode_set = saved_set;
    main_loop.window_mode = 0;
    MenuTest::TearDown();
  }
  // The availability label beside rows 6 and 7, as drawn.
  static std::vector<std::string> labels() {
    at(MENU_ADVANCED_GRAPHICS, 0);
    GuiRecording rec;
    menu_draw();
    std::string text = rec.text();
    std::vector<std::string> out;
    // Spaces draw no glyph, so "Not Available" is recorded as "NotAvailable", and the three
    // letters before a match tell the two labels apart. The results are in drawing order.
    for (size_t at = text.find("Available"); at != std::string::npos; at = text.find("Available", at + 1))
      out.push_back(at >= 3 && text.compare(at - 3, 3, "Not") == 0 ? "Not Available" : "Available");
    return out;
  }
};

TEST_F(GraphicsMenuTest, EachPresetButtonSetsItsColumnAndNamesTheBox) {
  const char* names[] = {"Current Settings: Compatibility", "Current Settings: High FPS",
                         "Current Settings: Normal", "Current Settings: High Detail"};
  for (int p = 0; p < GRAPHICS_PRESET_COUNT; p++) {
    // The preset buttons start at row 2, in the order of the table's columns: row 3 sets column 1,
    // High FPS.
    at(MENU_GRAPHICS, 2 + p);
    press(KEY_ENTER);
    EXPECT_EQ(menu_state.id, MENU_GRAPHICS) << "a preset changes the settings only";
    for (const GraphicsPresetRow& row : GRAPHICS_PRESETS) {
      if (row.slider) {
        // The expected value goes through float before the exact comparison, so a table value that
        // float cannot hold is compared in its rounded form.
        EXPECT_EQ(row.slider->value, double(float(row.values[p]))) << row.slider->caption;
      }
      if (row.choice) {
        EXPECT_EQ(row.choice->selected, int(row.values[p])) << row.choice->caption;
      }
    }
    EXPECT_EQ(graphics_preset_matching(), p);
    EXPECT_STREQ(graphics_preset_name(), names[p]);
    GuiRecording rec;
    menu_draw();
    std::string shown = names[p];
    shown.erase(std::remove(shown.begin(), shown.end(), ' '), shown.end());
    EXPECT_NE(rec.text().find(shown), std::string::npos);
  }
  at(MENU_GRAPHICS, 3);
  press(KEY_ENTER);
  at(MENU_ADVANCED_GRAPHICS, 8);
  press(KEY_RIGHT);  // one step of Model Geometric Detail
  // The name follows the current values and not the last button pressed: one step off gives
  // Custom, and stepping back gives High FPS again.
  EXPECT_STREQ(graphics_preset_name(), "Current Settings: Custom");
  press(KEY_LEFT);
  EXPECT_STREQ(graphics_preset_name(), "Current Settings: High FPS");
}

TEST_F(GraphicsMenuTest, AvailabilityFollowsTheDriver) {
  gl_caps.has_framebuffer_object = 0;
  gl_caps.has_fragment_shader = 1;
  gl_caps.texture_units = 4;
  // Method 2 needs the framebuffer object, 0 and 4 do not. The shader needs both fragment shader
  // support and a fourth texture unit: with 3 units it is not available.
  const struct {
    int method, fbo, fragment, units;
    const char* method_label;
    const char* shader_label;
  } cases[] = {
      {2, 0, 1, 4, "Not Available", "Available"}, {2, 1, 1, 4, "Available", "Available"},
      {4, 0, 1, 4, "Available", "Available"},     {0, 0, 0, 4, "Available", "Not Available"},
      {1, 1, 1, 3, "Available", "Not Available"},
  };
  for (const auto& c : cases) {
    render_texture_choice.selected = c.method;
    gl_caps.has_framebuffer_object = c.fbo;
    gl_caps.has_fragment_shader = c.fragment;
    gl_caps.texture_units = c.units;
    for (int shaders : {0, 1}) {
      use_shader_choice.selected = shaders;  // whatever the choice
      std::vector<std::string> l = labels();
      ASSERT_EQ(l.size(), 2u);
      EXPECT_EQ(l[0], c.method_label) << c.method << " " << c.fbo;
      EXPECT_EQ(l[1], c.shader_label) << c.fragment << " " << c.units;
    }
  }
}

TEST_F(GraphicsMenuTest, SwitchingTheVideoModeAndTheValuesTakenAtOnce) {
  xres = 1000, yres = 700;
  // The windowed entry asks for xres by yres with flags 0; the others pass their size from the
  // list with 0x200, which for entry 0 is 0 x 0.
  const struct {
    int mode;
    int width, height, flags;
  } cases[] = {{1, 1000, 700, 0}, {0, 0, 0, 0x200}, {2, 800, 600, 0x200}, {3, 1280, 1024, 0x200}};
  for (const auto& c : cases) {
    video_mode_choice.selected = c.mode;
    at(MENU_GRAPHICS, 7);
    press(KEY_ENTER);
    ASSERT_FALSE(calls().empty());
    EXPECT_EQ(calls().back().width, c.width) << c.mode;
    EXPECT_EQ(calls().back().height, c.height) << c.mode;
    EXPECT_EQ(calls().back().flags, c.flags) << c.mode;
    EXPECT_EQ(main_loop.window_mode, c.mode);
  }
  at(MENU_GRAPHICS, 6);
  press(KEY_DOWN);  // onto the switch: the Down does not switch
  EXPECT_EQ(calls().size(), 4u);

  roost_density_slider.value = 500;
  // Starting from 0 shows that 490, one step of 10 below 500, comes from the key press itself.
  physics_world.roost_frequency = 0;
  at(MENU_ADVANCED_GRAPHICS, 10);
  press(KEY_LEFT);
  EXPECT_EQ(physics_world.roost_frequency, 490);
  reflections_choice.selected = 1;
  model_reflections = 1;
  at(MENU_ADVANCED_GRAPHICS, 12);
  press(KEY_LEFT);
  EXPECT_EQ(model_reflections, 0);
  // The copies saved by GraphicsMenuTest do not include these two globals, so they are set by
  // hand.
  model_reflections = 1;
  physics_world.roost_frequency = 1000;
}

}  // namespace
