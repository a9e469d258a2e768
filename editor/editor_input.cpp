/*
 * Turns key and pointer events into edits of the loaded track and the view. An event passes down a
 * fixed chain: the status line, the hover test, the two mouse buttons, the hovered panel item, the
 * arrow keys and last the character table. A left press records in the shared editor state where
 * it began, on a panel item or in the view. The step function reads that record to run the active
 * tool until the release clears it. The gate and billboard tools leave the picked index and the
 * drag kind in the state at the press and act on them in later steps.
 */
#include "editor/editor_input.h"

#include <cmath>
#include <cstdio>

#include "editor/brushes.h"
#include "editor/editor_geometry.h"
#include "editor/side_panel.h"
#include "editor/editor_save.h"
#include "editor/editor_state.h"
#include "editor/gradients.h"
#include "editor/mode_tools.h"
#include "editor/tool_settings.h"
#include "editor/undo.h"
#include "race/track.h"
#include "race/track_objects.h"
#include "terrain/terrain.h"
#include "ui/bindings.h"
#include "ui/widget_input.h"
#include "ui/widgets.h"

namespace {

constexpr ZentEventCode CHARACTER_BACKSPACE = 8;
constexpr ZentEventCode CHARACTER_TAB = 9;
constexpr ZentEventCode CHARACTER_DELETE = 127;

// The tools of the digit keys '1' to '9'.
constexpr int DIGIT_MODES[9] = {MODE_SMOOTH,         MODE_SNAP,          MODE_GRADIENT_LINEAR_PAINT,
                                MODE_GRADIENT_LINEAR_ADD, MODE_GRADIENT_RADIAL_PAINT, MODE_GRADIENT_RADIAL_ADD,
                                MODE_GRADIENT_PLACEMENT,  MODE_GRADIENT_EDIT, MODE_TIMING_GATE};

// A table entry of 0 matches nothing, so an event with code 0 is not taken for such a key.
int key_is(int key, ZentEventCode code) { return menu_key_codes[key] != 0 && menu_key_codes[key] == code; }

// The tools that paint strokes from a stroke point.
int stroke_mode(int mode) {
  // Relies on the order of EditorMode: 0 to 3 are Raise to Smudge and 5 to 10 the gradient tools.
  // Snap, 4, falls between the ranges and has no stroke point.
  return mode <= MODE_SMUDGE || (mode >= MODE_GRADIENT_LINEAR_PAINT && mode <= MODE_GRADIENT_EDIT) ||
         mode == MODE_TILEMAP_EDIT;
}

double distance_2d(double ax, double az, double bx, double bz) { return std::hypot(ax - bx, az - bz); }

void hover_test() {
  EditorState& e = editor_state;
  // The panel is asked again only after the pointer moved. The far-off position set at load makes
  // the first call ask.
  if (pointer_x == e.hover_x && pointer_y == e.hover_y) return;
  e.hover_x = pointer_x;
  e.hover_y = pointer_y;
  e.hovered = editor_panel_item_at_pointer();
}

void status_pressed(ZentEventCode code) {
  EditorState& e = editor_state;
  int c = (int)code;
  if ((c >= 0x20 && c < 0x7f) || c == '\t') {
    snprintf(e.status_buffer, sizeof e.status_buffer, "Pressed 0x%02x ('%c')", c, c);
  } else {
    snprintf(e.status_buffer, sizeof e.status_buffer, "Pressed 0x%02x", c);
  }
  // The status keeps just the pointer, so the text has to live in the state's buffer and not on
  // the stack.
  editor_status_set(e.status_buffer);
}

Billboard* billboards() { return (Billboard*)track.billboards.items; }

// A copy of the template standing at the cursor, which becomes the last one
// placed.
void billboard_copy_at(const float c[2]) {
  EditorState& e = editor_state;
  Billboard model = billboards()[e.template_billboard];  // the list may move as it grows
  editor_mark_modified();
  int before = track.billboards.count;
  int i = billboard_add(c[0], model.y_offset, c[1], model.width_factor, model.height, model.texture_name);
  // An unchanged count means nothing was added, so i must not be used as an index.
  if (track.billboards.count == before) return;
  // The tint is no argument of billboard_add, so it is copied afterwards, through the list pointer
  // read anew.
  for (int k = 0; k < 3; k++) billboards()[i].tint[k] = model.tint[k];
  e.last_billboard = i;
}

// The first index from start on, cycling once through n, for which hit holds.
template <typename Hit>
int cycle_find(int start, int n, Hit hit) {
  // With start 3 and n 5 the order is 3, 4, 0, 1, 2. A start equal to n wraps to 0, and an n of 0
  // gives -1 without a test.
  for (int k = 0; k < n; k++) {
    int i = (start + k) % n;
    if (hit(i)) return i;
  }
  return -1;
}

int template_start() {
  // One past the template, so that repeated clicks on overlapping billboards step from one to the
  // next. The template is first clamped into the list: with 5 billboards a template of 9 counts as
  // 4 and gives 5, which cycle_find wraps to 0.
  int n = track.billboards.count;
  int t = editor_state.template_billboard;
  return (t < 0 ? 0 : t >= n ? n - 1 : t) + 1;
}

// The left press in the view, by tool.
void press_action() {
  EditorState& e = editor_state;
  switch (e.mode) {
    case MODE_SMUDGE: {
      float c[2];
      editor_cursor_world(c);
      // The trailing point starts at the cursor, so the stroke does not begin from where an
      // earlier one ended.
      e.smudge_x = c[0];
      e.smudge_z = c[1];
      editor_undo_push_attempt();
      break;
    }
    case MODE_RAISE:
    case MODE_LOWER:
    case MODE_SMOOTH:
    case MODE_SNAP:
      editor_undo_push_attempt();
      break;
    case MODE_GRADIENT_PLACEMENT: {
      const Gradient* g = gradient_selected();
      if (!g) break;
      float c[2];
      editor_cursor_world(c);
      double r = editor_pick_radius();
      // The start is tested first and wins when both ends are within reach.
      if (distance_2d(g->x0, g->z0, c[0], c[1]) <= r) {
        e.drag_kind = DRAG_OBJECT;
      } else if (distance_2d(g->x1, g->z1, c[0], c[1]) <= r) {
        e.drag_kind = DRAG_HANDLE;
      } else {
        // A click away from both ends may select another gradient but drags nothing; moving that
        // one takes a second press.
        e.drag_kind = DRAG_NONE;
        gradient_pick();
      }
      break;
    }
    case MODE_GRADIENT_EDIT: gradient_point_pick(); break;
    case MODE_TIMING_GATE: gate_pick(); break;
    case MODE_BILLBOARDS: billboard_template_pick(); break;
    case MODE_STATUES: statues_press(); break;
    case MODE_DECALS: decals_press(); break;
    default: break;  // the gradient brushes and tile painting act while held
  }
}

int left_button(int pressed, ZentEventCode code) {
  EditorState& e = editor_state;
  if (pressed) {
    e.step_count = 0;
    if (e.hovered >= 0) {
      // Item 3 is stored as 0x10003. The flag also keeps item 0 apart from PRESS_NONE.
      e.press = e.hovered | PRESS_ON_PANEL;
      editor_panel_action(code);
      return 0;
    }
    e.press = PRESS_IN_VIEW;
    press_action();
    return 1;
  }
  if (e.press == PRESS_IN_VIEW) {
    // Forgetting the stroke point keeps the next stroke from being joined to the end of this one.
    // A point fixed with 'l' is dropped as well.
    if (stroke_mode(e.mode)) e.stroke_x = e.stroke_z = -1;
    // The modes up to Snap close their undo level with the stroke, so one undo takes back one
    // stroke.
    if (e.mode <= MODE_SNAP) editor_undo_push_attempt();
    if (e.mode == MODE_GRADIENT_PLACEMENT) gradient_placement_release();
  }
  e.press = PRESS_NONE;
  return 1;
}

int arrow_key(ZentEventCode code, int pressed) {
  EditorState& e = editor_state;
  // The step follows the zoom: a view 2000 feet high moves by 500 feet a press.
  float q = editor_view_extent() / 4;
  float dx = 0, dz = 0;
  if (key_is(MENU_KEY_LEFT, code)) {
    dx = -q;
  } else if (key_is(MENU_KEY_RIGHT, code)) {
    dx = q;
  } else if (key_is(MENU_KEY_UP, code)) {
    dz = -q;
  } else if (key_is(MENU_KEY_DOWN, code)) {
    dz = q;
  } else {
    return 0;
  }
  if (!pressed) return 0;  // a released arrow goes on to the key table, which takes none
  e.centre_x += dx;
  e.centre_z += dz;
  return 1;
}

// The character keys.
int key_table(ZentEventCode code) {
  EditorState& e = editor_state;
  int mode = e.mode;
  if (code >= '1' && code <= '9') {
    // '4' gives index 3, Gradient Linear Add.
    editor_mode_set(DIGIT_MODES[code - '1']);
    return 1;
  }
  switch (code) {
    case CHARACTER_BACKSPACE: editor_undo(); return 1;
    case '-': {
      // The view's height is the world size / 2^Zoom, so half a unit makes it about 1.41 times as
      // high.
      double z = editor_zoom_slider.value - 0.5;
      editor_zoom_slider.value = z < editor_zoom_slider.min ? editor_zoom_slider.min : z;
      return 1;
    }
    case '=': editor_zoom_slider.value += 0.5; return 1;  // beyond the slider's own end
    case '[': {
      MenuSlider& s = editor_strength_slider;
      s.value = s.value - s.step < s.min ? s.min : s.value - s.step;
      return 1;
    }
    case ']': {
      MenuSlider& s = editor_strength_slider;
      s.value = s.value + s.step > s.max ? s.max : s.value + s.step;
      return 1;
    }
    case 'f': gradient_flatten(); return 1;
    // The key counts as taken in every mode, though only Statues acts on it.
    case 'i':
      if (mode == MODE_STATUES) statues_key(code);
      return 1;
    case 'l':
      if (stroke_mode(mode)) {
        // A toggle: a point already held is dropped, otherwise the cursor's position becomes the
        // point.
        if (e.stroke_x >= 0) {
          e.stroke_x = e.stroke_z = -1;
        } else {
          float c[2];
          editor_cursor_world(c);
          e.stroke_x = c[0];
          e.stroke_z = c[1];
        }
      }
      return 1;
    case 'p': pov_key(); return 1;
    case 's': editor_save(); return 1;
    case 'u': editor_undo_push_attempt(); return 1;
    case 'x':
    case CHARACTER_DELETE:
      // Each object mode deletes its own kind; in the other modes the key is reported as not
      // taken.
      if (mode == MODE_BILLBOARDS) {
        billboard_delete();
        return 1;
      }
      if (mode == MODE_STATUES) return statues_key(code);
      return mode == MODE_DECALS ? decals_key(code) : 0;
    case 'd':
      if (mode == MODE_STATUES) return statues_key(code);
      return mode == MODE_DECALS ? decals_key(code) : 0;
    case 'X':
    case 'm':
    case 'M':
    case '{':
    case '}': return mode == MODE_DECALS ? decals_key(code) : 0;
    default: return 0;
  }
}

}  // namespace

