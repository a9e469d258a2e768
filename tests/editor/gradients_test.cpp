// Gradients: the profile, painting heights, the tools of Gradient Placement
// and Gradient Edit, "Set From Terrain", "Copy Gradient" and "Snap to
// Gradient". Clicks land within the pick radius of 0.64 ft of the
// fixture's view.
#include <array>

#include "editor/editor_fixture.h"

namespace {

constexpr float PI = 3.14159265f;

struct Gradients : EditorFixture {
  // A selected gradient with the line and the points (distance, height, type).
  int make(float x0, float z0, float x1, float z1, std::vector<std::array<float, 3>> points) {
    if (!gradient_new()) return -1;
    Gradient* g = gradient_selected();
    g->x0 = x0;
    g->z0 = z0;
    g->x1 = x1;
    g->z1 = z1;
    g->points.count = g->types.count = 0;
    for (auto& p : points) gradient_point_append(g, p[0], p[1], (int)p[2]);
    return editor_state.selected_gradient;
  }
  std::vector<std::array<float, 3>> profile(int g) {
    std::vector<std::array<float, 3>> out;
    for (int k = 0; k < gradient(g).points.count; k++) out.push_back({point(g, k).distance, point(g, k).height, (float)type(g, k)});
    return out;
  }
  void expect_profile(int g, const std::vector<std::array<float, 3>>& want) {
    auto got = profile(g);
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); k++) {
      EXPECT_NEAR(got[k][0], want[k][0], 1e-4) << k;
      EXPECT_NEAR(got[k][1], want[k][1], 1e-4) << k;
      EXPECT_EQ(got[k][2], want[k][2]) << k;
    }
  }
  int statue(float x, float z, float angle) { return statue_add(x, 1.5f, z, angle, nullptr, nullptr, nullptr); }
  Statue& st(int i) { return ((Statue*)track.statues.items)[i]; }
};

constexpr float L = SEGMENT_LINE, K = SEGMENT_CURVE;

TEST_F(Gradients, ANewGradientLiesFlatAlongXFromTheViewCentre) {
  load_flat();
  editor_state.centre_x = 90;
  editor_state.centre_z = 70;
  ASSERT_TRUE(gradient_new());
  const Gradient& g = gradient(0);
  EXPECT_EQ(editor_state.selected_gradient, 0);
  EXPECT_EQ(g.x0, 90);
  EXPECT_EQ(g.z0, 70);
  EXPECT_EQ(g.x1, 140);
  EXPECT_EQ(g.z1, 70);
  EXPECT_EQ(profile(0), (std::vector<std::array<float, 3>>{{0, 0, L}, {50, 0, L}}));
  EXPECT_GE(g.points.capacity, 16);
  EXPECT_EQ(editor_state.selected_point, -1);
  EXPECT_EQ(t()->modified, 3u);
}

TEST_F(Gradients, TheProfileIsLinesAndHermiteCurvesThroughTheSlopes) {
  load_flat();
  struct {
    std::vector<std::array<float, 3>> points;
    std::vector<float> slopes;
    std::vector<std::pair<float, float>> heights;  // (d, h)
  } cases[] = {
      {{{0, 0, K}, {10, 10, K}, {20, 0, K}}, {1, 0, -1}, {{5, 6.25f}, {-3, 0}, {10, 10}, {15, 6.25f}, {25, 0}}},
      {{{0, 0, L}, {10, 10, K}, {20, 0, K}}, {1, 1, -1}, {{5, 5}, {15, 7.5f}}},  // a Line before: its slope
      {{{0, 0, K}, {10, 10, L}, {20, 0, K}}, {1, -1, -1}, {{15, 5}}},
      {{{0, 4, L}}, {0}, {{-1, 4}, {0, 4}, {7, 4}}},  // one point: slope 0
      {{{0, 0, K}, {10, 5, K}, {10, 9, K}, {20, 0, K}}, {0.5f, 0.25f, -0.45f, -0.9f}, {{10, 9}, {9.999f, 5}}},
  };
  for (auto& c : cases) {
    make(0, 0, 50, 0, c.points);
    for (size_t i = 0; i < c.slopes.size(); i++) EXPECT_NEAR(gradient_profile_slope((int)i), c.slopes[i], 1e-3) << i;
    for (auto [d, h] : c.heights) EXPECT_NEAR(gradient_profile_height(d), h, 1e-2) << d;
  }
  make(0, 0, 50, 0, {{0, 0, K}, {10, 10, K}, {20, 0, K}});
  EXPECT_FLOAT_EQ(gradient_profile_segment(0, 0.5f), 6.25f);
  EXPECT_FLOAT_EQ(gradient_profile_segment(2, 0.5f), 0);
  EXPECT_FLOAT_EQ(gradient_profile_segment(0, 0), 0);
  EXPECT_FLOAT_EQ(gradient_profile_segment(0, 1), 10);
}

