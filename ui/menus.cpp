/*
 * Runs whichever menu screen menu_state names: drawing, keys and mouse hover all look the record
 * up in menu_screens and call through its pointers. The row tables tie these together, since a
 * row's kind selects both the draw call and the rectangle tested against the pointer, and its
 * index is compared with the shared focus_row. A key moves the focus first and then goes to the
 * focused row, whose handler may open another screen.
 */
#include "ui/menus.h"

#include "render/projection.h"
#include "ui/bindings.h"
#include "ui/chooser.h"
#include "ui/controls_menu.h"
#include "ui/fonts.h"
#include "ui/gui_sink.h"
#include "ui/hud_sink.h"
#include "ui/menu_screens.h"
#include "ui/menu_state.h"
#include "ui/overlay.h"
#include "ui/widget_draw.h"
#include "ui/widget_input.h"

namespace {

int pointer_seen_x = 0, pointer_seen_y = 0;

// The widget pointer is untyped, so kind must name the record it really points to; any kind not
// listed is read as a MenuButton.
ScreenRect* row_rect(const MenuRow* row) {
  switch (row->kind) {
    case MENU_WIDGET_CHOICE:
      return &static_cast<MenuChoice*>(row->widget)->rect;
    case MENU_WIDGET_SLIDER:
      return &static_cast<MenuSlider*>(row->widget)->rect;
    case MENU_WIDGET_TEXT:
      return &static_cast<MenuTextField*>(row->widget)->rect;
    case MENU_WIDGET_BINDING:
      return &static_cast<KeyBinding*>(row->widget)->rect;
    default:
      return &static_cast<MenuButton*>(row->widget)->rect;
  }
}

}  // namespace

MenuScreen* menu_screen_current() {
  int id = menu_state.id;
  // MENU_NONE is -1 and must not reach the array; an id in range can still give null, as 14 does.
  if (id < 0 || id >= MENU_SCREEN_SLOTS) return nullptr;
  return menu_screens[id];
}

const ScreenRect* const* menu_screen_rects(MenuScreen* screen) {
  if (!screen) return nullptr;
  // The list holds pointers into the widget records, so it is built once and still follows
  // rectangles that later draws update. A screen without rows keeps the list it set itself.
  if (!screen->rects_made && screen->rows) {
    // Rows past MENU_ROWS_MAX get no rectangle and cannot be hovered; rects has one element more
    // than that for the closing null.
    int n = screen->row_count < MENU_ROWS_MAX ? screen->row_count : MENU_ROWS_MAX;
    for (int i = 0; i < n; i++) screen->rects[i] = row_rect(&screen->rows[i]);
    screen->rects[n] = nullptr;
  }
  screen->rects_made = 1;
  return screen->rects;
}

void menu_draw() {
  MenuScreen* screen = menu_screen_current();
  // Returning before layer_begin keeps the begin and end calls paired.
  if (!screen || !screen->draw) return;
  hud_sink.layer_begin();
  screen->draw();
  hud_sink.layer_end();
}

void menu_key(ZentEventCode code) {
  if (menu_state.changed) return;
  MenuScreen* screen = menu_screen_current();
  if (screen && screen->key) screen->key(code);
}

void menu_hover() {
  if (menu_state.id < 0 || control_learning.binding) return;
  if (pointer_x == pointer_seen_x && pointer_y == pointer_seen_y) return;
  // Stored before the hit test, so a pointer resting on a row does not keep taking the focus back
  // from the arrow keys.
  pointer_seen_x = pointer_x;
  pointer_seen_y = pointer_y;
  int row = widget_list_hovered(menu_screen_rects(menu_screen_current()));
  if (row >= 0) menu_state.focus_row = row;
}

void menu_hover_reset() { pointer_seen_x = pointer_seen_y = 0; }

void menu_frame() {
  const float W = view_half_width, H = view_half_height;
  const RgbaColour& c = PAIR_FRAME.box;
  gui_sink.push();
  gui_sink.identity();
  gui_sink.translate(0, 0, -1);
  gui_fill_rect(c, -W, -H, W, H);
  gui_sink.pop();
  build_stamp_draw();
}

void menu_layout_begin(const char* title, MenuButton* back, GuiPen* pen, GuiScale* scale) {
  menu_frame();
  gui_begin_menu(32, 0, -(1 + BORDER), pen, scale);
  gui_label_box(title, PAIR_CAPTION.text, PAIR_CAPTION.box, MENU_BUTTON_WIDTH, 0);
  gui_move(pen, 0, -2);
  // The button shows as focused only on row 0, so a screen using this layout must put it first in
  // its row table.
  widget_button_draw(back, menu_state.focus_row == 0, *pen, *scale, MENU_BUTTON_WIDTH, 0);
}

