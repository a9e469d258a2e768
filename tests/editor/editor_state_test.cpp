// The editor's view transform, its radii, and what the set-up leaves.
#include "editor/editor_fixture.h"

namespace {

using EditorState_ = EditorFixture;

struct ViewCase {
  int width, height;
  int n;
  float spacing;  // world size = 2^(n+1) x spacing
  double zoom;
  float px, py;
  float x, z;  // expected, with the view on the ground's centre
};

TEST_F(EditorState_, ViewTransformMapsWindowPixelsOntoTheGround) {
  // World 1000 ft: n 6 with spacing 7.8125.
  const ViewCase cases[] = {
      {800, 600, 6, 7.8125f, 1, 400, 300, 500, 500},     // the centre pixel is the view centre
      {800, 600, 6, 7.8125f, 1, 400, 0, 500, 250},       // the top edge: 500 ft shown, 250 above
      {800, 600, 6, 7.8125f, 1, 0, 600, 500 - 333.3333f, 750},
      {800, 600, 6, 7.8125f, 0, 400, 0, 500, 0},          // Zoom 0: the ground fills the height
      {800, 600, 6, 7.8125f, 0, 400, 600, 500, 1000},
      {801, 601, 6, 7.8125f, 1, 400, 300, 500, 500},     // odd sizes: integer halves
      {1024, 512, 6, 2, 2, 1024, 256, 128 + 64, 128},     // 64 ft shown
  };
  for (const ViewCase& c : cases) {
    app_state.view_width = c.width;
    app_state.view_height = c.height;
    load_flat(0, c.n, c.spacing);
    editor_zoom_slider.value = c.zoom;
    const float in[2] = {c.px, c.py};
    float out[2];
    editor_screen_to_world(out, in);
    EXPECT_NEAR(out[0], c.x, 1e-3) << c.width << " " << c.zoom << " " << c.px;
    EXPECT_NEAR(out[1], c.z, 1e-3) << c.width << " " << c.zoom << " " << c.py;
    float same[2] = {c.px, c.py};
    editor_screen_to_world(same, same);
    EXPECT_EQ(same[0], out[0]);
    EXPECT_EQ(same[1], out[1]);
  }
}

TEST_F(EditorState_, PickRadiusHasAFloorAndBrushRadiusFollowsTheZoom) {
  app_state.view_width = 800;
  app_state.view_height = 600;
  load_flat(0, 6, 7.8125f);  // 1000 ft
  struct {
    double zoom;
    float pick;
  } picks[] = {{-3, 40}, {0, 5}, {1, 2.5f}, {3, 0.625f}, {4, 0.5f}, {8, 0.5f}, {20, 0.5f}};
  for (auto& p : picks) {
    editor_zoom_slider.value = p.zoom;
    EXPECT_FLOAT_EQ(editor_pick_radius(), p.pick) << p.zoom;
    EXPECT_FLOAT_EQ(editor_symbol_scale(), 2 * p.pick) << p.zoom;
  }
  editor_zoom_slider.value = 1;
  editor_radius_slider.value = 64;
  editor_focus_slider.value = 0.25;
  EXPECT_NEAR(editor_brush_radius(), 64 * 500.0f / 600, 1e-4);
  EXPECT_NEAR(editor_brush_inner_radius(), 16 * 500.0f / 600, 1e-4);
  editor_zoom_slider.value = 3;
  EXPECT_NEAR(editor_brush_radius(), 64 * 125.0f / 600, 1e-4);
}

TEST_F(EditorState_, SetUpStartsAtTheCentreWithOneSnapshotAndNoChange) {
  load_flat(5);
  const EditorState& e = editor_state;
  EXPECT_EQ(e.terrain, t());
  EXPECT_EQ(e.mode, MODE_RAISE);
  EXPECT_EQ(e.press, PRESS_NONE);
  EXPECT_FLOAT_EQ(e.centre_x, 128);
  EXPECT_FLOAT_EQ(e.centre_z, 128);
  EXPECT_EQ(e.stroke_x, -1);
  EXPECT_EQ(e.stroke_z, -1);
  EXPECT_EQ(e.selected_gradient, -1);
  EXPECT_EQ(e.selected_point, -1);
  EXPECT_EQ(e.selected_gate, -1);
  EXPECT_EQ(e.last_billboard, -1);
  EXPECT_EQ(e.template_billboard, 0);
  EXPECT_EQ(e.selected_statue, 0);
  EXPECT_EQ(e.current_decal, 0);
  EXPECT_EQ(e.gradients.count, 0);
  EXPECT_GE(e.gradients.capacity, 16);
  EXPECT_GE(e.decal_selection.capacity, 16);
  EXPECT_EQ(e.undo_ring.levels, 1);
  EXPECT_EQ(e.undo_pending, 0);
  EXPECT_EQ(status(), "OK");
  EXPECT_EQ(t()->modified, 0u);
  for (int k = 0; k < t()->size * t()->size; k++) ASSERT_EQ(e.baseline[k], 5);

  editor_track_free();
  EXPECT_EQ(e.terrain, nullptr);
  EXPECT_EQ(e.baseline, nullptr);
  EXPECT_EQ(e.gradients.items, nullptr);
  EXPECT_EQ(e.decal_selection.items, nullptr);
  EXPECT_EQ(e.undo_ring.bytes, 0u);
}

TEST_F(EditorState_, TileMaximumCountsTheLeadingPlainTiles) {
  struct {
    std::vector<int> codes;  // transition codes of tiles 0, 1, ...
    double value_before;
    double max, value;
  } cases[] = {
      {{0x000000, 0x010100, 0x020200, 0x000101}, 1, 2, 1},
      {{0x000000, 0x000100 | 0x01, 0x020200}, 3, 0, 0},  // tile 1 a transition: only tile 0
      {{0x000000, 0x010100}, 200, 1, 1},                  // a value from a larger track is clamped
      {{0x010100}, 0, 0, 0},                              // tile 0 is no plain tile of its own
      {{}, 0, 0, 0},
  };
  for (auto& c : cases) {
    load_flat();
    t()->tile_count = (int)c.codes.size();
    for (size_t k = 0; k < c.codes.size(); k++) t()->tile_transition[k] = c.codes[k];
    tile_slider.value = c.value_before;
    tile_slider_fit(t());
    EXPECT_EQ(tile_slider.max, c.max);
    EXPECT_EQ(tile_slider.value, c.value);
  }
}

}  // namespace