TEST_F(Gradients, LinearAndRadialHeightsOfWorldPoints) {
  load_flat();
  EXPECT_EQ(gradient_linear_height(10, 10), 0);  // nothing selected
  make(100, 100, 150, 100, {});
  EXPECT_EQ(gradient_radial_height(10, 10), 0);  // no points
  make(100, 100, 150, 100, {{0, 2, L}, {50, 12, L}});
  struct {
    float x, z, linear, radial;
  } cases[] = {
      {90, 130, 2, 2 + 0.2f * 30},       // before the start; radially 30 ft off the line behind it
      {125, 50, 7, 12},                  // along: 25 ft; radially 55.9 ft, past the last point
      {200, 0, 12, 12},                  // beyond the last point
      {80, 100, 2, 2},                   // behind the start on the line's axis
      {100 + 17.67767f, 100 + 17.67767f, 2 + 0.2f * 17.67767f, 7},
  };
  for (auto& c : cases) {
    EXPECT_NEAR(gradient_linear_height(c.x, c.z), c.linear, 1e-3) << c.x << " " << c.z;
    EXPECT_NEAR(gradient_radial_height(c.x, c.z), c.radial, 1e-3) << c.x << " " << c.z;
  }
  // A line of no length: the distance along it is 0, around it |v|.
  make(100, 100, 100, 100, {{0, 2, L}, {50, 12, L}});
  EXPECT_FLOAT_EQ(gradient_linear_height(130, 140), 2);
  EXPECT_FLOAT_EQ(gradient_radial_height(130, 140), 12);
  EXPECT_FLOAT_EQ(gradient_radial_height(110, 100), 4);
}

TEST_F(Gradients, SetFromTerrainKeepsStraightRunsAsLines) {
  // Flat ground, 100 ft: two points joined by a Line.
  load_flat(10);
  make(20, 60, 120, 60, {{0, 0, K}});
  gradient_set_from_terrain();
  EXPECT_EQ(profile(0), (std::vector<std::array<float, 3>>{{0, 10, L}, {100, 10, K}}));
  EXPECT_EQ(t()->modified, 3u);

  // Level to x = 40, a ramp of 1 in 4 to x = 120, a plateau beyond: the
  // corners stay, the ramp and the level parts are Lines.
  load(ground_make(6, 2, [](int c, int) {
    float x = 2.0f * c;
    return x < 40 ? 0 : x > 120 ? 20 : (x - 40) * 0.25f;
  }));
  make(20, 128, 200, 128, {});
  gradient_set_from_terrain();
  expect_profile(0, {{0, 0, L}, {20, 0, L}, {100, 20, L}, {180, 20, K}});
  EXPECT_EQ(editor_state.selected_point, -1);

  // A curved ground keeps Curve points, fewer than it sampled.
  load(ground_make(6, 2, [](int c, int) { return 10 * std::sin(c * 0.05f); }));
  make(0, 128, 250, 128, {});
  gradient_set_from_terrain();
  int n = gradient(0).points.count;
  EXPECT_GT(n, 3);
  EXPECT_LT(n, 100);
  for (float d = 0; d < 250; d += 3.7f) {
    EXPECT_NEAR(gradient_profile_height(d), terrain_height(t(), d, 128), 0.5f) << d;
  }
  // No line at all: one point, at the start.
  make(30, 30, 30, 30, {});
  gradient_set_from_terrain();
  EXPECT_EQ(gradient(editor_state.selected_gradient).points.count, 1);
}