void gate_tip(int i, float out[2]) {
  // The index is not checked here and must lie below timing_gate_count.
  const TimingGate& g = track.timing_gates[i];
  EditorPoint tip = editor_gate_tip(g.x, g.z, g.dx, g.dz, g.radius);
  out[0] = tip.x;
  out[1] = tip.z;
}

void gate_pick() {
  // Three passes in order of priority: all positions, then all tips, then the half discs. A later
  // gate's position therefore wins over an earlier gate's tip. The last pass selects a gate
  // without starting a drag.
  EditorState& e = editor_state;
  float c[2];
  editor_cursor_world(c);
  double r = editor_pick_radius();
  int n = track.timing_gate_count;
  const TimingGate* gates = track.timing_gates;
  for (int i = 0; i < n; i++) {
    if (distance_2d(gates[i].x, gates[i].z, c[0], c[1]) < r) {
      e.selected_gate = i;
      e.drag_kind = DRAG_OBJECT;
      return;
    }
  }
  for (int i = 0; i < n; i++) {
    float tip[2];
    gate_tip(i, tip);
    if (distance_2d(tip[0], tip[1], c[0], c[1]) < r) {
      e.selected_gate = i;
      e.drag_kind = DRAG_HANDLE;
      return;
    }
  }
  e.drag_kind = DRAG_NONE;
  e.selected_gate = -1;
  for (int i = 0; i < n; i++) {
    const TimingGate& g = gates[i];
    // The dot product with the direction is positive in front of the gate. With the gate at (100,
    // 100) and direction (0, 1), the cursor at (110, 130) gives 30 and at (110, 70) gives -30.
    // Only the sign counts, so the direction need not be unit; a gate without one gives 0 and is
    // not found here.
    double side = ((double)c[0] - g.x) * g.dx + ((double)c[1] - g.z) * g.dz;
    if (distance_2d(g.x, g.z, c[0], c[1]) < g.radius && side > 0) {
      e.selected_gate = i;
      return;
    }
  }
}

