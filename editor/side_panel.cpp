/*
 * Draws the editor's side panel from top to bottom and acts on the item under the pointer. A draw
 * first clears the rectangles of the items, then lays out the rows of the current mode; the hit
 * test works from that last layout. editor_panel_action takes its item from editor_state.hovered:
 * choices and sliders keep their own values, a few with an effect on the track, while buttons are
 * told apart by address and call their tool. An item's index is its place among the mode buttons
 * followed by LATER_ITEMS, so the row numbers in side_panel_draw must move with that table.
 */
#include "editor/side_panel.h"

#include <cmath>
#include <cstdio>

#include "core/app_state.h"
#include "editor/editor_save.h"
#include "editor/editor_state.h"
#include "editor/gradients.h"
#include "editor/tool_settings.h"
#include "race/track.h"
#include "terrain/terrain.h"
#include "ui/fonts.h"
#include "ui/gui.h"
#include "ui/gui_sink.h"
#include "ui/widget_draw.h"
#include "ui/widget_input.h"

// When set, receives the text of each readout row just before it is drawn.
void (*side_panel_text_sink)(const char* text) = nullptr;

namespace {

enum { KIND_BUTTON, KIND_CHOICE, KIND_SLIDER };

// Rows are 1.5 units apart in a window 64 units high; widgets 20 wide.
const float UNITS = 64, ROW = 1.5f, WIDTH = 20, PANEL_WIDTH = 21;
const RgbaColour READOUT_TEXT = {0.9f, 0.9f, 0.9f, 1}, READOUT_BOX = {0, 0, 0, 0.25f};

MenuButton mode_buttons[EDITOR_MODE_COUNT];
MenuButton save_button = {"Save", RECT_NOT_DRAWN};
MenuButton new_gradient_button = {"New Gradient", RECT_NOT_DRAWN};
MenuButton copy_gradient_button = {"Copy Gradient", RECT_NOT_DRAWN};
MenuButton set_from_terrain_button = {"Set From Terrain", RECT_NOT_DRAWN};
MenuButton flatten_button = {"Flatten", RECT_NOT_DRAWN};
MenuButton set_switch_button = {"Set AI Switch Point", RECT_NOT_DRAWN};
MenuButton clear_switch_button = {"Clear AI Switch Point", RECT_NOT_DRAWN};
MenuButton snap_button = {"Snap to Gradient", RECT_NOT_DRAWN};
MenuButton dummy_button = {"dummy", RECT_NOT_DRAWN};

// The kind decides which type the widget pointer is cast to, so the two must agree in the table.
struct PanelItem {
  int kind;
  void* widget;
};

// Items 16 on; the mode buttons come first.
const PanelItem LATER_ITEMS[(int)PANEL_ITEM_COUNT - (int)EDITOR_MODE_COUNT] = {
    {KIND_CHOICE, &editor_submode_choice},  {KIND_BUTTON, &save_button},
    {KIND_SLIDER, &editor_zoom_slider},     {KIND_SLIDER, &editor_strength_slider},
    {KIND_SLIDER, &editor_focus_slider},    {KIND_SLIDER, &editor_radius_slider},
    {KIND_SLIDER, &billboard_spacing_slider}, {KIND_SLIDER, &billboard_height_slider},
    {KIND_BUTTON, &new_gradient_button},    {KIND_BUTTON, &copy_gradient_button},
    {KIND_CHOICE, &segment_type_choice},    {KIND_SLIDER, &granularity_slider},
    {KIND_BUTTON, &set_from_terrain_button}, {KIND_BUTTON, &flatten_button},
    {KIND_BUTTON, &set_switch_button},      {KIND_BUTTON, &clear_switch_button},
    {KIND_SLIDER, &tile_slider},            {KIND_CHOICE, &show_collidable_choice},
    {KIND_BUTTON, &snap_button},            {KIND_SLIDER, &decal_spacing_slider},
    {KIND_CHOICE, &decal_orientation_choice}, {KIND_CHOICE, &hide_different_choice},
    {KIND_CHOICE, &decal_level_choice},     {KIND_BUTTON, &dummy_button},
};

// Index to widget: with 16 mode buttons, item 18 is LATER_ITEMS[2], the zoom slider.
PanelItem item(int i) {
  if (i < EDITOR_MODE_COUNT) return {KIND_BUTTON, &mode_buttons[i]};
  return LATER_ITEMS[i - EDITOR_MODE_COUNT];
}

// Points at the rectangle inside the widget itself, so that a draw can reset it through this
// pointer and the hit test sees the result.
ScreenRect* item_rect(int i) {
  PanelItem it = item(i);
  switch (it.kind) {
    case KIND_CHOICE: return &((MenuChoice*)it.widget)->rect;
    case KIND_SLIDER: return &((MenuSlider*)it.widget)->rect;
    default: return &((MenuButton*)it.widget)->rect;
  }
}

void captions_set() {
  for (int i = 0; i < EDITOR_MODE_COUNT; i++) mode_buttons[i].caption = EDITOR_MODE_CAPTIONS[i];
}

// The pen in menu units from the window's top-left corner (y up) for the
// widgets' rectangles, and the origin of the drawing with it.
struct PanelPen {
  GuiPen pen;
  GuiScale scale;
};

void next_row(PanelPen* p, float dy = ROW) { gui_move(&p->pen, 0, -dy); }

void widget_row(PanelPen* p, int i) {
  PanelItem it = item(i);
  // The current mode's button stays lit wherever the pointer is.
  int focused = editor_state.hovered == i || (i < EDITOR_MODE_COUNT && editor_state.mode == i);
  // The drawing's origin sits a unit below the rectangle's pen.
  GuiPen rect_pen = {p->pen.x, p->pen.y - 1};
  switch (it.kind) {
    case KIND_CHOICE: widget_choice_draw((MenuChoice*)it.widget, focused, rect_pen, p->scale, WIDTH, 0, 0.5f); break;
    case KIND_SLIDER: widget_slider_draw((MenuSlider*)it.widget, focused, rect_pen, p->scale, WIDTH, 0, 0.5f); break;
    default: widget_button_draw((MenuButton*)it.widget, focused, rect_pen, p->scale, WIDTH, 0.5f); break;
  }
  next_row(p);
}

void readout_row(PanelPen* p, const char* text) {
  if (side_panel_text_sink) side_panel_text_sink(text);
  gui_label_box(text, READOUT_TEXT, READOUT_BOX, WIDTH, 0);
  next_row(p);
}

template <typename... A>
void readout_rowf(PanelPen* p, const char* format, A... args) {
  // A longer text is cut to 159 characters and still terminated.
  char text[160];
  snprintf(text, sizeof text, format, args...);
  readout_row(p, text);
}

const Billboard* template_billboard() {
  int i = editor_state.template_billboard;
  return editor_billboard_editable(i) ? &((const Billboard*)track.billboards.items)[i] : nullptr;
}

bool gate_valid(int g) { return g >= 0 && g < track.timing_gate_count; }

void selected_point_rows(PanelPen* p) {
  const Gradient* g = gradient_selected();
  int k = editor_state.selected_point;
  // The selected point is checked against the current profile, which may have fewer points than
  // the index needs.
  if (!g || k < 0 || k >= g->points.count) return;
  // A Line's slope is the one it arrives with at the next point.
  int at = ((const uint8_t*)g->types.items)[k] == SEGMENT_LINE && k + 1 < g->points.count ? k + 1 : k;
  // With 5 points and point 2 starting a Line, the slope is read at point 3; point 4, the last,
  // has no next one and is read at itself. The height below is the selected point's own in both
  // cases.
  readout_rowf(p, "Slope: %.3f", gradient_profile_slope(at));
  readout_rowf(p, "Height: %.2f", ((const GradientPoint*)g->points.items)[k].height);
}

void tile_preview_row(PanelPen* p, void (*tile_preview)(unsigned)) {
  const Terrain* t = editor_state.terrain;
  double v = tile_slider.value;
  // Clamped before the conversion, so the index stays within 0..255 and a fraction is dropped:
  // 12.7 shows tile 12, the same truncation as when painting.
  int tile = v < 0 ? 0 : v > 255 ? 255 : (int)v;
  if (tile_preview && t) {
    gui_sink.push();
    gui_sink.translate(0.5f, -4.5f, 0);
    gui_sink.scale(4, 4, 1);
    tile_preview(t->tile_textures[tile]);
    gui_sink.pop();
  }
  // The space is taken even when no preview is drawn, so the rows below don't jump.
  next_row(p, 4.5f);
}

void panel_background() {
  gui_fill_rect({0, 0, 0, 0.5f}, 0, 1 - UNITS, PANEL_WIDTH, 1);
  // The fading edge, in four strips.
  for (int k = 0; k < 4; k++) {
    // Each strip is 1/16 unit wide, with opacities 0.4, 0.3, 0.2 and 0.1 going outward from the
    // panel's 0.5.
    float x = PANEL_WIDTH + 0.0625f * k;
    gui_fill_rect({0, 0, 0, 0.5f * (4 - k) / 5}, x, 1 - UNITS, x + 0.0625f, 1);
  }
}

}  // namespace

