/*
 * Applies one event code at a time to a widget record, changing its selection, value or text in
 * place. Mouse codes count only if the pointer is inside the rectangle stored by the last draw.
 * Choices share one type-ahead buffer, which belongs to the choice that last took a key and is
 * emptied when another takes over. Sliders and text fields bring their value or cursor back into
 * range before storing it.
 */
#include "ui/widget_input.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "ui/bindings.h"

namespace {

// A resolved menu key; a key the platform did not know (code 0) never matches.
bool is_key(ZentEventCode code, int key) { return menu_key_codes[key] && code == menu_key_codes[key]; }

// An empty part matches at the first position, so a search with nothing typed accepts the first
// non-null option it meets.
bool contains_folded(const char* text, const char* part) {
  for (const char* t = text;; t++) {
    int k = 0;
    while (part[k] && t[k] && tolower(uint8_t(t[k])) == tolower(uint8_t(part[k]))) k++;
    if (!part[k]) return true;
    if (!*t) return false;
  }
}

// Selects the first option from s on (wrapping) that holds the typed text;
// false, with the selection as it was, when none does.
bool choice_search(MenuChoice* c, int s) {
  // The start s must already lie in 0..n-1, as it is used as an index before any wrapping; both
  // callers see to that.
  int n = c->option_count;
  for (int i = 0; i < n; i++) {
    if (c->options[s] && contains_folded(c->options[s], typeahead_text)) {
      c->selected = s;
      return true;
    }
    s = s + 1 >= n ? 0 : s + 1;
  }
  return false;
}

}  // namespace

int widget_char_printable(ZentEventCode code) { return code <= 255 && isprint(int(code)); }

int widget_rect_hovered(const ScreenRect* r) {
  // The strict comparisons also make an undrawn rectangle unhittable, since no x is both above and
  // below -1.
  return pointer_x > r->x0 && pointer_x < r->x1 && pointer_y > r->y0 && pointer_y < r->y1;
}

int widget_list_hovered(const ScreenRect* const* rects) {
  for (int i = 0; rects && rects[i]; i++)
    if (widget_rect_hovered(rects[i])) return i;
  return -1;
}

int widget_activated(const MenuButton* button, ZentEventCode code) {
  if (is_key(code, MENU_KEY_ENTER) || is_key(code, MENU_KEY_KEYPAD_ENTER) || code == ' ') return 1;
  return is_key(code, MENU_KEY_CURSOR_LEFT) && widget_rect_hovered(&button->rect);
}

void widget_choice_key(MenuChoice* c, ZentEventCode code) {
  // A choice without options takes no keys.
  int n = c->option_count;
  if (n <= 0 || !c->options) return;
  if (typeahead_choice != c) {
    typeahead_choice = c;
    typeahead_text[0] = 0;
  }
  int s = c->selected;
  if (code == 8) {
    typeahead_text[0] = 0;
    return;
  }
  if (code == 9) {
    // Starting one past the selection lets tab move on from a current match. With "Red", "Green",
    // "Grey" and "gr" typed, tab goes from Green to Grey, then past Red back to Green.
    s = s + 1 >= n || s < 0 ? 0 : s + 1;
    c->selected = s;
    choice_search(c, s);
    return;
  }
  if (code == ' ' || widget_char_printable(code)) {
    size_t length = strlen(typeahead_text);
    if (length >= TYPEAHEAD_MAX) return;
    typeahead_text[length] = char(code);
    typeahead_text[length + 1] = 0;
    // The search begins at the current option, so it stays selected while it still matches: in
    // that list "gre" holds Green and "grey" moves to Grey. On failure the NUL goes back over the
    // new letter.
    if (!choice_search(c, s < 0 || s >= n ? 0 : s)) typeahead_text[length] = 0;
    return;
  }
  if (is_key(code, MENU_KEY_ENTER) || is_key(code, MENU_KEY_KEYPAD_ENTER) || is_key(code, MENU_KEY_RIGHT) ||
      (is_key(code, MENU_KEY_CURSOR_LEFT) && widget_rect_hovered(&c->rect))) {
    typeahead_text[0] = 0;
    s++;
  } else if (is_key(code, MENU_KEY_LEFT)) {
    typeahead_text[0] = 0;
    s--;
  } else {
    return;
  }
  // Besides wrapping at the ends, this brings a selection that was out of range back to a valid
  // index.
  if (s < 0) s = n - 1;
  if (s >= n) s = 0;
  c->selected = s;
}

void widget_slider_key(MenuSlider* slider, ZentEventCode code) {
  double v;
  if (is_key(code, MENU_KEY_LEFT)) {
    v = slider->value - slider->step;
  } else if (is_key(code, MENU_KEY_RIGHT)) {
    v = slider->value + slider->step;
  } else if ((is_key(code, MENU_KEY_CURSOR_LEFT) || code == WIDGET_DRAG_CODE) && widget_rect_hovered(&slider->rect)) {
    int b0 = slider->bar_x0, b1 = slider->bar_x1;
    // A pointer slightly left of the bar gives a value below min, which the clamp below turns into
    // min. On the bar, pixels 100..300 for 0..10 with step 0.5 put pointer 151 at 5.1 steps,
    // rounded to 5, so 2.5.
    if (pointer_x > b1 + SLIDER_CLICK_MARGIN || pointer_x < b0 - SLIDER_CLICK_MARGIN) return;
    // A bar without width or a slider without a step has nothing to snap to.
    double d = slider->step;
    if (b1 == b0 || !(d != 0) || !std::isfinite(d)) return;
    v = slider->min +
        d * std::floor(double(pointer_x - b0) / double(b1 - b0) * (slider->max - slider->min) / d + 0.5);
  } else {
    return;
  }
  float value = float(v);
  float lo = float(slider->min), hi = float(slider->max);
  if (value < lo) value = lo;
  if (value > hi) value = hi;
  // A NaN passes both comparisons above, so it is dropped here and the old value stays.
  if (std::isnan(value)) return;
  slider->value = value;
}

void widget_text_key(MenuTextField* field, ZentEventCode code) {
  char* t = field->text;
  int c = field->capacity;
  int length = int(strlen(t));
  int k = field->cursor;
  // A cursor beyond the text would make the moves below use a negative length or write behind the
  // NUL.
  if (k > length) k = length;
  if (k < 0) k = 0;
  if (is_key(code, MENU_KEY_LEFT)) {
    if (k > 0) k--;
  } else if (is_key(code, MENU_KEY_RIGHT)) {
    if (k < length) k++;
  } else if (code == 8) {
    if (k > 0) {
      k--;
      // The count takes the NUL along: "abc" with the cursor at 2 moves "c" and the NUL, leaving
      // "ac".
      memmove(t + k, t + k + 1, size_t(length - k));
    }
  } else if (code == 127) {
    if (k < length) memmove(t + k, t + k + 1, size_t(length - k));
  } else if (widget_char_printable(code) && k < c) {
    if (field->insert) {
      // In a full field the last character falls off: capacity 5, "abcde" and X typed at 1 give
      // "aXbcd". The NUL at t[c] is written separately because the move stops at c - 1.
      memmove(t + k + 1, t + k, size_t(c - 1 - k));
      t[c] = 0;
    } else if (k == length) {
      // The new character is about to replace the NUL, so the next byte must end the text; k < c
      // keeps it inside the buffer.
      t[k + 1] = 0;
    }
    t[k] = char(code);
    k++;
  }
  field->cursor = k;
}
