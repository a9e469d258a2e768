/*
 * Draws the three bike setup screens and turns their key events into changes of the shared choices
 * and sliders. Each screen is a table of rows, and a row's index in it is also used by the drawing
 * code, the stability key handler and the suspension read-outs, so moving a row means changing
 * those too. A row's handler or callback first lets the widget take its new value, then passes it
 * on: to the local rider, or as a flag to the network client.
 */
#include "ui/bike_menus.h"

#include <cstdio>

#include "core/app_state.h"
#include "core/race_state.h"
#include "net/client.h"
#include "physics/catalogue.h"
#include "physics/rider.h"
#include "ui/bike_setup.h"
#include "ui/bindings.h"
#include "ui/chooser.h"
#include "ui/fonts.h"
#include "ui/menu_screens.h"
#include "ui/menu_state.h"
#include "ui/widget_input.h"

namespace {

constexpr ZentEventCode STAR = '*';

MenuButton setup_back = {"Back to Main Menu", RECT_NOT_DRAWN};
MenuButton suspension_link = {"Suspension and Gearing", RECT_NOT_DRAWN};
MenuButton stability_link = {"Advanced Stability Setup", RECT_NOT_DRAWN};
MenuButton suspension_back = {"Back to Bike Setup Menu", RECT_NOT_DRAWN};
MenuButton stability_back = {"Back to Bike Setup Menu", RECT_NOT_DRAWN};

// Raises a flag and sends nothing itself, so several changes in a row leave the same single mark.
void info_changed() { net_client.info_changed = 1; }

// The rider passed is null while the watched slot holds no local rider; the sliders keep their new
// values in that case.
void apply_local() { bike_setup_apply(bike_setup_local_rider()); }

// Enter, or a left click on the row, opens the chooser, which reports back through
// bike_choice_changed. Other keys change the choice in place, so the follow-up work is done here.
void bike_row_key(const MenuRow* row, ZentEventCode code) {
  if (menu_is_key(code, MENU_KEY_ENTER) || menu_is_key(code, MENU_KEY_KEYPAD_ENTER) ||
      (menu_is_key(code, MENU_KEY_CURSOR_LEFT) && widget_rect_hovered(&bike_choice.rect))) {
    chooser_open(&bike_choice, "Choose Bike", bike_choice_changed);
    return;
  }
  // The widget writes bike_choice.selected itself. Calling bike_choice_changed afterwards would
  // find the index already selected and return without rebuilding the graphics list, hence the
  // comparison with the earlier index.
  int before = bike_choice.selected;
  widget_choice_key(&bike_choice, code);
  if (bike_choice.selected == before) return;
  bike_graphics_rebuild();
  info_changed();
}

// The star key leaves for the advanced screen; other keys go to the slider, and the setup is
// applied to the rider even when the level stays the same.
void stability_row_key(const MenuRow*, ZentEventCode code) {
  if (code == STAR) {
    menu_open(MENU_STABILITY);
    return;
  }
  int before = int(stability_slider.value);
  widget_slider_key(&stability_slider, code);
  int after = int(stability_slider.value);
  // The preset overwrites the fifteen advanced sliders, so it must run only on a real change of
  // level. Otherwise a key that leaves the slider at 60 would wipe out values set by hand on the
  // advanced screen.
  if (after != before) stability_preset_apply(after);
  apply_local();
}

// The assists that reach the rider through their own setters.
void assist_row_key(const MenuRow* row, ZentEventCode code) {
  menu_row_value_key(row, code);
  // The widget has taken the key by now, so the setter sees the new option. The cast holds because
  // assist(), which makes these rows, accepts nothing but a MenuChoice.
  assist_setting_apply(bike_setup_local_rider(), static_cast<const MenuChoice*>(row->widget));
}

constexpr MenuRow assist(MenuChoice* choice) {
  return {MENU_WIDGET_CHOICE, choice, assist_row_key, 0, nullptr, nullptr, nullptr};
}
// Looks carry info_changed where the chassis sliders carry apply_local: a new look is marked for
// the server and does not go through bike_setup_apply.
constexpr MenuRow look(MenuChoice* choice, const char* title) {
  return {MENU_WIDGET_CHOICE, choice, menu_row_chooser_key, 0, info_changed, title, chooser_set_selection};
}

// setup_draw picks rows by number: 1-2 the links, 3-5 bike, name and number, 6-9 the looks, 10-14
// the sliders, 15-19 and 20-24 the two columns of options. A new row shifts those ranges and needs
// a larger BIKE_SETUP_ROW_COUNT.
const MenuRow SETUP_ROWS[BIKE_SETUP_ROW_COUNT] = {
    menu_link_row(&setup_back, MENU_MAIN),
    menu_link_row(&suspension_link, MENU_SUSPENSION),
    menu_link_row(&stability_link, MENU_STABILITY),
    {MENU_WIDGET_CHOICE, &bike_choice, bike_row_key, 0, nullptr, nullptr, nullptr},
    menu_value_row(MENU_WIDGET_TEXT, &rider_name_field, info_changed),
    menu_value_row(MENU_WIDGET_TEXT, &rider_number_field, info_changed),
    look(&rider_texture_choice, "Choose Riding Gear"),
    look(&head_texture_choice, "Choose Helmet"),
    look(&bike_texture_choice, "Choose Bike Graphics"),
    look(&wheel_texture_choice, "Choose Wheel Graphics"),
    {MENU_WIDGET_SLIDER, &stability_slider, stability_row_key, 0, nullptr, nullptr, nullptr},
    menu_value_row(MENU_WIDGET_SLIDER, &auto_clutch_rpms_slider, apply_local),
    menu_value_row(MENU_WIDGET_SLIDER, &brake_torque_slider, apply_local),
    menu_value_row(MENU_WIDGET_SLIDER, &rear_brake_torque_slider, apply_local),
    menu_value_row(MENU_WIDGET_SLIDER, &max_dab_speed_slider, apply_local),
    assist(&arcade_choice),
    assist(&front_brake_choice),
    assist(&rear_brake_choice),
    assist(&stop_wheelies_choice),
    assist(&auto_shift_choice),
    assist(&auto_dab_choice),
    menu_value_row(MENU_WIDGET_CHOICE, &sticky_dab_choice),
    assist(&auto_align_choice),
    menu_value_row(MENU_WIDGET_CHOICE, &reverse_steering_choice),
    menu_value_row(MENU_WIDGET_CHOICE, &lean_indicator_choice),
};

constexpr MenuRow chassis(MenuSlider* s) { return menu_value_row(MENU_WIDGET_SLIDER, s, apply_local); }

// The index matters twice: suspension_draw widens the gap at certain rows, and suspension_readout
// selects its formula by row, for example 5 for the fork spring rate and 14 for the countershaft
// sprocket.
const MenuRow SUSPENSION_ROWS[SUSPENSION_ROW_COUNT] = {
    menu_link_row(&suspension_back, MENU_BIKE_SETUP),
    chassis(&fork_compression_slider),      chassis(&fork_slow_compression_slider),
    chassis(&fork_rebound_slider),          chassis(&fork_slow_rebound_slider),
    chassis(&fork_spring_rate_slider),      chassis(&fork_preload_slider),
    chassis(&fork_oil_level_slider),        chassis(&shock_compression_slider),
    chassis(&shock_slow_compression_slider), chassis(&shock_rebound_slider),
    chassis(&shock_slow_rebound_slider),    chassis(&shock_spring_rate_slider),
    chassis(&shock_preload_slider),         chassis(&front_sprocket_slider),
    chassis(&rear_sprocket_slider),         chassis(&rider_yspring_slider),
    chassis(&rider_ydamping_slider),        chassis(&rider_zspring_slider),
    chassis(&rider_zdamping_slider),        chassis(&rider_mass_distribution_slider),
};

// Declared ahead because the handler needs the table's address while the table's rows need the
// handler.
const MenuRow* stability_rows();

void stability_value_key(const MenuRow* row, ZentEventCode code) {
  // Row 0 is the back button, so slider numbers start one row later: the roll limit angle in row 3
  // gives 2, its place in STABILITY_ADVANCED. The row must be an element of STABILITY_ROWS itself;
  // a copy would make the subtraction meaningless.
  int i = int(row - stability_rows()) - 1;
  MenuSlider* slider = static_cast<MenuSlider*>(row->widget);
  widget_slider_key(slider, code);
  stability_setting_apply(bike_setup_local_rider(), i);
}

constexpr MenuRow stability(MenuSlider* s) {
  return {MENU_WIDGET_SLIDER, s, stability_value_key, 0, nullptr, nullptr, nullptr};
}

// In the order of STABILITY_ADVANCED.
const MenuRow STABILITY_ROWS[STABILITY_ROW_COUNT] = {
    menu_link_row(&stability_back, MENU_BIKE_SETUP),
    stability(&leveling_slider),          stability(&roll_damping_slider),
    stability(&roll_limit_angle_slider),  stability(&roll_limit_factor_slider),
    stability(&steering_damping_slider),  stability(&steering_strength_slider),
    stability(&max_steering_force_slider), stability(&direct_steering_slider),
    stability(&slow_damping_speed_slider), stability(&slow_damping_factor_slider),
    stability(&land_damping_falloff_slider), stability(&land_damping_factor_slider),
    stability(&full_lock_speed_slider),   stability(&restricted_lock_speed_slider),
    stability(&restricted_lock_slider),
};

const MenuRow* stability_rows() { return STABILITY_ROWS; }

// One pen runs through the whole screen, so each group starts from where the previous one left it,
// and changing a move or a row range shifts what follows.
void setup_draw() {
  GuiPen pen;
  GuiScale scale;
  menu_layout_begin("Bike Setup", &setup_back, &pen, &scale);
  menu_rows_next(SETUP_ROWS, 1, 2, &pen, scale, MENU_BUTTON_WIDTH, 0);
  // The bike, name and number stand in a column right of the buttons.
  gui_move(&pen, 21.993334f, 0.875f + MENU_ROW_PITCH);
  menu_rows_next(SETUP_ROWS, 3, 5, &pen, scale, 20.333334f, 0.33f);
  // Cancels the earlier move to the right except for 0.33.
  gui_move(&pen, 0.33f - 21.993334f, -0.5f);
  menu_rows_next(SETUP_ROWS, 6, 9, &pen, scale, MENU_FULL_WIDTH, 0.33f);
  gui_move(&pen, 0, -0.5f);
  menu_rows_next(SETUP_ROWS, 10, 14, &pen, scale, MENU_FULL_WIDTH, 0.5f);
  gui_move(&pen, 0, -0.5f);
  // Remembers the height at which the left column starts, so that the right column can be brought
  // back up level with it.
  GuiPen column = pen;
  menu_rows_next(SETUP_ROWS, 15, 19, &pen, scale, 20.333334f, 0.67f);
  gui_move(&pen, 21.663334f, column.y - pen.y);
  menu_rows_next(SETUP_ROWS, 20, 24, &pen, scale, 20.333334f, 0.67f);
  gui_end();
}

void setup_key(ZentEventCode code) { menu_rows_key(&bike_setup_screen, code); }

// The common layout serves for the title and back button and is closed again; the twenty sliders
// are drawn in a second menu that sets the pen and scale anew.
void suspension_draw() {
  GuiPen pen;
  GuiScale scale;
  menu_layout_begin("Suspension and Gearing", &suspension_back, &pen, &scale);
  gui_end();
  gui_begin_menu(40, 0, -1.125f, &pen, &scale);
  const float width = 52.663334f;
  gui_move(&pen, 0, (-MENU_ROW_PITCH - 3.5f) * 1.25f + MENU_ROW_PITCH);
  for (int row = 1; row < SUSPENSION_ROW_COUNT; row++) {
    // These rows begin a new group: shock, sprockets, vertical rider setup, forward rider setup
    // and mass distribution.
    float extra = row == 8 || row == 14 || row == 16 || row == 18 || row == 20 ? 0.5f : 0;
    menu_row_next(&SUSPENSION_ROWS[row], row, &pen, scale, MENU_ROW_PITCH + extra, width, 0.5f);
    char text[64];
    // Rows without a read-out return 0 and leave the text unset, so it may be drawn only after a
    // success.
    if (suspension_readout(row, text, sizeof text))
      text_draw_centred(0.5f, 0.5f, 0.5f, 0.8f, 20.998335f, width, text);
  }
  gui_end();
}

void suspension_key(ZentEventCode code) { menu_rows_key(&suspension_screen, code); }

void stability_draw() {
  GuiPen pen;
  GuiScale scale;
  menu_layout_begin("Advanced Stability Setup", &stability_back, &pen, &scale);
  gui_move(&pen, 0, -1.5f);  // the first slider 1.5 lines below the next row's place
  menu_rows_next(STABILITY_ROWS, 1, STABILITY_ROW_COUNT - 1, &pen, scale, MENU_FULL_WIDTH, 0.5f);
  gui_end();
}

void stability_key(ZentEventCode code) { menu_rows_key(&stability_screen, code); }

}  // namespace