const ScreenRect* side_panel_item_rect(int i) { return i >= 0 && i < PANEL_ITEM_COUNT ? item_rect(i) : nullptr; }

int editor_panel_item_at_pointer() {
  // One place more than there are items, for the null that ends the list. The order is that of the
  // item indices.
  const ScreenRect* rects[PANEL_ITEM_COUNT + 1];
  for (int i = 0; i < PANEL_ITEM_COUNT; i++) rects[i] = item_rect(i);
  rects[PANEL_ITEM_COUNT] = nullptr;
  return widget_list_hovered(rects);
}

// A lap entry names a gate either as its plain number, which makes it a switch point, or with
// LAP_ENTRY_NO_SEGMENT added, which doesn't. A gate may stand in several entries: gate 3 found
// once as 3 and once as 3 + LAP_ENTRY_NO_SEGMENT reads "Mixed". The loop stops at LAP_ENTRIES_MAX
// even if the two counts add up to more.
const char* switch_point_text(int gate) {
  const LapLayout& lap = track.lap_layout;
  int plain = 0, marked = 0, n = lap.first_count + lap.normal_count;
  for (int k = 0; k < n && k < LAP_ENTRIES_MAX; k++) {
    plain += lap.entries[k] == gate;
    marked += lap.entries[k] == gate + LAP_ENTRY_NO_SEGMENT;
  }
  if (plain && marked) return "Switch Point: Mixed";
  if (plain) return "Switch Point: Yes";
  if (marked) return "Switch Point: No";
  return "Gate not referenced";
}