TEST_F(Gradients, PlacementDragsTheStartOrTheEnd) {
  load_flat();
  editor_state.mode = MODE_GRADIENT_PLACEMENT;
  ASSERT_TRUE(gradient_new());  // (128, 128) to (178, 128), flat
  // The start of a flat gradient moves alone; on release the profile spans the new length.
  aim(128, 128);
  key(KEY_CLICK);
  EXPECT_EQ(editor_state.drag_kind, DRAG_OBJECT);
  aim(142, 80);
  steps(3);
  EXPECT_EQ(gradient(0).x0, 142);
  EXPECT_EQ(gradient(0).z0, 80);
  EXPECT_EQ(gradient(0).x1, 178);
  EXPECT_EQ(gradient(0).z1, 128);
  key(KEY_CLICK, 0);
  EXPECT_EQ(profile(0), (std::vector<std::array<float, 3>>{{0, 0, L}, {60, 0, L}}));

  // The end of a flat gradient follows the cursor.
  aim(178, 128);
  key(KEY_CLICK);
  EXPECT_EQ(editor_state.drag_kind, DRAG_HANDLE);
  aim(166, 112);
  steps(1);
  key(KEY_CLICK, 0);
  EXPECT_EQ(gradient(0).x1, 166);
  EXPECT_EQ(gradient(0).z1, 112);
  EXPECT_FLOAT_EQ(point(0, 1).distance, 40);

  // A shaped profile: the start drags the whole line, the end turns it at
  // the profile's length, and on the start itself the end stays.
  make(100, 100, 150, 100, {{0, 0, L}, {30, 5, L}});
  aim(100, 100);
  key(KEY_CLICK);
  aim(110, 90);
  steps(1);
  key(KEY_CLICK, 0);
  Gradient& g = gradient(1);
  EXPECT_EQ(g.x0, 110);
  EXPECT_EQ(g.z0, 90);
  EXPECT_EQ(g.x1, 160);
  EXPECT_EQ(g.z1, 90);
  aim(160, 90);
  key(KEY_CLICK);
  ASSERT_EQ(editor_state.drag_kind, DRAG_HANDLE);
  aim(110, 140);
  steps(1);
  EXPECT_FLOAT_EQ(g.x1, 110);
  EXPECT_FLOAT_EQ(g.z1, 120);
  aim(110, 90);
  steps(1);
  EXPECT_FLOAT_EQ(g.x1, 110);
  EXPECT_FLOAT_EQ(g.z1, 120);
  key(KEY_CLICK, 0);
  EXPECT_EQ(profile(1), (std::vector<std::array<float, 3>>{{0, 0, L}, {30, 5, L}}));

  // Away from the ends the click picks another gradient (the last one hit).
  EXPECT_EQ(editor_state.selected_gradient, 1);
  aim(142, 80);
  key(KEY_CLICK);
  key(KEY_CLICK, 0);
  EXPECT_EQ(editor_state.selected_gradient, 0);
  EXPECT_EQ(editor_state.drag_kind, DRAG_NONE);
}

TEST_F(Gradients, PickChoosesTheLastGradientHit) {
  load_flat();
  make(100, 100, 150, 100, {});
  make(60, 60, 100.5f, 100, {});
  make(80, 80, 90, 90, {});
  make(100, 100.25f, 40, 40, {});
  make(10, 10, 20, 20, {});
  editor_state.selected_point = 1;
  aim(100, 100);
  gradient_pick();
  EXPECT_EQ(editor_state.selected_gradient, 3);
  EXPECT_EQ(editor_state.selected_point, -1);
  aim(200, 200);
  gradient_pick();
  EXPECT_EQ(editor_state.selected_gradient, 3);
}

