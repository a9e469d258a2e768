// The editor's input: editor_key takes every event of the editor view,
// editor_step runs once per physics step of 1/128 s (hover, panning with the
// right button, the active tool while the left button is held). This module
// also holds the tools of the Timing Gate and Billboards modes.
//
// Keys (typed characters): Backspace undo; '-' and '=' zoom out and in;
// '[' and ']' weaker and stronger; '1'..'9' the tools Smooth, Snap, the four
// gradient brushes, Gradient Placement, Gradient Edit and Timing Gate; 'f'
// flattens the selected gradient; 'l' fixes the start of the next stroke;
// 's' saves; 'u' pushes an undo level; 'x' or DEL deletes under the cursor.
// The arrow keys move the view by a quarter of its height.
#pragma once

#include "editor/editor.h"

// Timing Gate mode: the click picks a gate's position, its direction tip, or
// the gate whose half disc holds the cursor; the held button drags the
// position or the tip.
void gate_pick();
void gate_drag_step();
// The tip of a gate's direction handle: its position plus the horizontal
// direction scaled to the radius (the position for a gate with none).
void gate_tip(int gate, float out[2]);

// Billboards mode: a click on a track billboard makes it the template, a
// click elsewhere places a copy; the held button paints a row of copies at
// the "Spacing" distance; 'x' deletes the track billboard under the cursor.
// The roost particles' billboards are never picked, copied nor deleted, nor
// are the flaggers'.
void billboard_template_pick();
void billboard_paint_step();
void billboard_delete();
