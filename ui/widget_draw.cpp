/*
 * Turns widget records into boxes and text sent to gui_sink, placed relative to the current matrix
 * origin. The widget draw calls also store the pixel rectangle, and for a slider the pixel ends of
 * its bar, which the input code later compares with the pointer; the mouse therefore works on the
 * layout of the last draw. Focus picks the colour pair of the value part. Choices and sliders get
 * their text and geometry from helpers that draw nothing, and a choice also reads the shared
 * type-ahead state to mark the typed letters.
 */
#include "ui/widget_draw.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ui/fonts.h"
#include "ui/gui_sink.h"

namespace {

const ColourPair& value_pair(int focused) { return focused ? PAIR_FOCUSED : PAIR_NORMAL; }

void caption_box(const char* caption, float width, float align) {
  gui_label_box(caption, PAIR_CAPTION.text, PAIR_CAPTION.box, width, align);
}

// The selection can be stored unchecked (chooser_set_selection does so), hence the test of both
// ends before options is indexed. A null entry also counts as nothing to show.
bool choice_showable(const MenuChoice* c) {
  return c->options && c->option_count > 0 && c->selected >= 0 && c->selected < c->option_count &&
         c->options[c->selected];
}

// The last place in text where the typed text occurs, letter case ignored;
// -1 when it does not.
int last_match(const char* text, int length, const char* typed) {
  // Scanning backwards makes "an" in "banana" give 3, not 1. A typed text longer than the text
  // starts at a negative index and falls through to -1. An empty one would match at length, so the
  // caller rules it out.
  int n = int(strlen(typed));
  for (int at = length - n; at >= 0; at--) {
    int k = 0;
    while (k < n && tolower(uint8_t(text[at + k])) == tolower(uint8_t(typed[k]))) k++;
    if (k == n) return at;
  }
  return -1;
}

// Appends up to n bytes of text to out (of the given size), cut to fit.
void append(char* out, int size, int* used, const char* text, int n) {
  // One byte stays reserved for the NUL, so out remains terminated even when the text is cut.
  if (n > size - 1 - *used) n = size - 1 - *used;
  if (n <= 0) return;
  memcpy(out + *used, text, size_t(n));
  *used += n;
  out[*used] = 0;
}

void slider_value_text(double v, char* out, int size) { snprintf(out, size_t(size), "%.2f", v); }

}  // namespace

ScreenRect widget_screen_rect(GuiPen pen, GuiScale scale, float width) {
  // The top edge y0 comes from pen.y + 1, so the strict hover test can succeed only with a
  // negative scale.y: pen.y -3 at scale.y -20 gives y0 = 40 and y1 = 60.
  return {int(pen.x * scale.x), int((pen.y + 1) * scale.y), int((pen.x + width) * scale.x), int(pen.y * scale.y)};
}

void widget_label_draw(MenuButton* button, GuiPen pen, GuiScale scale, float width, float align,
                       const RgbaColour& text_colour, const RgbaColour& box_colour) {
  button->rect = widget_screen_rect(pen, scale, width);
  gui_label_box(button->caption, text_colour, box_colour, width, align);
}

void widget_button_draw(MenuButton* button, int focused, GuiPen pen, GuiScale scale, float width, float align) {
  const ColourPair& pair = value_pair(focused);
  widget_label_draw(button, pen, scale, width, align, pair.text, pair.box);
}

void widget_list_item_draw(MenuButton* button, int focused, GuiPen pen, GuiScale scale, float width, float align,
                           int flags) {
  // Focus wins over the chosen mark: a chosen item that has the focus looks like any other focused
  // one.
  const ColourPair& pair = focused ? PAIR_FOCUSED : (flags & 1) ? PAIR_LIST_CHOSEN : PAIR_LIST;
  widget_label_draw(button, pen, scale, width, align, pair.text, pair.box);
}

int widget_choice_value_text(const MenuChoice* c, char out[CHOICE_VALUE_TEXT_SIZE]) {
  out[0] = 0;
  if (!choice_showable(c)) return 0;
  const char* option = c->options[c->selected];
  int length = 0;
  while (length < 1023 && option[length]) length++;
  int used = 0;
  int at = -1;
  int typed = int(strlen(typeahead_text));
  // The typed text is shared by all choices, so the owner is compared first; otherwise another
  // choice holding the same letters would be marked too.
  if (typeahead_choice == c && typed > 0) at = last_match(option, length, typeahead_text);
  if (at < 0) {
    append(out, CHOICE_VALUE_TEXT_SIZE, &used, option, length);
    return 1;
  }
  // With "Default" and "fa" typed, at is 2 and the pieces are "De", the red escape, "fa", the
  // reset escape and "ult". The escapes add 9 bytes to at most 1023 characters, which fits the
  // buffer with its NUL.
  append(out, CHOICE_VALUE_TEXT_SIZE, &used, option, at);
  append(out, CHOICE_VALUE_TEXT_SIZE, &used, "\033[31m", 5);
  // The letters are copied from the typed text, not the option, so they appear in the case they
  // were typed in.
  append(out, CHOICE_VALUE_TEXT_SIZE, &used, typeahead_text, typed);
  append(out, CHOICE_VALUE_TEXT_SIZE, &used, "\033[0m", 4);
  append(out, CHOICE_VALUE_TEXT_SIZE, &used, option + at + typed, length - at - typed);
  return 1;
}

