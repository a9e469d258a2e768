#include "app/ui_hooks.h"

#include "app/loop_hooks.h"
#include "ui/bike_setup.h"
#include "ui/fonts.h"
#include "ui/gui.h"

void ui_hooks_fill(LoopHooks* hooks) {
  hooks->stability_preset_apply = stability_preset_apply;
  hooks->look_choices_fill = look_choices_fill;
  hooks->gui_begin_lines = gui_begin_lines;
  hooks->gui_move = gui_move;
  hooks->text_draw_centred_shadowed = text_draw_centred_shadowed;
  hooks->gui_end = gui_end;
}
