// How the widgets answer the keys, typing and the mouse that the menus, the
// console line and the editor's panel hand to the focused one. Keys are
// ZentEventCodes: up to 255 a typed character (8 backspace, 9 tab, 127
// delete), above it a key or button; the menu keys are those resolved at
// start-up (menu_key_codes), "cursor-left" being the left mouse button. The
// mouse is tested against the rectangles stored when the widgets were last
// drawn. Nothing here redraws; the next frame shows the change.
#pragma once

#include "platform/events.h"
#include "ui/widgets.h"

// Sent by the frame loop once per frame while the left button is held and
// the pointer moved.
enum : ZentEventCode { WIDGET_DRAG_CODE = 16 };

// Pixels left or right of a slider's bar that a click may land and still
// set the value.
enum { SLIDER_CLICK_MARGIN = 15 };

// 1 when the pointer lies strictly inside the rectangle.
int widget_rect_hovered(const ScreenRect* rect);
// The index of the first rectangle of a null-terminated list that holds the
// pointer; -1 when none does.
int widget_list_hovered(const ScreenRect* const* rects);
// 1 when the code activates the button: "enter", "keypad enter", space, or
// "cursor-left" with the pointer inside it.
int widget_activated(const MenuButton* button, ZentEventCode code);

// Steps the choice ("left", "right", "enter", a click) or searches its
// options for the letters typed at it: a typed letter that matches no option
// is dropped, tab finds the next match, backspace clears the typed text.
void widget_choice_key(MenuChoice* choice, ZentEventCode code);
// Steps the slider by its step ("left", "right"), or sets it from a click or
// a drag on its bar, snapped to the nearest step from the minimum.
void widget_slider_key(MenuSlider* slider, ZentEventCode code);
// Edits the text field: cursor keys, backspace, delete, and typing in
// insert or overwrite mode.
void widget_text_key(MenuTextField* field, ZentEventCode code);

// 1 for a character the C library counts as printable (a letter, a digit,
// punctuation or a blank), taken as an unsigned byte.
int widget_char_printable(ZentEventCode code);