TEST_F(Gradients, EditInsertsDragsSnapsAndDeletesPoints) {
  load_flat();
  editor_state.mode = MODE_GRADIENT_EDIT;
  make(128, 128, 178, 128, {{0, 0, L}, {50, 0, K}});
  // Between the points: a new point where the cursor is, with the type of its segment.
  segment_type_choice.selected = SEGMENT_CURVE;
  aim(150, 120);
  key(KEY_CLICK);
  EXPECT_EQ(editor_state.selected_point, 1);
  EXPECT_EQ(editor_state.drag_kind, DRAG_OBJECT);
  EXPECT_EQ(segment_type_choice.selected, SEGMENT_LINE);
  EXPECT_EQ(profile(0), (std::vector<std::array<float, 3>>{{0, 0, L}, {22, 8, L}, {50, 0, K}}));
  aim(160, 110);
  steps(1);
  EXPECT_EQ(point(0, 1).distance, 32);
  EXPECT_EQ(point(0, 1).height, 18);
  granularity_slider.value = 0.5;
  aim(160.25f, 110.25f);
  steps(1);
  EXPECT_EQ(point(0, 1).distance, 32.5f);
  EXPECT_EQ(point(0, 1).height, 18);
  aim(159.75f, 110.75f);
  steps(1);
  EXPECT_EQ(point(0, 1).distance, 32);
  EXPECT_EQ(point(0, 1).height, 17.5f);
  granularity_slider.value = 0;
  // Past its right neighbour the point goes.
  aim(180, 110);
  steps(1);
  EXPECT_EQ(gradient(0).points.count, 2);
  EXPECT_EQ(gradient(0).types.count, 2);
  EXPECT_EQ(editor_state.selected_point, -1);
  EXPECT_EQ(editor_state.drag_kind, DRAG_NONE);
  key(KEY_CLICK, 0);

  // The first and the last point only change their height.
  aim(178, 128);
  key(KEY_CLICK);
  EXPECT_EQ(editor_state.selected_point, 1);
  EXPECT_EQ(segment_type_choice.selected, SEGMENT_CURVE);
  aim(150, 100);
  steps(1);
  key(KEY_CLICK, 0);
  EXPECT_EQ(profile(0), (std::vector<std::array<float, 3>>{{0, 0, L}, {50, 28, K}}));
  // A click beside the graph picks and inserts nothing.
  aim(120, 60);
  key(KEY_CLICK);
  key(KEY_CLICK, 0);
  EXPECT_EQ(gradient(0).points.count, 2);
  EXPECT_EQ(editor_state.drag_kind, DRAG_NONE);
  // "Segment Type" changes the selected point's segment.
  editor_state.selected_point = 0;
  t()->modified = 0;
  gradient_segment_type_set(SEGMENT_CURVE);
  EXPECT_EQ(type(0, 0), K);
  EXPECT_EQ(t()->modified, 3u);
}

TEST_F(Gradients, CopyGoesTenFeetToTheSide) {
  load_flat();
  gradient_copy();
  EXPECT_EQ(status(), "No gradient selected");
  EXPECT_EQ(editor_state.gradients.count, 0);
  make(100, 100, 130, 140, {{0, 1, K}, {20, 6, L}, {50, 2, K}});
  gradient_copy();
  ASSERT_EQ(editor_state.gradients.count, 2);
  EXPECT_EQ(editor_state.selected_gradient, 1);
  const Gradient& c = gradient(1);
  EXPECT_FLOAT_EQ(c.x0, 108);
  EXPECT_FLOAT_EQ(c.z0, 94);
  EXPECT_FLOAT_EQ(c.x1, 138);
  EXPECT_FLOAT_EQ(c.z1, 134);
  EXPECT_EQ(profile(1), profile(0));
  // A line of no length gets no sideways offset.
  make(50, 50, 50, 50, {{0, 3, L}});
  gradient_copy();
  const Gradient& z = gradient(3);
  EXPECT_EQ(z.x0, 50);
  EXPECT_EQ(z.z0, 50);
  EXPECT_EQ(z.x1, 50);
  EXPECT_EQ(profile(3), profile(2));
}

