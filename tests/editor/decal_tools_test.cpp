#include "editor/decal_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "editor/editor_random.h"
#include "platform/vector.h"
#include "terrain/decal_fixture.h"

namespace {

const float PI = 3.14159265358979f;

// Two kinds of decal: kind A the fixture's one-pixel image, kind B another.
const uint8_t OTHER_PIXEL[4] = {1, 2, 3, 4};

Decal kind_b(Decal d) {
  d.pixels = OTHER_PIXEL;
  return d;
}

// A flat 1024 ft ground with decal storage and a tool at scale 1 (pick
// radius 0.5 ft), "Spacing" 1, no current decal.
struct DecalTools : ::testing::Test {
  TerrainPtr ground = ground_make(8, 2.0f, [](int, int) { return 0.0f; });
  int current = -1;
  int drag = -5;
  ZentVector selection = {};
  DecalTool tool = {};

  void SetUp() override {
    ASSERT_TRUE(decal_storage_create(ground.get()));
    ASSERT_TRUE(zent_vector_init(&selection, sizeof(int)));
    tool = {ground.get(), &current, &selection, &drag, 0, 0, 1, 1, DECAL_ORIENT_FLOW, 0, DECAL_LEVEL_OVER_CURRENT};
    editor_random_seed(7);
  }
  void TearDown() override {
    decal_capacity_limit_for_test(-1);
    zent_vector_free(&selection);
    decal_storage_free(ground.get());
  }

