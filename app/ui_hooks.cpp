#include "app/ui_hooks.h"

#include "app/loop_hooks.h"
#include "race/series.h"
#include "ui/bike_setup.h"
#include "ui/console.h"
#include "ui/fonts.h"
#include "ui/gui.h"
#include "ui/menu_state.h"
#include "ui/series_menu.h"

namespace {

// Stand-in until the menu screens land: the console and the points-series
// screens are the screens drawn and keyed.
void menu_draw_standin() {
  switch (menu_state.id) {
    case MENU_CONSOLE: return console_draw();
    case MENU_SERIES: return series_list_draw();
    case MENU_STANDINGS: return series_standings_draw();
    default: return;
  }
}

void menu_key_standin(ZentEventCode code) {
  if (menu_state.changed) return;
  switch (menu_state.id) {
    case MENU_CONSOLE: return console_input(code);
    case MENU_SERIES: return series_list_key(code);
    case MENU_STANDINGS: return series_standings_key(code);
    default: return;
  }
}

}  // namespace

void ui_hooks_fill(LoopHooks* hooks) {
  hooks->stability_preset_apply = stability_preset_apply;
  hooks->look_choices_fill = look_choices_fill;
  hooks->gui_begin_lines = gui_begin_lines;
  hooks->gui_move = gui_move;
  hooks->text_draw_centred_shadowed = text_draw_centred_shadowed;
  hooks->gui_end = gui_end;
  hooks->series_load_all = series_menu_load;
  hooks->series_record_result = series_record_result;
  hooks->menu_draw = menu_draw_standin;
  hooks->menu_key = menu_key_standin;
}
