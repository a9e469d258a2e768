// Graphics/Sound Setup (MenuId 11): the four graphics presets, the video
// mode, the cameras and the volumes; Advanced Graphics Setup (12): the
// detail settings one by one, with what the driver can do beside two of them.
#include "ui/graphics_menus.h"

#include <cstdio>

#include "assets/model_cache.h"
#include "core/app_state.h"
#include "core/main_loop.h"
#include "gfx/gl_caps.h"
#include "physics/world.h"
#include "platform/display.h"
#include "platform/window.h"
#include "ui/fonts.h"
#include "ui/graphics_presets.h"
#include "ui/gui_sink.h"
#include "ui/menu_screens.h"
#include "ui/menu_state.h"
#include "ui/settings.h"
#include "ui/widget_draw.h"

int (*graphics_video_mode_set)(ZentWindow* window, int width, int height, int flags) = zent_set_video_mode;

namespace {

MenuButton graphics_back = {"Back to Main Menu", RECT_NOT_DRAWN};
MenuButton advanced_link = {"Advanced Graphics Setup", RECT_NOT_DRAWN};
MenuButton preset_buttons[GRAPHICS_PRESET_COUNT] = {{"Use Compatibility Settings", RECT_NOT_DRAWN},
                                                    {"Use High FPS Settings", RECT_NOT_DRAWN},
                                                    {"Use Normal Settings", RECT_NOT_DRAWN},
                                                    {"Use High Detail Settings", RECT_NOT_DRAWN}};
MenuButton switch_button = {"Switch To Selected Mode Now", RECT_NOT_DRAWN};
MenuButton advanced_back = {"Back to Graphics/Sound Menu", RECT_NOT_DRAWN};

// A menu button row takes a handler without arguments, so each preset needs a small function of
// its own that fixes the column passed to graphics_preset_apply.
void preset_compatibility() { graphics_preset_apply(GRAPHICS_COMPATIBILITY); }
void preset_high_fps() { graphics_preset_apply(GRAPHICS_HIGH_FPS); }
void preset_normal() { graphics_preset_apply(GRAPHICS_NORMAL); }
void preset_high_detail() { graphics_preset_apply(GRAPHICS_HIGH_DETAIL); }

// The run-time values these two drive take the change at once.
void roost_frequency_take() { physics_world.roost_frequency = int(roost_density_slider.value); }
void reflections_take() { model_reflections = reflections_choice.selected; }

// graphics_draw addresses these rows by index: row 0 goes to the layout header, row 1 is the link
// below it, rows 2 to 5 are the presets, and rows from 6 on are the values. A row added or moved
// here shifts those numbers, and GRAPHICS_ROW_COUNT must change with it. The preset rows follow
// the order of the GraphicsPreset enum.
const MenuRow GRAPHICS_ROWS[GRAPHICS_ROW_COUNT] = {
    menu_link_row(&graphics_back, MENU_MAIN),
    menu_link_row(&advanced_link, MENU_ADVANCED_GRAPHICS),
    menu_button_row(&preset_buttons[0], preset_compatibility),
    menu_button_row(&preset_buttons[1], preset_high_fps),
    menu_button_row(&preset_buttons[2], preset_normal),
    menu_button_row(&preset_buttons[3], preset_high_detail),
    menu_value_row(MENU_WIDGET_CHOICE, &video_mode_choice),
    menu_button_row(&switch_button, graphics_video_mode_switch),
    menu_value_row(MENU_WIDGET_CHOICE, &hide_rider_choice),
    menu_value_row(MENU_WIDGET_CHOICE, &rigid_camera_choice),
    menu_value_row(MENU_WIDGET_SLIDER, &fov_slider),
    menu_value_row(MENU_WIDGET_SLIDER, &first_person_height_slider),
    menu_value_row(MENU_WIDGET_SLIDER, &first_person_angle_slider),
    menu_value_row(MENU_WIDGET_SLIDER, &third_person_height_slider),
    menu_value_row(MENU_WIDGET_SLIDER, &third_person_distance_slider),
    menu_value_row(MENU_WIDGET_SLIDER, &volume_slider),
    menu_value_row(MENU_WIDGET_SLIDER, &comp_volume_slider),
};

// advanced_draw finds the terrain method and the shader choice as rows 6 and 7, so a row inserted
// above them moves the availability labels to the wrong settings unless the numbers there change
// too.
const MenuRow ADVANCED_ROWS[ADVANCED_GRAPHICS_ROW_COUNT] = {
    menu_link_row(&advanced_back, MENU_GRAPHICS),
    menu_value_row(MENU_WIDGET_SLIDER, &ground_detail_slider),
    menu_value_row(MENU_WIDGET_SLIDER, &ground_texture_detail_slider),
    menu_value_row(MENU_WIDGET_CHOICE, &ground_texture_dim_choice),
    menu_value_row(MENU_WIDGET_CHOICE, &ground_mipmaps_choice),
    menu_value_row(MENU_WIDGET_CHOICE, &texture_compress_choice),
    menu_value_row(MENU_WIDGET_CHOICE, &render_texture_choice),
    menu_value_row(MENU_WIDGET_CHOICE, &use_shader_choice),
    menu_value_row(MENU_WIDGET_SLIDER, &model_detail_slider),
    menu_value_row(MENU_WIDGET_SLIDER, &model_texture_detail_slider),
    menu_value_row(MENU_WIDGET_SLIDER, &roost_density_slider, roost_frequency_take),
    menu_value_row(MENU_WIDGET_CHOICE, &lens_flare_choice),
    menu_value_row(MENU_WIDGET_CHOICE, &reflections_choice, reflections_take),
};

// Indexed by the number graphics_preset_matching returns, so the order must stay that of
// GraphicsPreset.
const char* const PRESET_NAMES[GRAPHICS_PRESET_COUNT] = {
    "Current Settings: Compatibility", "Current Settings: High FPS", "Current Settings: Normal",
    "Current Settings: High Detail"};

void graphics_draw() {
  GuiPen pen;
  GuiScale scale;
  menu_layout_begin("Graphics/Sound Setup", &graphics_back, &pen, &scale);
  menu_row_next(&GRAPHICS_ROWS[1], 1, &pen, scale, MENU_ROW_PITCH, MENU_BUTTON_WIDTH, 0);
  gui_end();

  // A second block starts here with its own matrix, pen and scale. The first one was closed by
  // gui_end above, so this origin is measured from the menu area's corner again and not from the
  // link row.
  gui_begin_menu(36, 0, -6.125f, &pen, &scale);
  gui_move(&pen, 12, -1.875f);
  gui_label_box(graphics_preset_name(), PAIR_CAPTION.text, PAIR_CAPTION.box, 23.33f, 0);
  menu_rows_next(GRAPHICS_ROWS, 2, 5, &pen, scale, 23.33f, 0);
  // Takes back the 12 units by which the preset column was indented, so the value rows start at
  // the left origin again.
  gui_move(&pen, -12, -0.5f);
  for (int row = 6; row < GRAPHICS_ROW_COUNT; row++) {
    // Row 8 is the first after the video mode and its switch button; the extra half line sets that
    // pair apart from the camera and volume rows.
    if (row == 8) gui_move(&pen, 0, -0.5f);
    menu_row_next(&GRAPHICS_ROWS[row], row, &pen, scale, MENU_ROW_PITCH, 47.33f, 0.5f);
  }
  // 23.67 is half of the 47.33 row width, so the note is centred under the rows. The next move
  // goes 12.5 left, to the start of the note's 25-unit span, where the driver lines begin.
  gui_move(&pen, 23.67f, -1.5f);
  text_draw_centred(1, 0, 0, 1, -12.5f, 12.5f, "Some settings will not take effect until next restart");
  gui_move(&pen, -12.5f, -1);
  // Scaling through gui_sink leaves the pen untouched, which is fine only because no menu row is
  // laid out after it. The step of -1 between driver lines is therefore 0.75 of a menu unit.
  gui_sink.scale(0.75f, 0.75f, 0.75f);
  const char* driver[4] = {"Driver info:", gl_caps.vendor, gl_caps.renderer, gl_caps.version};
  for (int i = 0; i < 4; i++) {
    if (i) gui_sink.translate(0, -1, 0);
    // A driver string may be null, and the text "NULL" is drawn in its place.
    text_draw_white(driver[i] ? driver[i] : "NULL");
  }
  gui_end();
}

void graphics_key(ZentEventCode code) { menu_rows_key(&graphics_screen, code); }

void advanced_draw() {
  GuiPen pen;
  GuiScale scale;
  menu_layout_begin("Advanced Graphics Setup", &advanced_back, &pen, &scale);
  gui_move(&pen, 0, -MENU_ROW_PITCH - 1.5f);
  // The narrow row, the gap of three borders and the label end together at 31.67 + 0.375 + 9.952 =
  // 41.997 units. The narrow rows' factor 0.66303545 gives 31.67 * 0.66303545 = 20.998, half of
  // that span, which matches the 0.5 used for the unlabelled rows.
  const float narrow = 31.67f, label_width = 10.996668f - 3 * BORDER - 0.67f;
  // Row 0, the back button, was already handed to menu_layout_begin. menu_row_draw gets the pen by
  // value, so this loop steps it down itself before every row after the first.
  for (int row = 1; row < ADVANCED_GRAPHICS_ROW_COUNT; row++) {
    if (row > 1) gui_move(&pen, 0, -MENU_ROW_PITCH);
    int labelled = row == 6 || row == 7;
    menu_row_draw(&ADVANCED_ROWS[row], row, pen, scale, labelled ? narrow : MENU_FULL_WIDTH,
                  labelled ? 0.66303545f : 0.5f);
    if (!labelled) continue;
    int available = row == 6 ? graphics_method_available() : graphics_shaders_available();
    const ColourPair& pair = available ? PAIR_AVAILABLE : PAIR_UNAVAILABLE;
    // The shift to the label is undone by the pop, so the matrix and the pen still agree when the
    // next row moves them.
    gui_sink.push();
    gui_sink.translate(narrow + 3 * BORDER, 0, 0);
    gui_label_box(available ? "Available" : "Not Available", pair.text, pair.box, label_width, 0.5f);
    gui_sink.pop();
  }
  gui_end();
}

void advanced_key(ZentEventCode code) { menu_rows_key(&advanced_graphics_screen, code); }

}  // namespace