void gate_drag_step() {
  EditorState& e = editor_state;
  int i = e.selected_gate;
  // A locked terrain keeps its gates in place, and the stored index is checked against the current
  // count before it is used.
  if (e.terrain->deform_locked || i < 0 || i >= track.timing_gate_count || e.drag_kind == DRAG_NONE) return;
  TimingGate& g = track.timing_gates[i];
  float c[2];
  editor_cursor_world(c);
  if (e.drag_kind == DRAG_OBJECT) {
    g.x = c[0];
    g.y = 0;
    g.z = c[1];
  } else {
    double dx = (double)c[0] - g.x, dz = (double)c[1] - g.z;
    double d = std::hypot(dx, dz);
    // On the gate's own position the drag gives no direction: both stay.
    if (d > 0 && std::isfinite(d)) {
      // The direction is stored at full length. A drag of (30, 40) stores that vector with radius
      // 50; editor_gate_tip makes it unit, (0.6, 0.8), and times 50 the tip is back under the
      // cursor.
      g.dx = (float)dx;
      g.dy = 0;
      g.dz = (float)dz;
      g.radius = (float)d;
    }
  }
  editor_mark_modified();
}

void billboard_template_pick() {
  EditorState& e = editor_state;
  float c[2];
  editor_cursor_world(c);
  double r = editor_pick_radius();
  int n = track.billboards.count;
  int found = n > 0 ? cycle_find(template_start(), n, [&](int i) {
    return editor_billboard_editable(i) && distance_2d(billboards()[i].x, billboards()[i].z, c[0], c[1]) < r;
  })
                    : -1;
  if (found >= 0) {
    e.template_billboard = found;
    // With no last billboard, billboard_paint_step does nothing, so holding the button after a
    // pick paints no copies.
    e.last_billboard = -1;
    billboard_height_slider.value = billboards()[found].y_offset;
    return;
  }
  // The copy made here becomes the last billboard, from which the held button paints the row on.
  if (editor_billboard_editable(e.template_billboard)) billboard_copy_at(c);
}

