// The editor's side panel at the left of the view: a button per tool, the
// tool settings with their read-outs, the actions of the active tool and the
// status line. Its items are numbered as the hover test walks them: the 16
// tool buttons, then "SubMode", "Save", "Zoom", "Strength", "Focus",
// "Radius", the Billboards "Spacing" and "Height", "New Gradient", "Copy
// Gradient", "Segment Type", "Granularity", "Set From Terrain", "Flatten",
// "Set AI Switch Point", "Clear AI Switch Point", "Tile", "Show
// Collidable", "Snap to Gradient", the Decals "Spacing", "Orientation",
// "Hide different", "Level", and last the "dummy" item, never drawn, whose
// rectangle covers the whole panel so that no click there reaches the view.
//
// The panel is laid out in units of 1/64 of the window height. Drawing
// stores the rectangles of the items it draws and resets the others, so
// that a tool's settings can be hovered and clicked only while they show.
// The drawing goes through the 2D layer's sink: tests record it headless.
#pragma once

#include "platform/events.h"

enum {
  PANEL_SAVE = 17,
  PANEL_ZOOM = 18,
  PANEL_HEIGHT = 23,
  PANEL_SEGMENT_TYPE = 26,
  PANEL_SET_AI_SWITCH = 30,
  PANEL_CLEAR_AI_SWITCH = 31,
  PANEL_TILE = 32,
  PANEL_DUMMY = 39,
  PANEL_ITEM_COUNT = 40,
};

// The item under the pointer, -1 for none.
int editor_panel_item_at_pointer();
// The hovered item acts on the code: a key, a click, or 16 for a drag.
void editor_panel_action(ZentEventCode code);

// The panel over the frame; tile_preview draws a tile's texture in the unit
// square (null: none).
void side_panel_draw(void (*tile_preview)(unsigned texture));

// The rectangle of an item as last drawn (RECT_NOT_DRAWN while hidden).
struct ScreenRect;
const ScreenRect* side_panel_item_rect(int item);
// When set, receives every read-out line of the panel as it is drawn
// (tests).
extern void (*side_panel_text_sink)(const char* text);

// The AI switch-point state of a gate over both lap lists: "Switch Point:
// Mixed", "Switch Point: Yes", "Switch Point: No" or "Gate not referenced".
const char* switch_point_text(int gate);
// Every entry of the gate in both lists made a racing-line segment boundary
// (set 1) or not (set 0).
void switch_point_set(int gate, int set);