MenuScreen graphics_screen = {graphics_draw, graphics_key, GRAPHICS_ROWS, GRAPHICS_ROW_COUNT, {}, 0};
MenuScreen advanced_graphics_screen = {advanced_draw, advanced_key, ADVANCED_ROWS, ADVANCED_GRAPHICS_ROW_COUNT, {}, 0};

int graphics_preset_matching() {
  int found = -1;
  for (int p = 0; p < GRAPHICS_PRESET_COUNT; p++) {
    int all = 1;
    for (const GraphicsPresetRow& row : GRAPHICS_PRESETS) {
      // The table value is rounded to single precision first because graphics_preset_apply stored
      // it that way. A table value of 0.1 would be stored as 0.100000001, and comparing that with
      // the double 0.1 would never match.
      if (row.slider && row.slider->value != double(float(row.values[p]))) all = 0;
      if (row.choice && row.choice->selected != int(row.values[p])) all = 0;
    }
    if (all) found = p;  // the last matching column names the box
  }
  return found;
}

const char* graphics_preset_name() {
  int p = graphics_preset_matching();
  return p < 0 ? "Current Settings: Custom" : PRESET_NAMES[p];
}

void graphics_video_mode_switch() {
  int i = video_mode_choice.selected;
  if (i == 1) {
    graphics_video_mode_set(main_loop.window, xres, yres, 0);
  } else {
    int width = 0, height = 0;
    // An index outside the list, or a list without sizes, leaves 0 x 0, so the switch still asks
    // for fullscreen at the desktop size.
    if (i >= 0 && i < video_modes.count && video_modes.sizes) {
      width = video_modes.sizes[i][0];
      height = video_modes.sizes[i][1];
    }
    graphics_video_mode_set(main_loop.window, width, height, ZENT_WINDOW_FULLSCREEN);
  }
  // Holds the index of the list entry and not a size, so 1 stands for windowed here as well.
  main_loop.window_mode = i;
}

// Only option 2 depends on the driver. The High FPS preset selects it, so without framebuffer
// objects the label turns to "Not Available" as soon as that preset is pressed.
int graphics_method_available() { return render_texture_choice.selected != 2 || gl_caps.has_framebuffer_object; }

int graphics_shaders_available() { return gl_shaders_available(); }