void billboard_paint_step() {
  EditorState& e = editor_state;
  if (!editor_billboard_editable(e.template_billboard) || !editor_billboard_editable(e.last_billboard)) return;
  float c[2];
  editor_cursor_world(c);
  // The reference holds only until billboard_copy_at grows the list, so it is not read after that
  // call.
  const Billboard& last = billboards()[e.last_billboard];
  // Spacing is counted in billboard widths: factor 2, height 10 and a slider at 1.5 give 30 feet.
  double spacing = (double)last.width_factor * last.height * billboard_spacing_slider.value;
  if (distance_2d(last.x, last.z, c[0], c[1]) < spacing) return;
  // Billboards already standing near hold a copy back too, so a stroke that crosses itself or an
  // older row does not pile them up. The particles' entries at the head of the list are skipped.
  for (int i = PARTICLE_BILLBOARDS; i < track.billboards.count; i++) {
    if (distance_2d(billboards()[i].x, billboards()[i].z, c[0], c[1]) < spacing) return;
  }
  billboard_copy_at(c);
}

void billboard_delete() {
  float c[2];
  editor_cursor_world(c);
  double r = editor_pick_radius();
  int n = track.billboards.count;
  if (n == 0) return;
  // Searches in the same order as billboard_template_pick, the template itself coming last.
  int found = cycle_find(template_start(), n, [&](int i) {
    return editor_billboard_editable(i) && distance_2d(billboards()[i].x, billboards()[i].z, c[0], c[1]) < r;
  });
  if (found < 0) return;
  editor_vector_remove(&track.billboards, found);
  track.sort_buffer.count -= 2;  // two sort entries per billboard, refilled every frame
  editor_mark_modified();
}

