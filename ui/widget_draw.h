// Drawing the widgets on a menu laid out by gui_begin_menu. Each widget
// draws at the current origin, stores the rectangle it covers in window
// pixels (from the pen, the scale and its width) for the mouse, and leaves
// the matrix as it found it. Split is the share of the width given to the
// caption; align places texts in their boxes (0 left, 0.5 centred, 1 right).
// The arithmetic each one needs is a plain function beside it.
#pragma once

#include "ui/gui.h"
#include "ui/widgets.h"

// The pixels of the menu area pen.x..pen.x + width by pen.y..pen.y + 1,
// every edge truncated towards zero.
ScreenRect widget_screen_rect(GuiPen pen, GuiScale scale, float width);

void widget_label_draw(MenuButton* button, GuiPen pen, GuiScale scale, float width, float align,
                       const RgbaColour& text_colour, const RgbaColour& box_colour);
void widget_button_draw(MenuButton* button, int focused, GuiPen pen, GuiScale scale, float width, float align);
// flags bit 0: the item is the one currently chosen.
void widget_list_item_draw(MenuButton* button, int focused, GuiPen pen, GuiScale scale, float width, float align,
                           int flags);
// A choice without options draws nothing and cannot be hit.
void widget_choice_draw(MenuChoice* choice, int focused, GuiPen pen, GuiScale scale, float width, float align,
                        float split);
void widget_slider_draw(MenuSlider* slider, int focused, GuiPen pen, GuiScale scale, float width, float align,
                        float split);
void widget_text_draw(MenuTextField* field, int focused, GuiPen pen, GuiScale scale, float width, float align,
                      float split);
// The cursor block of a text field at a position: as wide as the character
// there (a space at the end of the text), opaque; nothing past the end.
void widget_text_cursor_draw(const MenuTextField* field, float r, float g, float b, int position);

// What a choice shows: the selected option (at most 1023 characters); while
// the choice is the type-ahead choice, the last place where the typed text
// occurs (letter case ignored) shows the typed letters in red. 0 and an
// empty text when the choice has no option to show.
enum { CHOICE_VALUE_TEXT_SIZE = 1024 + 16 };
int widget_choice_value_text(const MenuChoice* choice, char out[CHOICE_VALUE_TEXT_SIZE]);

// A slider's parts: the value field's width (that of the max, or of 1000
// when the max is smaller, formatted with "%.2f"), the filled share of the
// bar, where the caption's share ends (a) and the value field begins
// (d - BORDER), and the pixel range of the bar.
struct SliderLayout {
  float field_width;
  float fraction;
  float a, d;
  int bar_x0, bar_x1;
};
SliderLayout widget_slider_layout(const MenuSlider* slider, GuiPen pen, GuiScale scale, float width, float split);

// The cursor block's extent x0..x1 in line heights; 0 when the position lies
// beyond the text.
int widget_text_cursor_block(const MenuTextField* field, int position, float* x0, float* x1);
