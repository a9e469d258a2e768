/*
 * Drives the editor's side panel without a screen: its drawing goes to callbacks that do nothing,
 * while the read-out texts are collected for comparison. Most tests load a flat ground, set a
 * mode, draw, put the pointer on an item's rectangle and send keys, then check editor state, track
 * data or texts. A draw has to come before the pointer is placed, because the rectangles come from
 * the last draw. The sinks are globals, so the fixture restores them after each test.
 */
#include "editor/side_panel.h"

#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor_fixture.h"
#include "render/projection.h"
#include "ui/gui_sink.h"
#include "ui/widget_input.h"

namespace {

// The panel drawn into a sink that keeps nothing, its read-out texts kept.
struct SidePanel : EditorFixture {
  // Copied when the fixture is constructed, before SetUp replaces the global, so TearDown can put
  // the original back.
  GuiSink saved_sink = gui_sink;
  // The text sink is a lambda without captures and can't reach a fixture object, so the list is
  // static. It outlives a test, which is why draw() clears it first.
  static std::vector<std::string>& texts() {
    static std::vector<std::string> t;
    return t;
  }
  void SetUp() override {
    EditorFixture::SetUp();
    gui_sink = {[] {}, [] {}, [] {}, [](float, float, float) {}, [](float, float, float) {},
                [](const float*, const float (*)[4], int, int) {}, [](unsigned) {}, [](const GuiGlyphBatch*) {}};
    side_panel_text_sink = [](const char* text) { texts().push_back(text); };
    view_half_width = 4.0f / 3, view_half_height = 1;
  }
  void TearDown() override {
    side_panel_text_sink = nullptr;
    gui_sink = saved_sink;
    EditorFixture::TearDown();
  }
  // Returns a copy, so lines kept by a test survive a later draw. Drawing also refreshes the
  // rectangles that over() needs.
  std::vector<std::string> draw() {
    texts().clear();
    side_panel_draw(nullptr);
    return texts();
  }
  // Draws the panel again and compares whole lines, not parts of them.
  bool shown(const std::string& text) {
    for (const std::string& t : draw())
      if (t == text) return true;
    return false;
  }
  // The pointer on the middle of a panel item as last drawn, and the hover
  // test run.
  void over(const ScreenRect& r) {
    pointer_x = (r.x0 + r.x1) / 2;
    pointer_y = (r.y0 + r.y1) / 2;
    steps(1);
  }
};

TEST_F(SidePanel, TheDummyCoversTheEmptyPanelAndAClickThereDoesNothing) {
  load_flat();
  draw();
  pointer_x = 5;
  pointer_y = app_state.view_height - 5;  // below the last row
  steps(1);
  EXPECT_EQ(editor_state.hovered, PANEL_DUMMY);
  std::vector<float> before = heights();
  int mode = editor_state.mode;
  EXPECT_EQ(key(KEY_CLICK, 1), 0);
  // Holding the button for 20 steps gives a brush time to act, so a press that leaked through to
  // the ground would show in the heights.
  steps(20);
  key(KEY_CLICK, 0);
  EXPECT_EQ(heights(), before);
  EXPECT_EQ(editor_state.mode, mode);
  EXPECT_EQ(t()->modified, 0u);
  // Right of the panel nothing is hovered.
  pointer_x = app_state.view_width / 2;
  steps(1);
  EXPECT_EQ(editor_state.hovered, -1);
}

TEST_F(SidePanel, OnlyTheActiveToolsWidgetsCanBeHovered) {
  load_flat();
  editor_mode_set(MODE_DECALS);
  draw();
  EXPECT_NE(decal_spacing_slider.rect.x1, -1);
  editor_mode_set(MODE_RAISE);
  draw();
  // An x1 of -1 marks an item absent from the last draw. The slider placed by the first draw must
  // lose its rectangle here, or it could still be hit.
  EXPECT_EQ(decal_spacing_slider.rect.x1, -1);
  EXPECT_EQ(tile_slider.rect.x1, -1);
  EXPECT_NE(editor_radius_slider.rect.x1, -1);
}

TEST_F(SidePanel, KeysOverThePanelGoToTheHoveredItem) {
  load_flat();
  draw();
  over(editor_zoom_slider.rect);
  ASSERT_EQ(editor_state.hovered, PANEL_ZOOM);
  float centre = editor_state.centre_x;
  key(KEY_RIGHT);
  EXPECT_EQ(editor_zoom_slider.value, 1.125);
  EXPECT_EQ(editor_state.centre_x, centre);  // the view did not move
  // 's' there does not save, Backspace does not undo.
  t()->heights[0] = 99;
  // With a height changed and a snapshot pending, a Backspace that got past the panel would have
  // something to undo.
  editor_state.undo_pending = 1;
  key('s');
  key(8);
  EXPECT_NE(status(), "Saved!");
  EXPECT_NE(status(), "Undo!");
  EXPECT_FALSE(std::filesystem::exists(home.home + "edtest/terrain.png"));
}

TEST_F(SidePanel, ModeButtonsPushAPendingSnapshotOnlyForAnotherMode) {
  load_flat();
  struct Case {
    int button;
    int pending_after;
  } cases[] = {{MODE_RAISE, 1}, {MODE_DECALS, 0}};
  // The order matters: Raise is already the mode after loading, so its button leaves the snapshot
  // pending, and Decals then switches and uses it up. Each case's number serves as both panel item
  // and mode.
  for (const Case& c : cases) {
    editor_state.undo_pending = 1;
    draw();
    over(*side_panel_item_rect(c.button));
    key(KEY_CLICK, 1);
    key(KEY_CLICK, 0);
    EXPECT_EQ(editor_state.mode, c.button);
    EXPECT_EQ(editor_state.undo_pending, c.pending_after) << c.button;
  }
}

TEST_F(SidePanel, ActionsOfTheToolsOwnItems) {
  load_flat();
  // "Copy Gradient" without a selection.
  editor_mode_set(MODE_GRADIENT_PLACEMENT);
  draw();
  over(*side_panel_item_rect(25));
  key(KEY_CLICK, 1);
  key(KEY_CLICK, 0);
  EXPECT_EQ(status(), "No gradient selected");
  // "Segment Type" on the selected point.
  ASSERT_TRUE(gradient_new());
  editor_state.selected_point = 0;
  editor_mode_set(MODE_GRADIENT_EDIT);
  draw();
  // Cleared after the setup, so the 3 below can only come from the key press.
  t()->modified = 0;
  over(segment_type_choice.rect);
  key(KEY_RIGHT);
  EXPECT_EQ(type(0, 0), SEGMENT_CURVE);
  EXPECT_EQ(t()->modified, 3u);
  // "Height" stands the template billboard at the value above the ground.
  int b = billboard(70, 70);
  editor_state.template_billboard = b;
  editor_mode_set(MODE_BILLBOARDS);
  draw();
  over(billboard_height_slider.rect);
  key(KEY_RIGHT);
  EXPECT_EQ(bb(b).y_offset, 0.25f);
  // Ground at 10 plus the offset 0.25.
  EXPECT_EQ(bb(b).y, 10.25f);
  // A flagger's billboard, before the track file's, is not the template's:
  // "Height" leaves it as it stands and the track unchanged.
  int flagger = track.first_file_billboard++;
  // The increment moved the bound past the file's first billboard, so that one now counts as a
  // flagger's.
  float standing = bb(flagger).y_offset;
  editor_state.template_billboard = flagger;
  t()->modified = 0;
  draw();
  over(billboard_height_slider.rect);
  key(KEY_RIGHT);
  EXPECT_EQ(bb(flagger).y_offset, standing);
  EXPECT_EQ(t()->modified, 0u);
}

TEST_F(SidePanel, SwitchPointsOverBothLapLists) {
  load_flat();
  track.timing_gate_count = 3;
  track.lap_layout.first_count = 2;
  track.lap_layout.normal_count = 3;
  // The first two entries are the first lap, the other three the normal lap; adding
  // LAP_ENTRY_NO_SEGMENT means no switch point. Gate 0 is plain in both laps (Yes), gate 1 is
  // marked in the first and plain in the second (Mixed), gate 2 is only marked (No).
  int entries[] = {0, 1 + LAP_ENTRY_NO_SEGMENT, 1, 0, 2 + LAP_ENTRY_NO_SEGMENT};
  for (int k = 0; k < 5; k++) track.lap_layout.entries[k] = entries[k];
  struct Case {
    int gate;
    const char* text;
  } cases[] = {{0, "Switch Point: Yes"}, {1, "Switch Point: Mixed"}, {2, "Switch Point: No"}};
  for (const Case& c : cases) EXPECT_STREQ(switch_point_text(c.gate), c.text);
  // Gate 3 now exists, but no entry names it.
  track.timing_gate_count = 4;
  EXPECT_STREQ(switch_point_text(3), "Gate not referenced");
  editor_mode_set(MODE_TIMING_GATE);
  editor_state.selected_gate = 1;
  EXPECT_TRUE(shown("Switch Point: Mixed"));
  over(*side_panel_item_rect(PANEL_SET_AI_SWITCH));
  key(KEY_CLICK, 1);
  key(KEY_CLICK, 0);
  EXPECT_TRUE(shown("Switch Point: Yes"));
  over(*side_panel_item_rect(PANEL_CLEAR_AI_SWITCH));
  key(KEY_CLICK, 1);
  key(KEY_CLICK, 0);
  EXPECT_TRUE(shown("Switch Point: No"));
  // Entry 2 was gate 1's plain one, so the button changed the layout itself and not just the text.
  EXPECT_EQ(track.lap_layout.entries[2], 1 + LAP_ENTRY_NO_SEGMENT);
}

TEST_F(SidePanel, ReadOutsShowTheirValues) {
  load_flat();
  // Zoom 1 on 256 ft in 512 pixels: 0.25 ft a pixel; Radius 64, Focus 0.5.
  std::vector<std::string> lines = draw();
  ASSERT_GE(lines.size(), 4u);
  // 64 pixels at 0.25 ft are 16 ft, and Focus 0.5 gives the 8 in brackets.
  EXPECT_EQ(lines[0], "Actual Radius: 16.00 (8.00)");
  EXPECT_EQ(lines[1], "Actual Strength: 8.000");
  // The cursor line reads the live ground, not the baseline.
  aim(64, 32);
  // Samples lie 2 ft apart, so the cursor at x 64, z 32 is on column 32, row 16. Writing the
  // height directly leaves the baseline at its old value.
  t()->heights[16 * t()->size + 32] = 14;
  lines = draw();
  EXPECT_EQ(lines[lines.size() - 2], "64.00 14.00 32.00");
  EXPECT_EQ(lines.back(), status());

  editor_mode_set(MODE_BILLBOARDS);
  EXPECT_TRUE(shown("[none]"));
  editor_state.template_billboard = billboard(70, 70, 1, 4, "@edtest/bush.png");
  EXPECT_TRUE(shown("@edtest/bush.png"));

  ASSERT_TRUE(gradient_new());
  editor_mode_set(MODE_GRADIENT_PLACEMENT);
  EXPECT_TRUE(shown("Length: 50.00"));
  editor_mode_set(MODE_GRADIENT_EDIT);
  editor_state.selected_point = -1;
  for (const std::string& line : draw()) {
    // rfind from position 0 returns 0 only when the line starts with the word, so this rejects the
    // prefix whatever value follows.
    EXPECT_NE(line.rfind("Slope", 0), 0u);
    EXPECT_NE(line.rfind("Height", 0), 0u);
  }
  editor_state.selected_point = 1;
  point(0, 1).height = 2.5f;
  EXPECT_TRUE(shown("Height: 2.50"));
  // A rise of 2.5 over the gradient's length of 50.
  EXPECT_TRUE(shown("Slope: 0.050"));
}

}  // namespace
