// The menu screens: one at a time, the MenuId of menu_state (ui/menu_state.h),
// drawn over whatever the frame shows and fed every key press while it is
// up. Each screen is a MenuScreen: its drawing, its key handler and its rows
// in focus order. The rows are the widget records of the settings, so the
// same table serves the keys, the drawing and the mouse: every draw call
// stores the row's rectangle, and the hover rule focuses the row under a
// pointer that moved.
//
// Per frame: menu_hover (by the frame loop, once, when the pointer moved),
// the key presses of the sub-steps (menu_key, which ignores every key once
// the screen changed in the frame), then menu_draw after the HUD.
#pragma once

#include "platform/events.h"
#include "ui/gui.h"
#include "ui/widgets.h"

// The kinds of widget a row is drawn as.
enum MenuWidgetKind { MENU_WIDGET_BUTTON, MENU_WIDGET_CHOICE, MENU_WIDGET_SLIDER, MENU_WIDGET_TEXT, MENU_WIDGET_BINDING };

// One row of a screen. key does what the row does with a key press; the
// row_*_key functions below are the common ones.
struct MenuRow {
  int kind;      // MenuWidgetKind
  void* widget;  // MenuButton, MenuChoice, MenuSlider, MenuTextField or KeyBinding
  void (*key)(const MenuRow* row, ZentEventCode code);
  int target;    // menu_row_link_key: the MenuId the button opens
  void (*act)(); // menu_row_button_key: the action; the value rows: what follows the widget's key
  const char* chooser_title;          // menu_row_chooser_key
  void (*chooser_pick)(int index);    // menu_row_chooser_key
};

enum { MENU_ROWS_MAX = 48, MENU_SCREEN_SLOTS = 19 };

struct MenuScreen {
  void (*draw)();
  void (*key)(ZentEventCode code);
  const MenuRow* rows;  // in focus order, or null
  int row_count;
  // The rows' rectangles in focus order, null-terminated; made from the rows
  // on first use (a screen without rows may set its own list here).
  const ScreenRect* rects[MENU_ROWS_MAX + 1];
  int rects_made;
  void (*open)() = nullptr;  // called by menu_open as the screen opens, or null
};

// The screens by MenuId; a null entry draws nothing and takes no keys. The
// console and the points-series screens keep their records beside their
// drawing (ui/console.cpp, ui/series_menu.cpp).
extern MenuScreen* menu_screens[MENU_SCREEN_SLOTS];

// The screen of the current MenuId, or null.
MenuScreen* menu_screen_current();
// The rectangle list of a screen, in focus order, null-terminated.
const ScreenRect* const* menu_screen_rects(MenuScreen* screen);

// Draws the current screen; nothing with no menu up.
void menu_draw();
// One key press (a key code, a typed character, or WIDGET_DRAG_CODE for a
// drag) for the current screen; ignored while the menu-changed flag is set.
void menu_key(ZentEventCode code);
// The hover rule: when the pointer is not where the last check saw it, the
// row under it (if any) takes the focus. The frame loop calls it once per
// frame while a menu is up, the left button is not held and no binding is
// being learnt.
void menu_hover();
// Forgets where the pointer was seen (tests).
void menu_hover_reset();

// The backdrop over the whole view and the build stamp in the bottom-right
// corner, one line being 1/32 of the window height.
void menu_frame();
// The common layout of a screen: menu_frame, the 32-line menu area, the
// title box and, two lines down, the back button (row 0) at the pen.
void menu_layout_begin(const char* title, MenuButton* back, GuiPen* pen, GuiScale* scale);

// Draws a row's widget at the origin, focused when it is the focus row.
void menu_row_draw(const MenuRow* row, int index, GuiPen pen, GuiScale scale, float width, float split);
// Moves down by pitch and draws the row there.
void menu_row_next(const MenuRow* row, int index, GuiPen* pen, GuiScale scale, float pitch, float width, float split);
// Draws rows first..last of a table one under another, MENU_ROW_PITCH apart.
void menu_rows_next(const MenuRow* rows, int first, int last, GuiPen* pen, GuiScale scale, float width, float split);

// Opens a screen: the MenuId and focus row 0, then the screen's own open.
void menu_open(int id);
// 1 when the code is the resolved menu key (a MenuKeyId).
int menu_is_key(ZentEventCode code, int key);
// Down +1, Up -1; the focus then clamped to 0..last.
void menu_focus_step(ZentEventCode code, int last);
// The usual handler: the focus moved and clamped to the rows, then the key
// handed to the focused row.
void menu_rows_key(const MenuScreen* screen, ZentEventCode code);

// Common row behaviours.
void menu_row_link_key(const MenuRow* row, ZentEventCode code);     // activated: open row->target
void menu_row_button_key(const MenuRow* row, ZentEventCode code);   // activated: row->act
void menu_row_value_key(const MenuRow* row, ZentEventCode code);    // the widget's key, then row->act
// Enter, keypad Enter, or a left click strictly inside the row open the
// paged chooser on the choice; other keys go to the choice. row->act
// follows either.
void menu_row_chooser_key(const MenuRow* row, ZentEventCode code);

// Rows of those behaviours: a button that opens a screen, a button with an
// action, a value widget (choice, slider or text) with what follows its key.
constexpr MenuRow menu_link_row(MenuButton* button, int target) {
  return {MENU_WIDGET_BUTTON, button, menu_row_link_key, target, nullptr, nullptr, nullptr};
}
constexpr MenuRow menu_button_row(MenuButton* button, void (*act)()) {
  return {MENU_WIDGET_BUTTON, button, menu_row_button_key, 0, act, nullptr, nullptr};
}
constexpr MenuRow menu_value_row(int kind, void* widget, void (*act)() = nullptr) {
  return {kind, widget, menu_row_value_key, 0, act, nullptr, nullptr};
}

// Layout values of the screens, in menu lines.
inline constexpr float MENU_ROW_PITCH = 1 + 3 * BORDER;   // 1.375
inline constexpr float MENU_LIST_PITCH = 1 + 2 * BORDER;  // 1.25
inline constexpr float MENU_FULL_WIDTH = 41.99667f;
inline constexpr float MENU_BUTTON_WIDTH = 15;