void menu_row_draw(const MenuRow* row, int index, GuiPen pen, GuiScale scale, float width, float split) {
  int focused = menu_state.focus_row == index;
  switch (row->kind) {
    case MENU_WIDGET_CHOICE:
      widget_choice_draw(static_cast<MenuChoice*>(row->widget), focused, pen, scale, width, 0, split);
      break;
    case MENU_WIDGET_SLIDER:
      widget_slider_draw(static_cast<MenuSlider*>(row->widget), focused, pen, scale, width, 0, split);
      break;
    case MENU_WIDGET_TEXT:
      widget_text_draw(static_cast<MenuTextField*>(row->widget), focused, pen, scale, width, 0, split);
      break;
    case MENU_WIDGET_BINDING:
      menu_binding_row_draw(static_cast<KeyBinding*>(row->widget), focused, pen, scale, width, 0, split);
      break;
    default:
      widget_button_draw(static_cast<MenuButton*>(row->widget), focused, pen, scale, width, 0);
      break;
  }
}

void menu_row_next(const MenuRow* row, int index, GuiPen* pen, GuiScale scale, float pitch, float width,
                   float split) {
  // The pen is moved through the pointer, so the step lasts and repeated calls stack downwards.
  gui_move(pen, 0, -pitch);
  menu_row_draw(row, index, *pen, scale, width, split);
}

void menu_rows_next(const MenuRow* rows, int first, int last, GuiPen* pen, GuiScale scale, float width, float split) {
  // Each row steps down before it is drawn, so the pen must start on the row above first: from y
  // 0, rows 1 to 3 land at -1.375, -2.75 and -4.125.
  for (int row = first; row <= last; row++) menu_row_next(&rows[row], row, pen, scale, MENU_ROW_PITCH, width, split);
}

void menu_open(int id) {
  menu_state.id = id;
  // Reset before the screen's own open runs, so that open may choose another row. The changed flag
  // is not touched here; quit_open sets it itself.
  menu_state.focus_row = 0;
  MenuScreen* screen = menu_screen_current();
  if (screen && screen->open) screen->open();
}

// A key code of 0 matches nothing, not even an event code of 0.
int menu_is_key(ZentEventCode code, int key) { return menu_key_codes[key] != 0 && code == menu_key_codes[key]; }

void menu_focus_step(ZentEventCode code, int last) {
  int& focus = menu_state.focus_row;
  if (menu_is_key(code, MENU_KEY_DOWN)) focus++;
  if (menu_is_key(code, MENU_KEY_UP)) focus--;
  // The focus stops at the ends instead of wrapping: with last 8, Down on row 8 gives 9 and is cut
  // back to 8.
  if (focus > last) focus = last;
  if (focus < 0) focus = 0;
}

void menu_rows_key(const MenuScreen* screen, ZentEventCode code) {
  if (!screen->rows || screen->row_count <= 0) return;
  menu_focus_step(code, screen->row_count - 1);
  const MenuRow* row = &screen->rows[menu_state.focus_row];
  // The row focused after the step gets the key, so a Down that moves from row 0 to row 1 is also
  // passed to row 1.
  if (row->key) row->key(row, code);
}

void menu_row_link_key(const MenuRow* row, ZentEventCode code) {
  if (widget_activated(static_cast<MenuButton*>(row->widget), code)) menu_open(row->target);
}

void menu_row_button_key(const MenuRow* row, ZentEventCode code) {
  if (widget_activated(static_cast<MenuButton*>(row->widget), code) && row->act) row->act();
}

void menu_row_value_key(const MenuRow* row, ZentEventCode code) {
  switch (row->kind) {
    case MENU_WIDGET_CHOICE:
      widget_choice_key(static_cast<MenuChoice*>(row->widget), code);
      break;
    case MENU_WIDGET_SLIDER:
      widget_slider_key(static_cast<MenuSlider*>(row->widget), code);
      break;
    case MENU_WIDGET_TEXT:
      widget_text_key(static_cast<MenuTextField*>(row->widget), code);
      break;
    default:
      return;
  }
  // Runs after every key the widget was given, whether or not its value changed, so act must bear
  // repeated calls. Other kinds have returned above without it.
  if (row->act) row->act();
}

void menu_row_chooser_key(const MenuRow* row, ZentEventCode code) {
  MenuChoice* choice = static_cast<MenuChoice*>(row->widget);
  if (menu_is_key(code, MENU_KEY_ENTER) || menu_is_key(code, MENU_KEY_KEYPAD_ENTER) ||
      (menu_is_key(code, MENU_KEY_CURSOR_LEFT) && widget_rect_hovered(&choice->rect))) {
    chooser_open(choice, row->chooser_title, row->chooser_pick);
    if (row->act) row->act();
    return;
  }
  menu_row_value_key(row, code);
}

// Indexed by MenuId, so the order is fixed; the nulls hold places 14, 15 and 17, and removing one
// would shift the screens after it.
MenuScreen* menu_screens[MENU_SCREEN_SLOTS] = {
    &main_menu_screen,        &new_race_screen,   &chooser_screen,           &playback_screen,    &series_list_screen,
    &series_standings_screen, &time_trial_screen, &bike_setup_screen,        &suspension_screen,  &stability_screen,
    &controls_screen,         &graphics_screen,   &advanced_graphics_screen, &multiplayer_screen, nullptr,
    nullptr,                  &console_screen,    nullptr,                   &exit_screen,
};