int editor_key(ZentEventCode code, int pressed) {
  EditorState& e = editor_state;
  if (code == CHARACTER_TAB || !e.terrain) return 0;
  if (pressed && code < 256) status_pressed(code);
  // Must come before the buttons, since left_button reads the hovered item to tell a panel press
  // from one in the view.
  hover_test();
  if (key_is(MENU_KEY_CURSOR_LEFT, code)) return left_button(pressed, code);
  if (key_is(MENU_KEY_CURSOR_RIGHT, code)) {
    e.panning = pressed;
    if (pressed) {
      // The point from which editor_step measures the first move of the pan.
      e.pan_x = (float)pointer_x;
      e.pan_y = (float)pointer_y;
    }
    return 1;
  }
  // Over the panel, releases are swallowed as well, so a key meant for an item does not reach the
  // tools.
  if (e.hovered >= 0) {
    if (pressed) editor_panel_action(code);
    return 1;
  }
  if (arrow_key(code, pressed)) return 1;
  return key_table(code);
}

void editor_step() {
  EditorState& e = editor_state;
  if (!e.terrain) return;
  hover_test();
  if (e.panning) {
    float p = editor_feet_per_pixel();
    // The centre moves against the pointer, so the ground follows it: at 2 feet per pixel, 10
    // pixels to the right lower centre_x by 20. The origin then moves on, so each step adds just
    // the new movement.
    e.centre_x += (e.pan_x - (float)pointer_x) * p;
    e.centre_z += (e.pan_y - (float)pointer_y) * p;
    e.pan_x = (float)pointer_x;
    e.pan_y = (float)pointer_y;
  }
  // The drag reaches the item only while the pointer is on the one first pressed; sliding onto a
  // neighbour does not operate it.
  if ((e.press & PRESS_ON_PANEL) && e.hovered == (e.press & ~PRESS_ON_PANEL)) editor_panel_action(WIDGET_DRAG_CODE);
  if (e.press == PRESS_IN_VIEW) {
    switch (e.mode) {
      case MODE_GRADIENT_PLACEMENT: gradient_placement_step(); break;
      case MODE_GRADIENT_EDIT: gradient_edit_step(); break;
      case MODE_TIMING_GATE: gate_drag_step(); break;
      case MODE_BILLBOARDS: billboard_paint_step(); break;
      case MODE_STATUES: statues_step(); break;
      case MODE_TILEMAP_EDIT: tilemap_step(); break;
      case MODE_DECALS: decals_step(); break;
      default: brushes_step(); break;
    }
  }
  // Counted after the tools have run, so the first step of a press sees 0.
  if (e.press != PRESS_NONE) e.step_count++;
}
