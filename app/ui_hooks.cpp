/*
 * Stores the addresses of settings, text, series, menu and HUD routines in the LoopHooks record,
 * so code that holds the record can call them without including these headers. Slots not assigned
 * here keep what they held.
 */
#include "app/ui_hooks.h"

#include "app/loop_hooks.h"
#include "race/series.h"
#include "ui/bike_setup.h"
#include "ui/fonts.h"
#include "ui/gui.h"
#include "ui/hud.h"
#include "ui/menus.h"
#include "ui/overlay.h"
#include "ui/series_menu.h"

// The record must exist already, as hooks is written through without a test.
void ui_hooks_fill(LoopHooks* hooks) {
  hooks->stability_preset_apply = stability_preset_apply;
  hooks->look_choices_fill = look_choices_fill;
  hooks->gui_begin_lines = gui_begin_lines;
  hooks->gui_move = gui_move;
  hooks->text_draw_centred_shadowed = text_draw_centred_shadowed;
  hooks->gui_end = gui_end;
  hooks->series_load_all = series_menu_load;
  hooks->series_record_result = series_record_result;
  hooks->menu_draw = menu_draw;
  hooks->menu_key = menu_key;
  hooks->menu_hover = menu_hover;
  hooks->splash_draw = splash_draw;
  hooks->hud_race_overlay = hud_race_overlay;
  hooks->hud_overlay = hud_overlay;
}