// Converts the gate's entries from the opposite form and leaves those already right, so a "Mixed"
// gate becomes uniform and a repeat changes no entry. The track is marked modified in either case.
void switch_point_set(int gate, int set) {
  LapLayout& lap = track.lap_layout;
  int from = set ? gate + LAP_ENTRY_NO_SEGMENT : gate, to = set ? gate : gate + LAP_ENTRY_NO_SEGMENT;
  int n = lap.first_count + lap.normal_count;
  for (int k = 0; k < n && k < LAP_ENTRIES_MAX; k++)
    if (lap.entries[k] == from) lap.entries[k] = to;
  editor_mark_modified();
}

void editor_panel_action(ZentEventCode code) {
  EditorState& e = editor_state;
  int i = e.hovered;
  if (i < 0 || i >= PANEL_ITEM_COUNT || i == PANEL_DUMMY) return;
  PanelItem it = item(i);
  if (it.kind == KIND_CHOICE) {
    widget_choice_key((MenuChoice*)it.widget, code);
    // Applied after any key the choice is given, even one that leaves the selection as it was.
    if (i == PANEL_SEGMENT_TYPE) gradient_segment_type_set(segment_type_choice.selected);
    return;
  }
  if (it.kind == KIND_SLIDER) {
    widget_slider_key((MenuSlider*)it.widget, code);
    if (i != PANEL_HEIGHT) return;
    // The template billboard stands at the new height above the ground.
    if (Billboard* b = (Billboard*)template_billboard()) {
      b->y_offset = (float)billboard_height_slider.value;
      // The offset is stored as well as the resulting height: ground at 12.5 and the slider at 8
      // give y 20.5. Without a terrain the offset alone is the height.
      b->y = e.terrain ? terrain_height(e.terrain, b->x, b->z) + b->y_offset : b->y_offset;
      editor_mark_modified();
    }
    return;
  }
  if (!widget_activated((MenuButton*)it.widget, code)) return;
  if (i < EDITOR_MODE_COUNT) {
    editor_mode_set(i);
    return;
  }
  MenuButton* b = (MenuButton*)it.widget;
  if (b == &save_button) editor_save();
  else if (b == &new_gradient_button) gradient_new();
  else if (b == &copy_gradient_button) gradient_copy();
  else if (b == &set_from_terrain_button) gradient_set_from_terrain();
  else if (b == &flatten_button) gradient_flatten();
  else if (b == &snap_button) gradient_snap_statue();
  else if ((b == &set_switch_button || b == &clear_switch_button) && gate_valid(e.selected_gate))
    switch_point_set(e.selected_gate, b == &set_switch_button);
}

