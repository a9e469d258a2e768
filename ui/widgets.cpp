#include "ui/widgets.h"

#include <cmath>
#include <cstdio>
#include <cstring>

int pointer_x = 0;
int pointer_y = 0;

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