void widget_choice_draw(MenuChoice* choice, int focused, GuiPen pen, GuiScale scale, float width, float align,
                        float split) {
  char value[CHOICE_VALUE_TEXT_SIZE];
  if (!widget_choice_value_text(choice, value)) {
    // Without this the rectangle of an earlier draw would stay behind and still take clicks.
    widget_rect_reset(&choice->rect);
    return;
  }
  choice->rect = widget_screen_rect(pen, scale, width);
  const ColourPair& pair = value_pair(focused);
  caption_box(choice->caption, width * split - BORDER, align);
  gui_sink.push();
  // The caption stops BORDER before the split and the value starts BORDER after it, which leaves a
  // gap of twice BORDER and ends the value box exactly at width.
  gui_sink.translate(width * split + BORDER, 0, 0);
  gui_label_box(value, pair.text, pair.box, width * (1 - split) - BORDER, align);
  gui_sink.pop();
}

SliderLayout widget_slider_layout(const MenuSlider* s, GuiPen pen, GuiScale scale, float width, float split) {
  SliderLayout l;
  char text[400];
  // Measuring the maximum instead of the current value keeps the field and the bar from shifting
  // while the value changes.
  slider_value_text(s->max < 1000 ? 1000 : s->max, text, sizeof text);
  l.field_width = text_width(text);
  // A slider without a range (or with a value that is no number) shows an
  // empty bar.
  double t = s->max > s->min ? (s->value - s->min) / (s->max - s->min) : 0;
  // The test is written as t >= 0 because it is false for a NaN, which then becomes 0. Value 3 in
  // 1..5 gives 0.5, and a value above max is held at 1.
  l.fraction = t >= 0 ? (t > 1 ? 1 : float(t)) : 0;
  l.a = width * split;
  l.d = l.a - l.field_width;
  l.bar_x0 = int((pen.x + l.a + BORDER) * scale.x);
  l.bar_x1 = int((pen.x + width) * scale.x);
  return l;
}

void widget_slider_draw(MenuSlider* slider, int focused, GuiPen pen, GuiScale scale, float width, float align,
                        float split) {
  slider->rect = widget_screen_rect(pen, scale, width);
  const ColourPair& pair = value_pair(focused);
  SliderLayout l = widget_slider_layout(slider, pen, scale, width, split);
  const float b = BORDER;
  // With width 20, split 0.5 and a field 4 wide, a is 10 and d is 6: the caption ends at 6 - 3b,
  // the value field covers 6 - b to 10 - b, and the bar runs from 10 + b to 20.
  caption_box(slider->caption, l.d - 3 * b, align);
  char text[400];
  slider_value_text(slider->value, text, sizeof text);
  gui_sink.push();
  gui_sink.translate(l.d - b, 0, 0);
  gui_label_box(text, PAIR_CAPTION.text, PAIR_CAPTION.box, l.field_width, 1);
  // The bar's positions count from the widget's left edge, so the shift made for the value field
  // is undone first.
  gui_sink.translate(-(l.d - b), 0, 0);
  slider->bar_x0 = l.bar_x0;
  slider->bar_x1 = l.bar_x1;
  gui_box_fill(pair.box, l.a + b, width - l.a - b);
  gui_fill_rect(pair.text, l.a + b, 0, l.a + b + (width - l.a - b) * l.fraction, 1);
  gui_sink.pop();
}

void widget_text_draw(MenuTextField* field, int focused, GuiPen pen, GuiScale scale, float width, float align,
                      float split) {
  field->rect = widget_screen_rect(pen, scale, width);
  const ColourPair& pair = value_pair(focused);
  caption_box(field->caption, width * split - BORDER, align);
  gui_sink.push();
  gui_sink.translate(width * split + BORDER, 0, 0);
  gui_box_fill(pair.box, 0, width * (1 - split) - BORDER);
  // The cursor block is opaque, so it goes after the field's box and before the text; drawn last,
  // it would hide the character under it.
  if (focused) widget_text_cursor_draw(field, 0.5f, 0.5f, 0.5f, field->cursor);
  text_draw_colour(pair.text.r, pair.text.g, pair.text.b, pair.text.a, field->text);
  gui_sink.pop();
}

int widget_text_cursor_block(const MenuTextField* field, int position, float* x0, float* x1) {
  int length = int(strlen(field->text));
  if (position < 0 || position > length) return 0;
  *x0 = text_width_n(field->text, position);
  // The cast keeps characters above 127 from becoming negative indices where char is signed.
  uint8_t c = position < length ? uint8_t(field->text[position]) : uint8_t(' ');
  *x1 = *x0 + font_main.advances[c];
  return 1;
}

void widget_text_cursor_draw(const MenuTextField* field, float r, float g, float b, int position) {
  float x0, x1;
  if (!widget_text_cursor_block(field, position, &x0, &x1)) return;
  const float colour[4] = {r, g, b, 1};
  const float block[1][4] = {{x0, 0, x1, 1}};
  gui_sink.rects(colour, block, 1, 0);
}
