// The track editor's state: one static record, set up whenever a track is
// loaded with "--editor" and released with the track. The editor edits the
// loaded track in place (the ground's heights and tiles, the timing gates,
// billboards, statues and decals) and keeps its own height gradients.
//
// The view is a top view of the ground: the window's height spans
// E = world size / 2^Zoom feet around (centre_x, centre_z); window pixels
// grow right and down, and so do world x and z on the screen. W and H are the
// size of the frame last drawn (app_state.view_width, view_height), so that
// everything here runs without a window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vector.h"

struct Terrain;

// The active tool; each has a button on the side panel.
enum EditorMode {
  MODE_RAISE = 0,
  MODE_LOWER = 1,
  MODE_SMOOTH = 2,
  MODE_SMUDGE = 3,
  MODE_SNAP = 4,
  MODE_GRADIENT_LINEAR_PAINT = 5,
  MODE_GRADIENT_LINEAR_ADD = 6,
  MODE_GRADIENT_RADIAL_PAINT = 7,
  MODE_GRADIENT_RADIAL_ADD = 8,
  MODE_GRADIENT_PLACEMENT = 9,
  MODE_GRADIENT_EDIT = 10,
  MODE_TIMING_GATE = 11,
  MODE_BILLBOARDS = 12,
  MODE_STATUES = 13,
  MODE_TILEMAP_EDIT = 14,
  MODE_DECALS = 15,
  EDITOR_MODE_COUNT = 16
};

extern const char* const EDITOR_MODE_CAPTIONS[EDITOR_MODE_COUNT];

// What a held press drags.
enum { DRAG_NONE = 0, DRAG_OBJECT = 1, DRAG_HANDLE = 2 };

// A press that began on side-panel item k is stored as k | PRESS_ON_PANEL.
enum { PRESS_NONE = 0, PRESS_IN_VIEW = 1, PRESS_ON_PANEL = 0x10000 };

enum { UNDO_RING_SIZE = 8 };

// A box of samples, columns x0 <= x < x1 and rows z0 <= z < z1; all zero
// (empty) for none.
struct UndoBox {
  int x0, z0, x1, z1;
};

// What one edit changed, as it was before the edit: the box of samples and,
// in one block, its heights (row by row, floats), shading colours and, when
// the ground keeps one, normal map (3 bytes a sample each). Samples in
// relight were changed by something else than the editor (a race's ruts)
// without their light being kept: they are lit again after the restore.
struct UndoEntry {
  UndoBox box;
  UndoBox relight;
  float* heights;  // null while nothing is held
  uint8_t* shading;
  uint8_t* normals;
  size_t bytes;  // of the block
};

// The undo ring: levels stored grounds, the newest at next - 1 (mod 8).
// entries[k] takes the ground stored at k back to the one before it, so the
// oldest level's entry holds nothing. pending gathers the edit since the
// last push, the samples' old bytes kept just before the edit first
// changes them; the push makes it the newest level. When it cannot be kept
// (lost) the push drops every level behind it.
struct UndoRing {
  UndoEntry entries[UNDO_RING_SIZE];
  int next;
  int levels;
  UndoEntry pending;
  int pending_lost;
  int32_t ground_changes;  // the ground's lod_changes as the editor last left it
  size_t sample_bytes;     // held per sample: 7, or 10 with a normal map
  size_t bytes;            // held by the blocks now
  size_t peak_bytes;       // the most they held since set-up, a growing block counted twice
};

struct EditorState {
  Terrain* terrain;  // null while no track is set up
  float* baseline;   // the heights at the last push; the brushes measure from it
  int undo_pending;  // the heights changed since the last push
  float centre_x, centre_z;
  int press;  // PRESS_NONE, PRESS_IN_VIEW, or an item | PRESS_ON_PANEL
  int panning;
  int step_count;  // physics steps since the left press
  float pan_x, pan_y;
  float stroke_x, stroke_z;  // previous brush point, or the point fixed with 'l'; -1, -1 none
  int mode;                  // EditorMode
  int selected_gate;
  int drag_kind;
  float smudge_x, smudge_z;  // trails the cursor during a Smudge stroke
  ZentVector gradients;      // Gradient (editor/gradients.h)
  int selected_gradient;
  int selected_point;
  int template_billboard;
  int last_billboard;
  int selected_statue;
  int current_decal;
  ZentVector decal_selection;  // int
  UndoRing undo_ring;
  const char* status;
  char status_buffer[112];
  int hovered;  // side-panel item under the cursor, -1 none
  int hover_x, hover_y;
};

extern EditorState editor_state;

// Window pixel (x, y) to world (x, z); out may be in.
void editor_screen_to_world(float out[2], const float in[2]);
// The world point under the pointer.
void editor_cursor_world(float out[2]);
// E: the world feet that the window's height spans.
float editor_view_extent();
// P: world feet per window pixel.
float editor_feet_per_pixel();
// The reach of every click on an object, and the scale of its symbol: a
// pick radius of max(1, E / 100) / 2 feet keeps symbols the same size on
// the screen.
float editor_symbol_scale();
float editor_pick_radius();
// The brush's outer radius in feet ("Radius" pixels), and its inner one.
float editor_brush_radius();
float editor_brush_inner_radius();

// A billboard of the track's own file, the only ones the Billboards tool
// picks, copies, edits and deletes: the roost particles' and the flaggers'
// billboards at the head of the list are neither drawn there nor saved.
int editor_billboard_editable(int index);

void editor_status_set(const char* text);
// The track changed, also since the last save.
void editor_mark_modified();
// Changes the tool; a different one first pushes a pending undo level.
void editor_mode_set(int mode);

// The editor's growable arrays keep their order: insertion and removal
// shift the rest. 0 when the array cannot grow (it stays as it was).
int editor_vector_insert(ZentVector* vector, int index, const void* element);
void editor_vector_remove(ZentVector* vector, int index);
