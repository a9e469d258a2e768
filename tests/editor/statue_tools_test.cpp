#include "editor/statue_tools.h"

#include <cmath>

#include "platform/vector.h"
#include "race/statue_grid.h"
#include "race/track_fixture.h"
#include "race/track_objects.h"

namespace {

const float PI = 3.14159265358979f;

// flatloop loaded (its start-gate statues first), its own statues removed,
// and a tool at scale 1 (pick radius 0.5 ft).
struct StatueTools : TrackFixture {
  int selected = 0, drag = -5;
  const char* status = "OK";
  StatueTool tool = {&selected, &drag, &status, 0, 0, 1};
  int gates = 0;

  void SetUp() override {
    TrackFixture::SetUp();
    ASSERT_TRUE(load("flatloop"));
    while (track.statues.count > track.first_file_statue) {
      free(statue(track.statues.count - 1).shape);
      track.statues.count--;
    }
    gates = track.statues.count;
    ASSERT_GT(gates, 0);
    track_terrain()->modified = 0;
  }
  Statue& statue(int i) { return ((Statue*)track.statues.items)[i]; }
  int bale(float x, float z, float angle = 0) {
    return statue_add(x, 0.25f, z, angle, "@haybale.qm", "@haybale.png", "@haybale.shp");
  }
  void cursor(float x, float z) {
    tool.cursor_x = x;
    tool.cursor_z = z;
  }
  bool in_grid(int i) {
    const ZentVector* near = statue_grid_near(statue(i).x, statue(i).z);
    for (int k = 0; k < near->count; k++)
      if (((const int*)near->items)[k] == i) return true;
    return false;
  }
};

TEST_F(StatueTools, PickTakesTheFirstBodyThenTheFirstHandle) {
  int a = bale(100, 100);          // handle at (100, 96)
  int b = bale(100.2f, 100);       // 0.2 ft beside it
  int c = bale(100, 96.3f, PI);    // its body near a's handle; its handle at (100, 100.3)
  struct Case {
    float x, z;
    int selected, drag;
  } cases[] = {
      {100.1f, 100, a, 1},       // both within reach: the lower index
      {100, 96.1f, c, 1},        // a body beats a's handle
      {100, 95.7f, a, 2},        // only a's handle
      {50, 50, -1, 0},           // nothing
      {0, 0, -1, 0},
  };
  (void)b;
  for (const Case& k : cases) {
    cursor(k.x, k.z);
    statue_pick(&tool);
    EXPECT_EQ(selected, k.selected) << k.x << " " << k.z;
    EXPECT_EQ(drag, k.drag) << k.x << " " << k.z;
  }
  // A start gate is picked like any statue but never deleted.
  cursor(statue(0).x, statue(0).z);
  statue_pick(&tool);
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(drag, 1);
  int count = track.statues.count;
  statue_delete(&tool);
  EXPECT_EQ(track.statues.count, count);
  EXPECT_EQ(track_terrain()->modified, 0u);
}

TEST_F(StatueTools, DeleteTakesOneStatueAndTheLaterOnesMoveDown) {
  bale(100, 100);
  bale(100.1f, 100);
  int last = bale(200, 200);
  selected = last;
  cursor(100, 100);
  statue_delete(&tool);
  EXPECT_EQ(track.statues.count, gates + 2);  // one per press
  EXPECT_FLOAT_EQ(statue(gates).x, 100.1f);
  // The selection keeps its index, which now names the statue after it.
  EXPECT_EQ(selected, last);
  EXPECT_FLOAT_EQ(statue(gates + 1).x, 200);
  EXPECT_EQ(track_terrain()->modified, 3u);
  EXPECT_TRUE(in_grid(gates + 1));
}

TEST_F(StatueTools, TheLockStopsDeleteDuplicateAndInterpolateButNotPicking) {
  for (int k = 0; k < 3; k++) bale(100 + 10.0f * k, 100 + 5.0f * k);
  track_terrain()->deform_locked = 1;
  cursor(100, 100);
  statue_pick(&tool);
  EXPECT_EQ(selected, gates);
  statue_delete(&tool);
  cursor(150, 150);
  statue_duplicate(&tool);
  statue(gates + 1).x = 0;
  statues_interpolate(&tool);
  drag = 1;
  statue_drag_step(&tool);
  EXPECT_EQ(track.statues.count, gates + 3);
  EXPECT_EQ(statue(gates + 1).x, 0);
  EXPECT_EQ(statue(gates).x, 100);
  EXPECT_EQ(track_terrain()->modified, 0u);
  track_terrain()->deform_locked = 0;
}

TEST_F(StatueTools, DuplicateLoadsACopyAtTheCursor) {
  int a = bale(100, 100, 0.5f);
  selected = a;
  cursor(140, 120);
  statue_duplicate(&tool);
  ASSERT_EQ(track.statues.count, a + 2);
  const Statue& copy = statue(a + 1);
  EXPECT_EQ(copy.x, 140);
  EXPECT_EQ(copy.z, 120);
  EXPECT_EQ(copy.angle, 0.5f);
  EXPECT_EQ(copy.y_offset, 0.25f);
  EXPECT_FLOAT_EQ(copy.y, terrain_height(track_terrain(), 140, 120) + 0.25f);
  EXPECT_STREQ(copy.model_name, "@haybale.qm");
  EXPECT_STREQ(copy.texture_name, "@haybale.png");
  ASSERT_NE(copy.shape, nullptr);
  EXPECT_NE(copy.shape, statue(a).shape);  // its own copy
  EXPECT_EQ(selected, a);
  EXPECT_TRUE(in_grid(a + 1));
  EXPECT_EQ(track_terrain()->modified, 3u);
  selected = -1;
  statue_duplicate(&tool);
  EXPECT_EQ(track.statues.count, a + 2);
}

TEST_F(StatueTools, InterpolateSpreadsTheFollowersUpToTheLast) {
  int a = bale(100, 100);
  bale(170, 90);
  bale(120, 200);
  bale(130, 140);
  for (int k = a; k < a + 4; k++) statue(k).texture = statue(a).texture;  // one loaded handle
  selected = a + 1;  // third from last: only the middle one moves
  statues_interpolate(&tool);
  EXPECT_FLOAT_EQ(statue(a + 2).x, 150);
  EXPECT_FLOAT_EQ(statue(a + 2).z, 115);
  EXPECT_FLOAT_EQ(statue(a + 2).y, terrain_height(track_terrain(), 150, 115) + 0.25f);
  EXPECT_FLOAT_EQ(statue(a + 3).x, 130);
  selected = a;
  statues_interpolate(&tool);
  EXPECT_NEAR(statue(a + 1).x, 110, 1e-4);
  EXPECT_NEAR(statue(a + 2).x, 120, 1e-4);
  EXPECT_NEAR(statue(a + 2).z, 126.666667f, 1e-4);
  EXPECT_EQ(status, std::string("OK"));

  // Another texture among the followers: nothing moves.
  statue(a + 2).texture = 0;
  statue(a + 1).x = 0;
  statues_interpolate(&tool);
  EXPECT_EQ(status, std::string("Bad match for interpolate!"));
  EXPECT_EQ(statue(a + 1).x, 0);
  // Fewer than two statues after the selection: nothing.
  status = "OK";
  selected = a + 2;
  statues_interpolate(&tool);
  EXPECT_EQ(status, std::string("OK"));
}

TEST_F(StatueTools, MoveDragReseatsAndTheGridFollows) {
  int a = bale(100, 100);
  selected = a;
  drag = 1;
  cursor(180, 60);
  statue_drag_step(&tool);
  EXPECT_EQ(statue(a).x, 180);
  EXPECT_EQ(statue(a).z, 60);
  EXPECT_FLOAT_EQ(statue(a).y, terrain_height(track_terrain(), 180, 60) + 0.25f);
  EXPECT_TRUE(in_grid(a));
  EXPECT_EQ(track_terrain()->modified, 3u);
}

TEST_F(StatueTools, TurnDragFacesAwayFromTheCursor) {
  int a = bale(100, 100);
  struct Case {
    float angle_before;
    float x, z;
    float angle_after;
  } cases[] = {
      {0, 100, 110, -PI},                     // behind: pi wraps to -pi
      {0, 90, 100, PI / 2},                   // to -x
      {1, 100, 90, 0},                        // ahead
      {3.25f, 90, 100, 3.25f},                // facing the camera: no yaw of its own
      {4, 90, 100, 4},
      {-2 * PI, 90, 100, PI / 2 - 4 * PI},    // upright: kept below -2 pi
      {-7, 110, 100, -PI / 2 - 4 * PI},
  };
  for (const Case& c : cases) {
    statue(a).angle = c.angle_before;
    selected = a;
    drag = 2;
    cursor(c.x, c.z);
    statue_drag_step(&tool);
    EXPECT_NEAR(statue(a).angle, c.angle_after, 1e-5) << c.angle_before << " " << c.x << " " << c.z;
  }
}

}  // namespace