MenuScreen bike_setup_screen = {setup_draw, setup_key, SETUP_ROWS, BIKE_SETUP_ROW_COUNT, {}, 0};
MenuScreen suspension_screen = {suspension_draw, suspension_key, SUSPENSION_ROWS, SUSPENSION_ROW_COUNT, {}, 0};
MenuScreen stability_screen = {stability_draw, stability_key, STABILITY_ROWS, STABILITY_ROW_COUNT, {}, 0};

// Looked up afresh for each use, since the watched slot and its kind can change between events.
// The range test has to come first because the slot then indexes the race arrays.
Rider* bike_setup_local_rider() {
  int slot = app_state.watched_slot;
  if (slot < 0 || slot >= RACE_SLOTS || race_state.kinds[slot] != RIDER_LOCAL) return nullptr;
  return race_state.riders[slot];
}

void bike_choice_changed(int index) {
  if (index == bike_choice.selected) return;
  // Must be stored before the rebuild, which takes its texture prefix from the selected bike.
  bike_choice.selected = index;
  bike_graphics_rebuild();
  info_changed();
}

int suspension_readout(int row, char* out, int size) {
  int i = bike_choice.selected;
  // The option itself can be null when the catalogue has fewer models than slots, so both the
  // index and the name are checked.
  const char* name = i >= 0 && i < bike_choice.option_count ? bike_choice.options[i] : nullptr;
  const BikeModel* model = name ? bike_model_find(name) : nullptr;
  if (!model) return 0;
  // The slider's percentage becomes a fraction, 50 giving 0.5. The row is read before the switch,
  // so even a row without a read-out must be a slider row; row 0 holds a button.
  float s = float(static_cast<MenuSlider*>(SUSPENSION_ROWS[row].widget)->value * 0.01);
  // Sprocket sliders hold a number of teeth to add, not a percentage: a model with 13 teeth and a
  // slider at -1 reads "12.00 teeth".
  float teeth = float(static_cast<MenuSlider*>(SUSPENSION_ROWS[row].widget)->value);
  switch (row) {
    case 5:
      return snprintf(out, size_t(size), "%.3f kg/mm", double(bike_model_fork_spring_rate(model, s))) > 0;
    case 6:
      return snprintf(out, size_t(size), "%.2f mm", double(bike_model_fork_preload(model, s))) > 0;
    case 7:
      return snprintf(out, size_t(size), "%.2f mm", double(bike_model_fork_oil_level(model, s))) > 0;
    case 12:
      return snprintf(out, size_t(size), "%.2f kg/mm", double(bike_model_shock_spring_rate(model, s))) > 0;
    case 13:
      return snprintf(out, size_t(size), "%.2f mm", double(bike_model_shock_preload(model, s))) > 0;
    case 14:
      return snprintf(out, size_t(size), "%.2f teeth", double(bike_model_front_sprocket(model) + teeth)) > 0;
    case 15:
      return snprintf(out, size_t(size), "%.2f teeth", double(bike_model_rear_sprocket(model) + teeth)) > 0;
    default:
      return 0;
  }
}
