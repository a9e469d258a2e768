#include "ui/widgets.h"

#include <cmath>
#include <cstdio>
#include <cstring>

int pointer_x = 0;
int pointer_y = 0;
const MenuChoice* typeahead_choice = nullptr;
char typeahead_text[TYPEAHEAD_MAX + 1] = {};
MenuChoice* chooser_choice = nullptr;

int widget_choice_select(MenuChoice* choice, const char* text) {
  for (int i = 0; i < choice->option_count; i++) {
    if (strcmp(choice->options[i], text) == 0) {
      choice->selected = i;
      return 1;
    }
  }
  return 0;
}

int widget_slider_set_text(MenuSlider* slider, const char* text) {
  float number;
  if (sscanf(text, "%f", &number) != 1) return 0;
  // A "nan" read from a file would pass both clamps and poison the setting.
  if (std::isnan(number)) return 0;
  double value = number;
  if (value < slider->min) value = slider->min;
  if (value > slider->max) value = slider->max;
  slider->value = value;
  return 1;
}

int widget_text_set(MenuTextField* field, const char* text) {
  int n = 0;
  while (n < field->capacity && text[n]) n++;
  memcpy(field->text, text, size_t(n));
  memset(field->text + n, 0, size_t(field->capacity - n) + 1);
  // The cursor would otherwise stay past the end, and typing there would
  // land behind the NUL.
  if (field->cursor > n) field->cursor = n;
  if (field->cursor < 0) field->cursor = 0;
  return 1;
}

ScreenRect* widget_rect_reset(ScreenRect* rect) {
  *rect = RECT_NOT_DRAWN;
  return rect;
}

void chooser_set_selection(int index) {
  if (chooser_choice) chooser_choice->selected = index;
}