void side_panel_draw(void (*tile_preview)(unsigned)) {
  EditorState& e = editor_state;
  captions_set();
  int h = app_state.view_height;
  // Cleared first, because a mode draws just some of the items: a widget left over from the
  // previous mode would otherwise keep its old rectangle and still be found under the pointer.
  for (int i = 0; i < PANEL_ITEM_COUNT; i++) *item_rect(i) = RECT_NOT_DRAWN;
  // The dummy spans the panel's column over the full height of the view, set after the clearing
  // that would wipe it: a view 768 pixels high gives it 240 by 768.
  dummy_button.rect = {0, 0, int(WIDTH * h / UNITS), h};
  gui_begin_lines(UNITS);
  panel_background();
  // Pixels per menu unit, with y negated because menu units count upward and pixels downward: a
  // view 768 high gives 12 and -12.
  PanelPen p = {{0, 0}, {h / UNITS, -h / UNITS}};
  gui_move(&p.pen, 0.5f, 0);
  for (int i = 0; i < EDITOR_MODE_COUNT; i++) widget_row(&p, i);
  for (int i = 16; i <= 21; i++) widget_row(&p, i);
  float feet = editor_brush_radius(), inner = editor_brush_inner_radius();
  readout_rowf(&p, "Actual Radius: %.2f (%.2f)", feet, inner);
  // The strength slider holds an exponent of two: 3 reads 8.000 and -1 reads 0.500.
  readout_rowf(&p, "Actual Strength: %.3f", std::pow(2.0, editor_strength_slider.value));
  switch (e.mode) {
    case MODE_BILLBOARDS: {
      widget_row(&p, 22);
      widget_row(&p, 23);
      const Billboard* b = template_billboard();
      readout_row(&p, b && b->texture_name ? b->texture_name : "[none]");
      break;
    }
    case MODE_GRADIENT_PLACEMENT:
      widget_row(&p, 24);
      widget_row(&p, 25);
      if (const Gradient* g = gradient_selected()) readout_rowf(&p, "Length: %.2f", gradient_length(g));
      break;
    case MODE_GRADIENT_EDIT:
      widget_row(&p, 26);
      widget_row(&p, 27);
      // Adds to the row already taken, so the buttons start 3 units below the granularity slider.
      next_row(&p, 3 - ROW);
      widget_row(&p, 28);
      widget_row(&p, 29);
      selected_point_rows(&p);
      break;
    case MODE_TIMING_GATE:
      if (gate_valid(e.selected_gate)) readout_row(&p, switch_point_text(e.selected_gate));
      widget_row(&p, 30);
      widget_row(&p, 31);
      break;
    case MODE_TILEMAP_EDIT:
      widget_row(&p, PANEL_TILE);
      tile_preview_row(&p, tile_preview);
      break;
    case MODE_STATUES:
      widget_row(&p, 33);
      widget_row(&p, 34);
      break;
    case MODE_DECALS:
      for (int i = 35; i <= 38; i++) widget_row(&p, i);
      break;
    default: break;
  }
  float c[2];
  editor_cursor_world(c);
  float y = e.terrain ? terrain_height(e.terrain, c[0], c[1]) : 0;
  readout_rowf(&p, "%.2f %.2f %.2f", c[0], y, c[1]);
  readout_row(&p, e.status ? e.status : "");
  gui_end();
}
