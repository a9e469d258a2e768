// The Statues, Tilemap Edit and Decals modes and 'p' through the editor's
// own keys and steps.
#include "editor/mode_tools.h"

#include <filesystem>

#include "editor/editor_fixture.h"
#include "editor/editor_random.h"
#include "editor/pov_scene.h"
#include "editor/tilemap_paint.h"
#include "terrain/decal_fixture.h"

namespace {

struct ModeTools : EditorFixture {
  int m() { return 1 << t()->n; }
  uint8_t cell(int tx, int tz) { return t()->tile_map[tz * m() + tx]; }
  // Two plain tiles: 0 and 1.
  void two_tiles() {
    t()->tile_transition[0] = 0;
    t()->tile_transition[1] = 1 << 16 | 1 << 8;
    t()->tile_count = 2;
    tile_slider_fit(t());
    tile_slider.value = 1;
  }
};

TEST_F(ModeTools, TileStrokesRunEvery32ndStepFromThePreviousPoint) {
  load_flat();
  two_tiles();
  editor_mode_set(MODE_TILEMAP_EDIT);
  editor_radius_slider.value = 1;  // a quarter of a foot: one cell centre at a time
  // Cell (tx, tz) has its centre at (4 tx + 2, 4 tz + 2).
  aim(102, 102);
  key(KEY_CLICK, 1);
  steps(1);
  EXPECT_EQ(cell(25, 25), 1);  // the first step paints where the press was
  aim(122, 102);
  steps(31);
  EXPECT_EQ(cell(30, 25), 0);
  EXPECT_EQ(cell(27, 25), 0);
  steps(1);  // the 32nd: the whole segment from the previous point
  for (int tx = 25; tx <= 30; tx++) EXPECT_EQ(cell(tx, 25), 1) << tx;
  EXPECT_EQ(cell(28, 26), 0);
  EXPECT_EQ(t()->modified, 3u);
  key(KEY_CLICK, 0);
  EXPECT_EQ(editor_state.stroke_x, -1);
}

TEST_F(ModeTools, AStrokeAtTheFarCornerPaintsTheLastCell) {
  load_flat();
  two_tiles();
  editor_mode_set(MODE_TILEMAP_EDIT);
  float w = t()->world_size;
  editor_tilemap_stroke(w - 2, w - 2, w - 2, w - 2, 0.5f);
  EXPECT_EQ(cell(m() - 1, m() - 1), 1);
}

TEST_F(ModeTools, ModeKeysActOnlyInTheirModeAndAnswerForIt) {
  struct Case {
    int mode;
    ZentEventCode code;
    int answer;
  } cases[] = {
      {MODE_STATUES, 'x', 1}, {MODE_STATUES, 127, 1}, {MODE_STATUES, 'd', 1}, {MODE_STATUES, 'i', 1},
      {MODE_STATUES, 'X', 0}, {MODE_STATUES, 'm', 0}, {MODE_STATUES, '{', 0}, {MODE_DECALS, 'x', 1},
      {MODE_DECALS, 'X', 1},  {MODE_DECALS, 'm', 1},  {MODE_DECALS, 'M', 1},  {MODE_DECALS, 'd', 1},
      {MODE_DECALS, '{', 1},  {MODE_DECALS, '}', 1},  {MODE_DECALS, 'i', 1},  {MODE_RAISE, 'x', 0},
      {MODE_RAISE, 'd', 0},   {MODE_TILEMAP_EDIT, '}', 0},
  };
  load_flat();
  for (const Case& c : cases) {
    editor_mode_set(c.mode);
    aim(50, 50);
    EXPECT_EQ(key(c.code), c.answer) << c.mode << " " << c.code;
  }
}

TEST_F(ModeTools, DecalKeysWorkOnTheEditorsCurrentDecalAndSelection) {
  load_flat();
  ASSERT_TRUE(decal_storage_create(t()));
  for (int k = 0; k < 3; k++) {
    Decal d = decal_at(100 + 10.0f * k, 100, 0, 4, 1);
    decal_append(t(), &d);
    decal_grid_insert(t(), k);
  }
  editor_mode_set(MODE_DECALS);
  editor_state.current_decal = -1;
  t()->modified = 0;
  key('}');  // no current decal: nothing, and the track is not flagged
  EXPECT_EQ(t()->modified, 0u);
  click(100, 100);  // picks decal 0
  EXPECT_EQ(editor_state.current_decal, 0);
  aim(110, 100);
  key('m');
  aim(120, 100);
  key('m');
  ASSERT_EQ(editor_state.decal_selection.count, 2);
  key('}');
  const Decal* d = (const Decal*)t()->decals.items;
  EXPECT_NEAR(d[2].x, 100 + 20 * 1.0666667f, 1e-3);
  // A drag by the centre moves the current decal and the selection with it.
  aim(100, 100);
  key(KEY_CLICK, 1);
  aim(104, 108);
  steps(2);
  key(KEY_CLICK, 0);
  d = (const Decal*)t()->decals.items;
  EXPECT_NEAR(d[0].x, 104, 0.3f);
  EXPECT_NEAR(d[1].x - d[0].x, 10 * 1.0666667f, 1e-3);
  EXPECT_NEAR(d[1].z, d[0].z, 1e-4);
  aim(d[0].x, d[0].z);
  key('x');
  EXPECT_EQ(t()->decals.count, 2);
  EXPECT_EQ(editor_state.current_decal, 1);  // the highest of its kind
  EXPECT_EQ(editor_state.decal_selection.count, 0);
}

TEST_F(ModeTools, StatuesAreMovedAndCopiedThroughTheMouseAndKeys) {
  load_flat();
  int s = statue_add(60, 0.5f, 60, 0, nullptr, nullptr, nullptr);
  statue_grid_rebuild();
  editor_mode_set(MODE_STATUES);
  aim(60, 60);
  key(KEY_CLICK, 1);
  EXPECT_EQ(editor_state.selected_statue, s);
  aim(70, 64);
  steps(1);
  key(KEY_CLICK, 0);
  const Statue* st = (const Statue*)track.statues.items;
  EXPECT_NEAR(st[s].x, 70, 0.25f);
  EXPECT_FLOAT_EQ(st[s].y, 10.5f);
  aim(90, 90);
  key('d');
  ASSERT_EQ(track.statues.count, 2);
  st = (const Statue*)track.statues.items;
  EXPECT_NEAR(st[1].x, 90, 0.25f);
  EXPECT_EQ(t()->modified, 3u);
}

TEST_F(ModeTools, PovKeyReportsWhatHappened) {
  load_flat();
  key('p');
  EXPECT_EQ(status(), "Pov!");
  EXPECT_NE(home.read("edtest/track.pov").find("#declare ground = height_field"), std::string::npos);
  std::filesystem::create_directories(home.home + "edtest/track.pov.tmp");
  key('p');
  EXPECT_EQ(status(), "Pov failed!");
}

}  // namespace
