// The menu widget records, which double as the player's settings: every
// choice, slider and text field is a static record that the menus, the
// settings file and every consumer read directly. A widget's ScreenRect is
// where it was last drawn, in window pixels, for the mouse tests; a point is
// inside only when it lies strictly within all four sides.
#pragma once

// Window pixels; all four -1 when the widget was not drawn.
struct ScreenRect {
  int x0, y0, x1, y1;
};

inline constexpr ScreenRect RECT_NOT_DRAWN = {-1, -1, -1, -1};

// A button, a list item or a caption-only label.
struct MenuButton {
  const char* caption;
  ScreenRect rect;
};

struct MenuChoice {
  const char* caption;
  const char* const* options;
  int option_count;
  int selected;  // the setting's value: an index into options
  ScreenRect rect;
};

struct MenuSlider {
  const char* caption;
  double value;  // the setting
  double step;
  double min;
  double max;
  ScreenRect rect;
  int bar_x0, bar_x1;  // pixel range of the bar as last drawn
};

// A line of text the player edits: at most capacity characters in a buffer
// of capacity + 1 bytes, always NUL-terminated.
struct MenuTextField {
  const char* caption;
  int capacity;
  char* text;
  int cursor;  // 0..length
  int insert;  // 1 insert mode, 0 overwrite mode
  ScreenRect rect;
};

constexpr MenuChoice menu_choice(const char* caption, const char* const* options, int count, int selected) {
  return {caption, options, count, selected, RECT_NOT_DRAWN};
}

constexpr MenuSlider menu_slider(const char* caption, double value, double step, double min, double max) {
  return {caption, value, step, min, max, RECT_NOT_DRAWN, -1, -1};
}

// The choice that last received a key and the letters typed at it so far
// (at most 255): a choice searches its options for what is typed and shows
// the matched letters in red.
enum { TYPEAHEAD_MAX = 255 };

extern const MenuChoice* typeahead_choice;  // null at start
extern char typeahead_text[TYPEAHEAD_MAX + 1];

// The mouse position in window pixels from the top-left corner, stored by
// the frame loop every pass from the "cursor-x" and "cursor-y" axes.
extern int pointer_x;
extern int pointer_y;

// 1 when an option's text equals text exactly (the first such option is
// selected), else 0 and no change.
int widget_choice_select(MenuChoice* choice, const char* text);
// 1 when text reads as a number with "%f": the value becomes that number, as
// a 32-bit float, clamped into min..max; else 0 and no change.
int widget_slider_set_text(MenuSlider* slider, const char* text);
// 1: the first capacity characters of text are copied, the rest of the
// buffer is filled with NULs, and the cursor is kept within the new text.
int widget_text_set(MenuTextField* field, const char* text);
// Sets the rectangle to "not drawn", so that the mouse cannot hit it, and
// returns it.
ScreenRect* widget_rect_reset(ScreenRect* rect);

// The choice the paged chooser edits (set when the chooser opens), and the
// chooser's callback with the picked option: the index becomes that
// choice's selection unchecked, since the chooser offers only valid ones.
extern MenuChoice* chooser_choice;
void chooser_set_selection(int index);
