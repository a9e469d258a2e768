/*
 * Holds the one editor record and the arithmetic between window pixels and world feet that the
 * tools share. The view functions build on one another: the world size and Zoom give the extent,
 * the extent over the window's height gives feet per pixel, and from these come the cursor's world
 * point and the pick and brush radii. Loading a track first releases the previous one, then resets
 * the record, sets up the arrays and the undo ring, reads the editor's own data and clears the
 * change flags last.
 */
#include "editor/editor_state.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/app_state.h"
#include "editor/edinfo.h"
#include "editor/editor.h"
#include "editor/gradients.h"
#include "editor/tool_settings.h"
#include "editor/undo.h"
#include "files/util.h"
#include "platform/vector.h"
#include "race/track.h"
#include "terrain/terrain.h"
#include "ui/widgets.h"

EditorState editor_state;

const char* const EDITOR_MODE_CAPTIONS[EDITOR_MODE_COUNT] = {
    "Raise",           "Lower",       "Smooth",   "Smudge",        "Snap",      "Gradient Linear Paint",
    "Gradient Linear Add", "Gradient Radial Paint", "Gradient Radial Add", "Gradient Placement",
    "Gradient Edit",   "Timing Gate", "Billboards", "Statues",     "Tilemap Edit", "Decals"};

namespace {

// The size of the frame last drawn; a height of 0 (no frame yet) counts as 1
// so that the view never divides by zero.
int view_w() { return app_state.view_width; }
int view_h() { return app_state.view_height > 0 ? app_state.view_height : 1; }

float world_size() { return editor_state.terrain ? editor_state.terrain->world_size : 0.0f; }

void vector_drop(ZentVector* v) {
  // The vector is zeroed after the release, so dropping it twice does no harm; editor_track_load
  // frees before every set-up.
  if (v->items) zent_vector_free(v);
  *v = {nullptr, 0, 0, 0};
}

}  // namespace

// A world of 8192 feet at Zoom 3 gives 1024 feet.
float editor_view_extent() { return world_size() / std::exp2((float)editor_zoom_slider.value); }

float editor_feet_per_pixel() { return editor_view_extent() / (float)view_h(); }

void editor_screen_to_world(float out[2], const float in[2]) {
  float e = editor_view_extent();
  float h = (float)view_h();
  float px = in[0], py = in[1];
  // x is divided by the height as well, which keeps pixels square. In a 1280 x 720 window with an
  // extent of 720 feet, pixel x 1280 lies 640 feet right of the centre.
  out[0] = (px - (float)(view_w() / 2)) / h * e + editor_state.centre_x;
  out[1] = (py - (float)(view_h() / 2)) / h * e + editor_state.centre_z;
}

void editor_cursor_world(float out[2]) {
  const float pointer[2] = {(float)pointer_x, (float)pointer_y};
  editor_screen_to_world(out, pointer);
}

float editor_symbol_scale() {
  float s = editor_view_extent() * 0.01f;
  return s > 1 ? s : 1;
}

float editor_pick_radius() { return editor_symbol_scale() / 2; }

float editor_brush_radius() { return (float)editor_radius_slider.value * editor_feet_per_pixel(); }

float editor_brush_inner_radius() { return editor_brush_radius() * (float)editor_focus_slider.value; }

int editor_billboard_editable(int i) { return i >= track.first_file_billboard && i < track.billboards.count; }

void editor_status_set(const char* text) { editor_state.status = text; }

void editor_mark_modified() {
  // Sets both bits; a successful save clears only bit 1.
  if (editor_state.terrain) editor_state.terrain->modified = 3;
}

void editor_mode_set(int mode) {
  if (mode == editor_state.mode) return;
  // Pushed before the mode changes, so the old tool's edit does not run together with the new
  // one's.
  editor_undo_push_attempt();
  editor_state.mode = mode;
}

int editor_vector_insert(ZentVector* v, int index, const void* element) {
  // The append makes room, so count already includes the new element: inserting at 1 among 4 makes
  // it 5 and shifts 3. The element must not point into the array itself, which may move. A null
  // element inserts zeros.
  if (index < 0 || index > v->count || !zent_vector_append(v, element)) return 0;
  char* items = (char*)v->items;
  size_t size = (size_t)v->element_size;
  memmove(items + (index + 1) * size, items + index * size, (size_t)(v->count - 1 - index) * size);
  if (element) {
    memcpy(items + index * size, element, size);
  } else {
    memset(items + index * size, 0, size);
  }
  return 1;
}

void editor_vector_remove(ZentVector* v, int index) {
  if (index < 0 || index >= v->count) return;
  char* items = (char*)v->items;
  size_t size = (size_t)v->element_size;
  memmove(items + index * size, items + (index + 1) * size, (size_t)(v->count - 1 - index) * size);
  v->count--;
}

void editor_track_load(Terrain* terrain) {
  editor_track_free();
  EditorState& e = editor_state;
  e.terrain = terrain;
  e.press = PRESS_NONE;
  e.panning = 0;
  e.step_count = 0;
  e.mode = MODE_RAISE;
  e.centre_x = e.centre_z = terrain->world_size / 2;
  e.stroke_x = e.stroke_z = -1;
  e.selected_gradient = e.selected_point = e.selected_gate = e.last_billboard = -1;
  e.template_billboard = e.selected_statue = e.current_decal = 0;
  e.drag_kind = DRAG_NONE;
  e.hovered = -1;
  e.hover_x = e.hover_y = -1000000;
  if (!zent_vector_init(&e.gradients, (int)sizeof(Gradient))) fatal_out_of_memory();
  if (!zent_vector_init(&e.decal_selection, (int)sizeof(int))) fatal_out_of_memory();
  undo_ring_setup(terrain);
  // Nothing was edited yet; the flag is set by hand so that the attempt finds something pending.
  e.undo_pending = 1;
  editor_undo_push_attempt();
  tile_slider_fit(terrain);
  edinfo_read();
  // Reading the gradients is no change of the track: the flags are cleared
  // after it.
  editor_status_set("OK");
  terrain->modified = 0;
}

void editor_track_free() {
  EditorState& e = editor_state;
  undo_ring_free();
  // Runs before the list is dropped, because each gradient in it owns two blocks of its own.
  gradients_free();
  vector_drop(&e.gradients);
  vector_drop(&e.decal_selection);
  e.terrain = nullptr;
  e.selected_gradient = e.selected_point = -1;
}
