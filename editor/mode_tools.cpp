// The Statues, Tilemap Edit and Decals modes and the scene export as the
// editor's keys and steps reach them: each builds its tool's record from the
// editor's state, the cursor and the side panel's settings.
#include "editor/mode_tools.h"

#include "editor/decal_tools.h"
#include "editor/editor_state.h"
#include "editor/pov_scene.h"
#include "editor/statue_tools.h"
#include "editor/tilemap_paint.h"
#include "editor/tool_settings.h"

namespace {

// The record points into the editor's state, so the statue tools can change the selection, drag
// and status in place, while the cursor and symbol scale are values taken at the call. Each press,
// key and step builds a fresh one; a kept record would act at an old cursor.
StatueTool statue_tool() {
  EditorState& e = editor_state;
  float c[2];
  editor_cursor_world(c);
  return {&e.selected_statue, &e.drag_kind, &e.status, c[0], c[1], editor_symbol_scale()};
}

}  // namespace

// Filled by position: the order below must follow the fields of DecalTool, as two swapped choices
// would still compile.
DecalTool editor_decal_tool() {
  EditorState& e = editor_state;
  float c[2];
  editor_cursor_world(c);
  return {e.terrain,
          &e.current_decal,
          &e.decal_selection,
          &e.drag_kind,
          c[0],
          c[1],
          editor_symbol_scale(),
          (float)decal_spacing_slider.value,
          decal_orientation_choice.selected,
          hide_different_choice.selected,
          decal_level_choice.selected};
}

void statues_press() {
  StatueTool tool = statue_tool();
  statue_pick(&tool);
}

int statues_key(ZentEventCode code) {
  StatueTool tool = statue_tool();
  switch (code) {
    case 'x':
    case 127: statue_delete(&tool); return 1;
    case 'd': statue_duplicate(&tool); return 1;
    case 'i': statues_interpolate(&tool); return 1;
    default: return 0;
  }
}

void statues_step() {
  StatueTool tool = statue_tool();
  statue_drag_step(&tool);
}

void editor_tilemap_stroke(float x0, float z0, float x1, float z1, float r) {
  if (!editor_state.terrain) return;
  tilemap_stroke(editor_state.terrain, (int)tile_slider.value, x0, z0, x1, z1, r);
}

void tilemap_step() {
  EditorState& e = editor_state;
  // One step in 32 paints. The skipped steps leave the stroke's last point alone, so the next
  // stroke bridges the movement since the last painted one.
  if (e.step_count % 32 != 0) return;
  float c[2];
  editor_cursor_world(c);
  // A negative stroke_x means there is no earlier point, and the stroke starts at the cursor with
  // length 0. With stroke_x -1 and the cursor at (120, 80) it runs from (120, 80) to itself, and
  // the next one starts there.
  float x0 = e.stroke_x >= 0 ? e.stroke_x : c[0], z0 = e.stroke_x >= 0 ? e.stroke_z : c[1];
  e.stroke_x = c[0];
  e.stroke_z = c[1];
  editor_tilemap_stroke(x0, z0, c[0], c[1], editor_brush_radius());
}

void decals_press() {
  DecalTool tool = editor_decal_tool();
  decal_pick(&tool);
}

int decals_key(ZentEventCode code) {
  DecalTool tool = editor_decal_tool();
  switch (code) {
    case 'x':
    case 127: decals_delete(&tool, 0); return 1;
    case 'X': decals_delete(&tool, editor_brush_radius()); return 1;
    case 'm': decals_select(&tool, 1, 0); return 1;
    case 'M': decals_select(&tool, 0, editor_brush_radius()); return 1;
    case 'd': decal_place(&tool, 1); return 1;
    // 15/16 here and 16/15 below are reciprocals, so '{' then '}' restores a size up to rounding:
    // 32, 30, 32.
    case '{': decals_scale_selection(&tool, 0.9375f); return 1;
    case '}': decals_scale_selection(&tool, 1.0666667f); return 1;
    default: return 0;
  }
}

void decals_step() {
  DecalTool tool = editor_decal_tool();
  decal_drag_step(&tool);
}

int pov_key() {
  int ok = pov_export();
  editor_status_set(ok ? "Pov!" : "Pov failed!");
  return ok;
}
