// The editor on the sample track, headless: a Raise stroke fed through the
// editor's keys and steps, undone and made again, a gradient, a save, and
// the track loaded again from the saved files.
#include <cmath>
#include <cstring>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_state.h"
#include "editor/gradients.h"
#include "editor/tool_settings.h"
#include "editor/undo.h"
#include "race/track_fixture.h"
#include "race/track_objects.h"
#include "ui/bindings.h"
#include "ui/widgets.h"

namespace {

constexpr ZentEventCode CLICK = 0x2000;

struct EditorAcceptance : TrackFixture {
  ZentEventCode saved_keys[MENU_KEY_COUNT];

  void SetUp() override {
    TrackFixture::SetUp();
    memcpy(saved_keys, menu_key_codes, sizeof saved_keys);
    menu_key_codes[MENU_KEY_CURSOR_LEFT] = CLICK;
    app_state.editor_enabled = 1;
    app_state.view_width = 1024;
    app_state.view_height = 768;
    tool_settings_reset();
  }
  void TearDown() override {
    TrackFixture::TearDown();
    app_state.editor_enabled = 0;
    memcpy(menu_key_codes, saved_keys, sizeof saved_keys);
    tool_settings_reset();
  }
  Terrain* t() { return track.terrain; }
  std::vector<float> heights() { return {t()->heights, t()->heights + (size_t)t()->size * t()->size}; }
  // A Raise press, a few steps and the release at the pixel.
  void stroke(int px, int py) {
    pointer_x = px;
    pointer_y = py;
    EXPECT_EQ(editor_key(CLICK, 1), 1);
    for (int k = 0; k < 40; k++) editor_step();
    EXPECT_EQ(editor_key(CLICK, 0), 1);
  }
};

TEST_F(EditorAcceptance, AMoundAndAGradientSurviveTheSaveAndTheNextLoad) {
  ASSERT_TRUE(load("quarnridge"));
  ASSERT_EQ(editor_state.terrain, t());
  const std::vector<float> loaded = heights();
  const int billboards = track.billboards.count, statues = track.statues.count, gates = track.timing_gate_count;
  const int px = 600, py = 420;
  const float pixel[2] = {(float)px, (float)py};
  float centre[2];
  editor_screen_to_world(centre, pixel);
  const float r = editor_brush_radius(), ri = editor_brush_inner_radius();
  ASSERT_GT(r, 4 * t()->spacing);

  stroke(px, py);
  ASSERT_NE(heights(), loaded);
  editor_key(8, 1);  // Backspace
  EXPECT_STREQ(editor_state.status, "Undo!");
  EXPECT_EQ(heights(), loaded);
  stroke(px, py);

  ASSERT_TRUE(gradient_new());
  Gradient* g = gradient_selected();
  g->points.count = g->types.count = 0;
  gradient_point_append(g, 0, 0, SEGMENT_CURVE);
  gradient_point_append(g, 12.5f, 4.25f, SEGMENT_LINE);
  gradient_point_append(g, 50, 0, SEGMENT_LINE);
  const Gradient made = *g;
  EXPECT_EQ(editor_key('s', 1), 1);
  EXPECT_STREQ(editor_state.status, "Saved!");

  track_free();
  EXPECT_EQ(editor_state.terrain, nullptr);
  ASSERT_TRUE(load("quarnridge"));
  EXPECT_EQ(t()->modified, 0u);
  EXPECT_EQ(track.billboards.count, billboards);
  EXPECT_EQ(track.statues.count, statues);
  EXPECT_EQ(track.timing_gate_count, gates);

  // One mound of Strength 3 (8 ft) with full strength inside the inner
  // radius and the smooth falloff beyond it, within one height step of the
  // saved file; the rest of the ground as it was.
  const float step = (t()->max_height - t()->min_height) / 65535 + 1e-4f;
  int inside = 0, off = 0;
  for (int i = 0; i < t()->size; i++) {
    for (int j = 0; j < t()->size; j++) {
      double d = std::hypot(j * t()->spacing - centre[0], i * t()->spacing - centre[1]);
      double w = 0;
      if (d < ri) {
        w = 1;
      } else if (d < r) {
        double f = (d - ri) / (r - ri);
        w = 1 - 3 * f * f + 2 * f * f * f;
      }
      size_t k = (size_t)i * t()->size + j;
      double want = loaded[k] + 8 * w;
      if (w > 0) inside++;
      if (std::fabs(t()->heights[k] - want) > step && off++ < 5) {
        ADD_FAILURE() << "sample " << j << ", " << i << ": " << t()->heights[k] << " against " << want;
      }
    }
  }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(off, 0);

  ASSERT_EQ(editor_state.gradients.count, 1);
  const Gradient* back = gradient_selected();
  ASSERT_NE(back, nullptr);
  EXPECT_NEAR(back->x0, made.x0, 1e-5);
  EXPECT_NEAR(back->z0, made.z0, 1e-5);
  EXPECT_NEAR(back->x1, made.x1, 1e-5);
  EXPECT_NEAR(back->z1, made.z1, 1e-5);
  ASSERT_EQ(back->points.count, 3);
  EXPECT_EQ(((GradientPoint*)back->points.items)[1].height, 4.25f);
  EXPECT_EQ(((uint8_t*)back->types.items)[0], SEGMENT_CURVE);
}

}  // namespace
