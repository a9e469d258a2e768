/*
 * Draws the key binding screen and starts or stops the learning of a binding. Key events go from
 * the screen through menu_rows_key to the row's handler, which begins learning; the shared
 * control_learning then holds the binding and the opened axes. Drawing reads the same state to
 * show which row is waiting for input, and stores each row's rectangle for the hover test.
 */
#include "ui/controls_menu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/detail.h"
#include "core/main_loop.h"
#include "files/util.h"
#include "platform/devices.h"
#include "platform/log.h"
#include "ui/bindings.h"
#include "ui/gui_sink.h"
#include "ui/menu_screens.h"
#include "ui/menu_state.h"
#include "ui/widget_draw.h"
#include "ui/widget_input.h"

namespace {

// An axis read beyond this is not centred: it cannot be learnt now.
constexpr int AXIS_OFF_CENTRE = 0x4000;

MenuButton controls_back = {"Back to Main Menu", RECT_NOT_DRAWN};

// Enter works on the row that receives the event, while the cursor's left button also needs the
// cursor over the rectangle stored by the last draw.
void binding_row_key(const MenuRow* row, ZentEventCode code) {
  KeyBinding* binding = static_cast<KeyBinding*>(row->widget);
  if (menu_is_key(code, MENU_KEY_ENTER) || menu_is_key(code, MENU_KEY_KEYPAD_ENTER) ||
      (menu_is_key(code, MENU_KEY_CURSOR_LEFT) && widget_rect_hovered(&binding->rect)))
    controls_learn_start(binding);
}

constexpr MenuRow binding_row(int i) {
  return {MENU_WIDGET_BINDING, &key_bindings[i], binding_row_key, 0, nullptr, nullptr, nullptr};
}

// Row 0 is the back link and row i + 1 holds binding i, which makes 21 rows for twenty bindings.
const MenuRow ROWS[CONTROLS_ROW_COUNT] = {
    menu_link_row(&controls_back, MENU_MAIN),
    binding_row(0),  binding_row(1),  binding_row(2),  binding_row(3),  binding_row(4),
    binding_row(5),  binding_row(6),  binding_row(7),  binding_row(8),  binding_row(9),
    binding_row(10), binding_row(11), binding_row(12), binding_row(13), binding_row(14),
    binding_row(15), binding_row(16), binding_row(17), binding_row(18), binding_row(19),
};

void controls_draw() {
  GuiPen pen;
  GuiScale scale;
  menu_layout_begin("Customize Controls", &controls_back, &pen, &scale);
  // Starts at 1 because menu_layout_begin is given the back button itself. The first binding uses
  // its own spacing of 1.875 instead of the usual pitch.
  for (int row = 1; row < CONTROLS_ROW_COUNT; row++)
    menu_row_next(&ROWS[row], row, &pen, scale, row == 1 ? 1.875f : MENU_ROW_PITCH, MENU_FULL_WIDTH, 0.25f);
  gui_end();
}

void controls_key(ZentEventCode code) { menu_rows_key(&controls_screen, code); }

}  // namespace

MenuScreen controls_screen = {controls_draw, controls_key, ROWS, CONTROLS_ROW_COUNT, {}, 0};

// The first case that applies wins: a binding being learnt hides its old value, and a key name
// goes before an axis.
void binding_value_text(const KeyBinding* binding, char* out, int size) {
  if (control_learning.binding == binding)
    snprintf(out, size_t(size), "<<PRESS A KEY>>");
  else if (binding->key_name)
    snprintf(out, size_t(size), "%.1023s", binding->key_name);
  else if (binding->axis_description)
    snprintf(out, size_t(size), "%.1000s %s", binding->axis_description,
             binding->range_max >= 0 ? "(Positive)" : "(Negative)");
  else
    snprintf(out, size_t(size), "None");
}

void menu_binding_row_draw(KeyBinding* binding, int focused, GuiPen pen, GuiScale scale, float width, float align,
                           float split) {
  binding->rect = widget_screen_rect(pen, scale, width);
  // Caption and value each give up one BORDER at the split. At width 8 and split 0.25 the caption
  // ends at 2 - BORDER and the value runs from 2 + BORDER to 8.
  gui_label_box(binding->caption, PAIR_CAPTION.text, PAIR_CAPTION.box, width * split - BORDER, align);
  char value[1040];
  binding_value_text(binding, value, sizeof value);
  const ColourPair& pair = focused ? PAIR_FOCUSED : PAIR_NORMAL;
  gui_sink.push();
  gui_sink.translate(width * split + BORDER, 0, 0);
  gui_label_box(value, pair.text, pair.box, width * (1 - split) - BORDER, align);
  gui_sink.pop();
}

// May be called when nothing is being learnt. axis_names supplies the length of axes, so it must
// still be the list the array was made from; null entries are axes that were not opened or were
// ignored.
void controls_learn_stop() {
  ControlLearning& l = control_learning;
  if (l.axes) {
    for (int i = 0; l.axis_names && l.axis_names[i]; i++)
      if (l.axes[i]) zent_axis_close(l.axes[i]);
    free(l.axes);
  }
  l.axes = nullptr;
  l.binding = nullptr;
}

void controls_learn_start(KeyBinding* binding) {
  ControlLearning& l = control_learning;
  if (l.binding || l.axes) controls_learn_stop();
  l.binding = binding;
  l.axis_names = main_loop.window ? zent_axis_names(main_loop.window) : nullptr;
  int debug = detail_params.debug_level >= 1;
  if (debug) zent_log("Watching pots\n");
  int n = 0;
  while (l.axis_names && l.axis_names[n]) n++;
  // Without a window or axes the binding still counts as being learnt, just with no axis to watch.
  if (n == 0) return;
  l.axes = static_cast<ZentAxis**>(alloc_or_die(sizeof(ZentAxis*) * size_t(n)));
  for (int i = 0; i < n; i++) {
    const char* name = l.axis_names[i];
    ZentAxis* axis = zent_axis_open(main_loop.window, name);
    // Ignored axes keep a null entry, so that index i means the same axis in both arrays.
    l.axes[i] = nullptr;
    // An axis resting far from its centre would look like a deliberate movement. A reading of
    // 20000 is past 16384 and is ignored; one of -3000 is watched.
    if (axis && abs(zent_axis_read(axis)) > AXIS_OFF_CENTRE) {
      if (debug) zent_log("\t%s Ignored (not centered)\n", name);
      zent_axis_close(axis);
      continue;
    }
    l.axes[i] = axis;
    if (debug) zent_log("\t%s %s\n", name, axis ? "Ok" : "Failed");
  }
}