TEST(StatueAngle, ATurnWrapsIntoTheHalfOpenCircleAndKeepsUnturnedAndUprightStatues) {
  struct {
    float current, wanted, turned;
  } cases[] = {
      {0, 1, 1},
      {0, PI, -PI},                   // pi itself is -pi
      {2, -PI, -PI},
      {3.25f, 1, 3.25f},              // unturned: stays
      {-7, PI, -PI - 4 * PI},         // upright: the new angle less 4 pi
      {(float)(-2 * PI), 0.5f, 0.5f - 4 * PI},
  };
  for (auto& c : cases) EXPECT_FLOAT_EQ(statue_angle_turned(c.current, c.wanted), c.turned) << c.current << " " << c.wanted;
}

TEST_F(Gradients, SnapToGradientPutsAStatueOnTheCircleOrTheLine) {
  load_flat();
  make(100, 100, 150, 100, {{0, 0, L}, {30, 0, L}, {50, 0, L}});
  struct {
    float x, z, angle;
    float ex, ez, eangle;
  } cases[] = {
      // 29 ft from the start, 21 ft off the line: onto the circle of 30 ft.
      {120, 121, 0, 100 + 20 * 30 / 29.0f, 100 + 21 * 30 / 29.0f, std::atan2(-21.0f, 20.0f)},
      // Near the line, between the circles: onto the line, facing the start.
      {140, 101, 1, 140, 100, PI / 2},
      {140, 99, 3.25f, 140, 100, 3.25f},          // an unturned statue keeps its angle
      {140, 101, -7, 140, 100, PI / 2 - 4 * PI},  // an upright one stays upright
      {60, 101, 0, 60, 100, -PI / 2},             // behind the start, facing it
  };
  for (auto& c : cases) {
    int i = statue(c.x, c.z, c.angle);
    editor_state.selected_statue = i;
    gradient_snap_statue();
    EXPECT_NEAR(st(i).x, c.ex, 1e-3) << c.x << " " << c.z;
    EXPECT_NEAR(st(i).z, c.ez, 1e-3) << c.x << " " << c.z;
    EXPECT_NEAR(st(i).angle, c.eangle, 1e-4) << c.x << " " << c.z;
    EXPECT_FLOAT_EQ(st(i).y, 10 + 1.5f);
    // The arrow of a statue on the line points toward the start.
    if (c.angle < 3.25f && std::fabs(st(i).z - 100) < 1e-3f) {
      EXPECT_LT(std::fabs((st(i).x - std::sin(st(i).angle)) - 100), std::fabs(st(i).x - 100));
    }
  }
  EXPECT_EQ(t()->modified, 3u);

  // On the start itself nothing moves; neither while the ground is locked.
  int on_start = statue(100, 100, 0.5f);
  editor_state.selected_statue = on_start;
  gradient_snap_statue();
  EXPECT_EQ(st(on_start).x, 100);
  EXPECT_EQ(st(on_start).angle, 0.5f);
  int locked = statue(120, 121, 0);
  editor_state.selected_statue = locked;
  t()->deform_locked = 1;
  gradient_snap_statue();
  EXPECT_EQ(st(locked).x, 120);
  t()->deform_locked = 0;

  // A line of no length has only its circle.
  make(100, 100, 100, 100, {{0, 0, L}, {20, 0, L}});
  int s = statue(100, 112, 0);
  editor_state.selected_statue = s;
  gradient_snap_statue();
  EXPECT_NEAR(st(s).x, 100, 1e-4);
  EXPECT_NEAR(st(s).z, 120, 1e-4);
  EXPECT_TRUE(std::isfinite(st(s).angle));
  // No statue selected: nothing.
  editor_state.selected_statue = 99;
  gradient_snap_statue();
}

TEST_F(Gradients, FlattenWorksOnTheSelectionOnly) {
  load_flat();
  key('f');
  EXPECT_EQ(t()->modified, 0u);
  make(0, 0, 30, 40, {{0, 5, K}, {10, 6, K}, {20, 7, K}});
  editor_state.selected_point = 2;
  key('f');
  EXPECT_EQ(profile(0), (std::vector<std::array<float, 3>>{{0, 0, L}, {50, 0, L}}));
  EXPECT_EQ(editor_state.selected_point, -1);
}

}  // namespace
