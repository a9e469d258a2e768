// The menu widget records, which double as the player's settings: every
// choice and slider is a static record that the menus, the settings file
// and every consumer read directly. A widget's ScreenRect is where it was
// last drawn, in window pixels, for the mouse tests.
#pragma once

// Window pixels; all four -1 when the widget was not drawn.
struct ScreenRect {
  int x0, y0, x1, y1;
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
