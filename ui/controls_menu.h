// Customize Controls (MenuId 10): each of the twenty bindings re-learnt from
// the next key press or axis movement. Learning starts here; the physics
// sub-steps finish it (the key bound, Escape cancelling, or the watched axis
// moved furthest past half its travel) and free the watched axes.
#pragma once

#include "ui/gui.h"

struct KeyBinding;

enum { CONTROLS_ROW_COUNT = 21 };

// One binding row: the caption box and the bound key or axis beside it,
// "<<PRESS A KEY>>" while it is being learnt; stores the row's rectangle in
// the binding.
void menu_binding_row_draw(KeyBinding* binding, int focused, GuiPen pen, GuiScale scale, float width, float align,
                           float split);
// What the value box shows.
void binding_value_text(const KeyBinding* binding, char* out, int size);
// Starts learning the binding: a learning already under way is stopped
// first (its watched axes closed), then every axis of the window is opened
// and watched unless it is held off centre.
void controls_learn_start(KeyBinding* binding);
// Stops a learning: the watched axes closed and their array freed.
void controls_learn_stop();