  int add(const Decal& d) {
    EXPECT_TRUE(decal_append(ground.get(), &d));
    decal_grid_insert(ground.get(), ground->decals.count - 1);
    return ground->decals.count - 1;
  }
  Decal& decal(int i) { return ((Decal*)ground->decals.items)[i]; }
  int count() { return ground->decals.count; }
  std::vector<int> selected() { return std::vector<int>((int*)selection.items, (int*)selection.items + selection.count); }
  void select(std::vector<int> list) {
    selection.count = 0;
    for (int i : list) zent_vector_append(&selection, &i);
  }
  void cursor(float x, float z) {
    tool.cursor_x = x;
    tool.cursor_z = z;
  }
  void expect_grid_whole() { EXPECT_EQ(grid_of(ground.get()), rebuilt_grid(ground.get())); }
};

TEST_F(DecalTools, AClickOnEmptyGroundPlacesACopyOfTheCurrentDecal) {
  add(decal_at(500, 500, 0, 4, 1));
  cursor(600, 600);
  decal_pick(&tool);  // no current decal: nothing to copy
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(drag, 0);

  current = 0;
  decal_pick(&tool);
  ASSERT_EQ(count(), 2);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(drag, 0);
  EXPECT_EQ(decal(0).x, 500);  // the old one stays where it was
  EXPECT_EQ(decal(1).x, 600);
  EXPECT_EQ(decal(1).z, 600);
  // "Flow": the copy points from the old decal toward the cursor.
  EXPECT_NEAR(-decal(1).sin_angle, std::sqrt(0.5f), 1e-6);
  EXPECT_NEAR(-decal(1).cos_angle, std::sqrt(0.5f), 1e-6);
  EXPECT_EQ(ground->modified, 3u);
  expect_grid_whole();
}

TEST_F(DecalTools, PickTakesTheBodyThenTheHandleOfEligibleDecals) {
  add(decal_at(100, 100, 0, 4, 1));          // handle at (100, 96)
  add(decal_at(100, 96.2f, 0, 4, 1));        // its body near the first one's handle
  add(kind_b(decal_at(300, 300, 0, 4, 1)));  // handle at (300, 296)
  struct Case {
    int hide;
    int current_before;
    std::vector<int> selection_before;
    float x, z;
    int current_after, drag;
    std::vector<int> selection_after;
    int count_after;
  } cases[] = {
      {0, -1, {}, 100.1f, 100, 0, 1, {}, 3},       // body
      {0, -1, {}, 100, 96.1f, 1, 1, {}, 3},        // a body beats another decal's handle
      {0, -1, {}, 300, 296.2f, 2, 2, {}, 3},       // handle
      {0, 0, {1}, 300.2f, 300, 2, 1, {}, 3},       // another kind; a new current empties the selection
      {0, 2, {1}, 300, 296, 2, 2, {1}, 3},         // the current one keeps it
      {1, 0, {}, 300.2f, 300, 2, 0, {}, 4},        // "Hide different": a copy is placed instead
      {1, -1, {}, 100, 100, -1, 0, {}, 3},         // and without a current decal nothing is eligible
  };
  for (const Case& c : cases) {
    while (count() > 3) decal_delete(ground.get(), 3);
    tool.hide_different = c.hide;
    current = c.current_before;
    select(c.selection_before);
    cursor(c.x, c.z);
    decal_pick(&tool);
    EXPECT_EQ(current, c.current_after) << c.x << " " << c.z;
    EXPECT_EQ(drag, c.drag) << c.x << " " << c.z;
    EXPECT_EQ(selected(), c.selection_after) << c.x << " " << c.z;
    EXPECT_EQ(count(), c.count_after) << c.x << " " << c.z;
  }
}

TEST_F(DecalTools, TheLevelDecidesWhereTheCopyGoes) {
  struct Case {
    int level, index;
  } cases[] = {{DECAL_LEVEL_OVER_CURRENT, 2}, {DECAL_LEVEL_UNDER_CURRENT, 0}, {DECAL_LEVEL_TOP, 3},
               {DECAL_LEVEL_BOTTOM, 0}};
  for (const Case& c : cases) {
    while (count() > 0) decal_delete(ground.get(), 0);
    add(decal_at(100, 100, 0, 4, 1));
    add(decal_at(140, 100, 0, 4, 1));
    add(kind_b(decal_at(180, 100, 0, 4, 1)));
    tool.level = c.level;
    EXPECT_EQ(decal_insert_index(&tool, 0), c.index) << c.level;
    current = 0;
    cursor(700, 700);
    decal_place(&tool, 0);
    EXPECT_EQ(current, c.index) << c.level;
    EXPECT_EQ(decal(c.index).x, 700) << c.level;
    expect_grid_whole();
  }
  // Runs are walked from n itself: "Under Current" from the second A.
  tool.level = DECAL_LEVEL_UNDER_CURRENT;
  EXPECT_EQ(decal_insert_index(&tool, 2), 0);
  tool.level = DECAL_LEVEL_OVER_CURRENT;
  EXPECT_EQ(decal_insert_index(&tool, 3), 4);
}

TEST_F(DecalTools, PlacingCopiesTheSelectionWithItAndRenumbersAroundTheInserts) {
  add(decal_at(100, 100, 0, 4, 1));          // 0 current
  add(kind_b(decal_at(110, 100, 0, 4, 1)));  // 1 selected
  add(decal_at(90, 100, PI / 2, 4, 1));      // 2 selected
  current = 0;
  select({1, 2});
  tool.orientation = DECAL_ORIENT_COPY;
  tool.level = DECAL_LEVEL_TOP;
  cursor(300, 400);
  decal_place(&tool, 0);
  ASSERT_EQ(count(), 6);
  EXPECT_EQ(current, 3);
  EXPECT_EQ(selected(), (std::vector<int>{4, 5}));
  // The copies stand around the new decal as their sources around the old.
  EXPECT_FLOAT_EQ(decal(4).x, 310);
  EXPECT_FLOAT_EQ(decal(4).z, 400);
  EXPECT_EQ(decal(4).pixels, OTHER_PIXEL);
  EXPECT_FLOAT_EQ(decal(5).x, 290);
  EXPECT_FLOAT_EQ(decal(5).angle, PI / 2);
  EXPECT_FLOAT_EQ(decal(1).x, 110);  // the sources stay
  expect_grid_whole();

  // "Bottom": every insert below the others moves them up.
  tool.level = DECAL_LEVEL_BOTTOM;
  decal_place(&tool, 0);
  ASSERT_EQ(count(), 9);
  EXPECT_EQ(current, 2);
  EXPECT_EQ(selected(), (std::vector<int>{1, 0}));
  EXPECT_FLOAT_EQ(decal(1).x, 310);
  EXPECT_FLOAT_EQ(decal(0).x, 290);
  EXPECT_FLOAT_EQ(decal(2).x, 300);
  expect_grid_whole();
}

TEST_F(DecalTools, AnArrayThatCannotGrowPlacesNothingAndRenumbersNothing) {
  add(decal_at(100, 100, 0, 4, 1));
  add(decal_at(110, 100, 0, 4, 1));
  current = 0;
  select({1});
  decal_capacity_limit_for_test(3);  // room for the decal, not for the selection's copy
  std::vector<std::vector<int>> grid = grid_of(ground.get());
  cursor(500, 500);
  decal_place(&tool, 0);
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(selected(), std::vector<int>{1});
  EXPECT_EQ(grid_of(ground.get()), grid);
}

TEST_F(DecalTools, Flow2StepsLayCopiesNoseToTail) {
  add(decal_at(500, 500, 0, 4, 1));  // points toward -z
  current = 0;
  tool.orientation = DECAL_ORIENT_FLOW2;
  cursor(500, 100);
  for (int k = 1; k <= 3; k++) {
    decal_place(&tool, 1);
    EXPECT_EQ(current, k);
    EXPECT_NEAR(decal(k).x, 500, 1e-4);
    EXPECT_NEAR(decal(k).z, 500 - 4 * k, 1e-4);
  }
  // On the very centre of the current decal the step goes its own way.
  tool.orientation = DECAL_ORIENT_COPY;
  decal(3).angle = PI / 2, decal(3).sin_angle = 1, decal(3).cos_angle = 0;
  cursor(decal(3).x, decal(3).z);
  decal_place(&tool, 1);
  EXPECT_NEAR(decal(4).x, 496, 1e-4);
  EXPECT_NEAR(decal(4).z, 488, 1e-4);
}

TEST_F(DecalTools, OrientationsGiveTheNewAngle) {
  // A ground rising toward +x: uphill points along +x, angle -pi/2.
  TerrainPtr slope = ground_make(8, 2.0f, [](int c, int) { return 0.5f * c; });
  ASSERT_TRUE(decal_storage_create(slope.get()));
  std::set<float> random_angles;
  struct Case {
    Terrain* ground;
    int orientation;
    float angle;  // NAN: random, within [-pi, pi]
  } cases[] = {
      {ground.get(), DECAL_ORIENT_COPY, 0.75f},     {ground.get(), DECAL_ORIENT_FLOW, PI / 2},
      {ground.get(), DECAL_ORIENT_UPHILL, NAN},     {ground.get(), DECAL_ORIENT_UPHILL, NAN},
      {ground.get(), DECAL_ORIENT_RANDOM, NAN},     {slope.get(), DECAL_ORIENT_UPHILL, -PI / 2},
  };
  for (const Case& c : cases) {
    Terrain* saved = tool.terrain;
    tool.terrain = c.ground;
    int at = c.ground->decals.count;
    Decal d = decal_at(500, 500, 0.75f, 4, 1);
    decal_append(c.ground, &d);
    current = at;
    tool.orientation = c.orientation;
    cursor(400, 500);
    decal_place(&tool, 0);
    const Decal& made = ((Decal*)c.ground->decals.items)[current];
    if (std::isnan(c.angle)) {
      EXPECT_GE(made.angle, -PI);
      EXPECT_LE(made.angle, PI);
      random_angles.insert(made.angle);
    } else {
      EXPECT_NEAR(made.angle, c.angle, 1e-5) << c.orientation;
    }
    EXPECT_NEAR(made.sin_angle, std::sin(made.angle), 1e-6);
    tool.terrain = saved;
  }
  EXPECT_EQ(random_angles.size(), 3u);
  decal_storage_free(slope.get());
}

TEST_F(DecalTools, BracesScaleTheSelectionAboutTheCurrentDecal) {
  add(decal_at(500, 500, 0.5f, 4, 1));
  add(decal_at(510, 500, 1, 3, 1));
  add(decal_at(490, 500, -1, 2, 1));
  current = 0;
  select({1, 2});
  decals_scale_selection(&tool, 1.0666667f);
  EXPECT_NEAR(decal(1).x, 500 + 10 * 1.0666667f, 1e-4);
  EXPECT_NEAR(decal(2).x, 500 - 10 * 1.0666667f, 1e-4);
  decals_scale_selection(&tool, 0.9375f);
  EXPECT_NEAR(decal(1).x, 510, 1e-4);
  EXPECT_NEAR(decal(2).x, 490, 1e-4);
  EXPECT_EQ(decal(1).size, 3);
  EXPECT_FLOAT_EQ(decal(1).angle, 1);
  EXPECT_FLOAT_EQ(decal(2).angle, -1);
  expect_grid_whole();
  // Without a current decal nothing moves and the track is not flagged.
  current = -1;
  ground->modified = 0;
  decals_scale_selection(&tool, 0.9375f);
  EXPECT_NEAR(decal(1).x, 510, 1e-4);
  EXPECT_EQ(ground->modified, 0u);
}

TEST_F(DecalTools, DraggingMovesOrTurnsFromAThousandthOnAndTheSelectionFollows) {
  struct Case {
    int drag;
    float x, z;
    bool changes;
  } cases[] = {
      {1, 500.0005f, 500, false}, {1, 500.002f, 500, true}, {1, 520, 480, true},
      {2, 500, 510, true},          // behind it: the tip follows the cursor, angle 0 -> pi
      {2, 500.0001f, 490, false},   // ahead, within a thousandth of a radian
  };
  for (const Case& c : cases) {
    while (count() > 0) decal_delete(ground.get(), 0);
    add(decal_at(500, 500, 0, 4, 1));
    add(decal_at(500, 490, 0, 4, 1));
    current = 0;
    select({1});
    drag = c.drag;
    Decal before = decal(0);
    ground->modified = 0;
    cursor(c.x, c.z);
    decal_drag_step(&tool);
    EXPECT_EQ(decal(0).x != before.x || decal(0).angle != before.angle, c.changes) << c.x << " " << c.z;
    EXPECT_EQ(ground->modified, c.changes ? 3u : 0u);
    if (c.changes && c.drag == 1) {
      EXPECT_FLOAT_EQ(decal(1).x, c.x);
      EXPECT_FLOAT_EQ(decal(1).z, c.z - 10);
    }
    if (c.changes && c.drag == 2) {
      // Turned by pi about the current decal: the follower is now behind it.
      EXPECT_NEAR(decal(1).x, 500, 1e-4);
      EXPECT_NEAR(decal(1).z, 510, 1e-4);
      EXPECT_NEAR(std::fabs(decal(1).angle), PI, 1e-5);
    }
    expect_grid_whole();
  }
  // A quarter turn by the handle turns the selection by a quarter too.
  while (count() > 0) decal_delete(ground.get(), 0);
  add(decal_at(500, 500, 0, 4, 1));
  add(decal_at(500, 490, 0.25f, 4, 1));
  current = 0;
  select({1});
  drag = 2;
  cursor(490, 500);  // the tip dragged round to -x
  decal_drag_step(&tool);
  EXPECT_NEAR(decal(0).angle, PI / 2, 1e-6);
  EXPECT_NEAR(decal(1).x, 490, 1e-4);  // the follower ahead of it stays ahead
  EXPECT_NEAR(decal(1).z, 500, 1e-4);
  EXPECT_NEAR(decal(1).angle, 0.25f + PI / 2, 1e-5);
}

TEST_F(DecalTools, PaintingPlacesACopyBeyondTheSpacing) {
  struct Case {
    int orientation;
    float x, z;
    bool places;
  } cases[] = {
      {DECAL_ORIENT_FLOW, 500, 503.9f, false},
      {DECAL_ORIENT_FLOW, 500, 504.1f, true},
      {DECAL_ORIENT_FLOW, 500, 496.5f, false},
      // Under "Flow2" the front point, 2 ft ahead (toward -z), counts too.
      {DECAL_ORIENT_FLOW2, 500, 494.1f, false},
      {DECAL_ORIENT_FLOW2, 500, 493.9f, true},
      {DECAL_ORIENT_FLOW2, 500, 504.1f, true},
  };
  for (const Case& c : cases) {
    while (count() > 0) decal_delete(ground.get(), 0);
    add(decal_at(500, 500, 0, 4, 1));
    current = 0;
    drag = 0;
    tool.orientation = c.orientation;
    cursor(c.x, c.z);
    decal_drag_step(&tool);
    EXPECT_EQ(count(), c.places ? 2 : 1) << c.orientation << " " << c.z;
  }
}

TEST_F(DecalTools, SelectAndDeleteUnderTheCursorOrTheBrush) {
  for (int k = 0; k < 5; k++) add(decal_at(500 + 2.0f * k, 500, 0, 4, 1));  // 0..4 within 9 ft of (504, 500)
  add(kind_b(decal_at(504, 501, 0, 4, 1)));                                // 5: another kind
  add(decal_at(700, 700, 0, 4, 1));                                        // 6: out of reach
  current = 2;
  tool.hide_different = 1;
  cursor(504, 500);
  decals_select(&tool, 0, 9);  // 'M'
  EXPECT_EQ(selected(), (std::vector<int>{0, 1, 3, 4}));  // never the current one, no other kind
  cursor(500, 496);  // on the handle of decal 0
  decals_select(&tool, 1, 0);  // 'm' twice
  EXPECT_EQ(selected(), (std::vector<int>{1, 3, 4}));
  decals_select(&tool, 1, 0);
  EXPECT_EQ(selected(), (std::vector<int>{1, 3, 4, 0}));

  // 'x' on decal 3: the entries above it move down.
  cursor(506, 500);
  decals_delete(&tool, 0);
  EXPECT_EQ(count(), 6);
  EXPECT_EQ(selected(), (std::vector<int>{1, 3, 0}));
  EXPECT_EQ(current, 2);
  expect_grid_whole();

  // 'x' on the current decal: the highest decal of its kind becomes current.
  cursor(504, 500);
  decals_delete(&tool, 0);
  EXPECT_EQ(current, 4);
  EXPECT_TRUE(selected().empty());
  expect_grid_whole();

  // 'X' over the rest of the same kind: all go in one press, the other kind stays.
  add(decal_at(501, 500.5f, 0, 4, 1));
  cursor(504, 500);
  ground->modified = 0;
  decals_delete(&tool, 9);
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(decal(0).pixels, OTHER_PIXEL);
  EXPECT_EQ(current, 1);  // the far one of the same kind
  EXPECT_EQ(ground->modified, 3u);
  expect_grid_whole();
}

TEST_F(DecalTools, TheTopViewShowsTheDecalsWithin100Feet) {
  add(decal_at(550, 500, 0, 4, 1));          // 0: 50 ft
  add(decal_at(500, 599, 0, 4, 1));          // 1: 99 ft
  add(decal_at(429.2f, 429.2f, 0, 4, 1));    // 2: just beyond 100 ft diagonally, in a nearby cell
  add(decal_at(650, 500, 0, 4, 1));          // 3: 150 ft
  add(kind_b(decal_at(510, 500, 0, 4, 1)));  // 4: another kind
  cursor(500, 500);
  struct Case {
    int hide, current;
    std::vector<int> shown;
  } cases[] = {{0, -1, {0, 1, 4}}, {0, 0, {0, 1, 4}}, {1, 0, {0, 1}}, {1, 4, {4}}, {1, -1, {}}};
  for (const Case& c : cases) {
    tool.hide_different = c.hide;
    current = c.current;
    std::vector<int> shown;
    decal_candidates(&tool, &shown);
    EXPECT_EQ(shown, c.shown) << c.hide << " " << c.current;
  }
}

TEST(DecalToolsWithoutStorage, NothingHappens) {
  TerrainPtr ground = ground_make(3, 2.0f, [](int, int) { return 0.0f; });
  int current = 0, drag = 0;
  ZentVector selection = {};
  ASSERT_TRUE(zent_vector_init(&selection, sizeof(int)));
  DecalTool tool = {ground.get(), &current, &selection, &drag, 1, 1, 1, 1, DECAL_ORIENT_FLOW, 0, 0};
  decal_pick(&tool);
  decal_place(&tool, 1);
  decals_select(&tool, 0, 100);
  decals_delete(&tool, 100);
  decal_drag_step(&tool);
  decals_scale_selection(&tool, 2);
  EXPECT_EQ(ground->modified, 0u);
  EXPECT_EQ(ground->decals.count, 0);
  zent_vector_free(&selection);
}

}  // namespace
