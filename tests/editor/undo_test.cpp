// Undo: whole snapshots pushed at stroke boundaries, restored byte for byte,
// within the memory budget, and editing that goes on when memory runs out.
#include <algorithm>
#include <cstdlib>

#include "editor/editor_fixture.h"
#include "terrain/deform.h"

namespace {

struct Undo : EditorFixture {
  Lighting saved_light = track_lighting;

  void SetUp() override {
    EditorFixture::SetUp();
    track_lighting.sun_vector[0] = 0.6f;
    track_lighting.sun_vector[1] = 0.8f;
    track_lighting.sun_vector[2] = 0;
  }
  void TearDown() override {
    track_lighting = saved_light;
    EditorFixture::TearDown();
  }
  void load_rough() {
    load(ground_make(6, 2, [](int c, int r) { return 10 + 3 * std::sin(c * 0.3f) + 2 * std::cos(r * 0.2f); }));
  }
  // A Raise stroke: press, one application, release.
  void stroke(float x = 128, float z = 128) { click(x, z); }
};

TEST_F(Undo, AStrokeIsUndoneExactlyAndOnlyOnce) {
  load_rough();
  key(8);
  EXPECT_EQ(status(), "No more undo levels!");
  std::vector<float> before = heights();
  std::vector<uint8_t> lit = shading();
  int counter = t()->lod_changes;

  stroke();
  ASSERT_NE(heights(), before);
  ASSERT_NE(shading(), lit);
  EXPECT_EQ(editor_state.undo_ring.levels, 2);
  t()->modified = 0;  // as after a save

  key(8);
  EXPECT_EQ(status(), "Undo!");
  EXPECT_EQ(heights(), before);
  EXPECT_EQ(shading(), lit);
  EXPECT_EQ(std::vector<float>(editor_state.baseline, editor_state.baseline + before.size()), before);
  EXPECT_EQ(t()->modified, 3u);  // undoing is a change since the save
  EXPECT_GT(t()->lod_changes, counter);

  key(8);
  EXPECT_EQ(status(), "No more undo levels!");
  EXPECT_EQ(heights(), before);
}

TEST_F(Undo, NineStrokesKeepTheLastEightSnapshots) {
  load_rough();
  std::vector<std::vector<float>> after{heights()};
  for (int k = 1; k <= 9; k++) {
    stroke(40 + 16 * k, 128);
    after.push_back(heights());
  }
  EXPECT_EQ(editor_state.undo_ring.levels, 8);
  for (int k = 1; k <= 7; k++) {
    key(8);
    ASSERT_EQ(status(), "Undo!") << k;
    ASSERT_EQ(heights(), after[9 - k]) << k;
  }
  key(8);
  EXPECT_EQ(status(), "No more undo levels!");
  EXPECT_EQ(heights(), after[2]);
}

TEST_F(Undo, PushesOnlyWhenTheHeightsChanged) {
  load_flat();
  const UndoRing& ring = editor_state.undo_ring;
  key('1');
  key('2');
  key('u');
  EXPECT_EQ(editor_state.mode, MODE_SNAP);
  EXPECT_EQ(ring.levels, 1);
  EXPECT_EQ(ring.next, 1);
  stroke();  // Snap on flat ground: applied, but pending only once
  EXPECT_EQ(ring.levels, 2);
  key('1');
  key('2');
  EXPECT_EQ(ring.levels, 2);
}

TEST_F(Undo, ARutDugBetweenPushesGoesWithItsSnapshot) {
  load_rough();
  std::vector<float> loaded = heights();
  terrain_deform(t(), 40, 40, 6, -1);
  ASSERT_NE(heights(), loaded);
  stroke(200, 200);
  key(8);
  EXPECT_EQ(status(), "Undo!");
  EXPECT_EQ(heights(), loaded);
}

TEST_F(Undo, ALoweredBudgetDropsTheOldestSnapshotsFirst) {
  size_t snapshot = 129 * 129 * 7;
  undo_budget = 3 * snapshot + 100;
  load_rough();
  const UndoRing& ring = editor_state.undo_ring;
  EXPECT_EQ(ring.capacity, 3);
  EXPECT_EQ(ring.snapshot_bytes, snapshot);
  std::vector<std::vector<float>> after{heights()};
  for (int k = 1; k <= 5; k++) {
    stroke(40 + 30 * k, 100);
    after.push_back(heights());
    EXPECT_EQ(ring.levels, k + 1 < 3 ? k + 1 : 3);
    EXPECT_LE(ring.bytes, undo_budget);
  }
  EXPECT_EQ(ring.peak_bytes, 3 * snapshot);
  key(8);
  EXPECT_EQ(heights(), after[4]);
  key(8);
  EXPECT_EQ(heights(), after[3]);
  EXPECT_EQ(ring.levels, 1);
  key(8);
  EXPECT_EQ(status(), "No more undo levels!");

  undo_budget = 10;  // smaller than one snapshot: still one
  load_rough();
  EXPECT_EQ(editor_state.undo_ring.capacity, 1);
  stroke();
  key(8);
  EXPECT_EQ(status(), "No more undo levels!");
}

int allocations_left;
void* allocate_some(size_t bytes) { return allocations_left-- > 0 ? malloc(bytes) : nullptr; }

TEST_F(Undo, EditingGoesOnWhenSnapshotsCannotBeAllocated) {
  undo_allocate = allocate_some;
  allocations_left = 1;  // the set-up's snapshot, then nothing
  load_rough();
  EXPECT_EQ(editor_state.undo_ring.levels, 1);
  stroke(60, 60);
  stroke(90, 90);
  std::vector<float> edited = heights();
  EXPECT_EQ(editor_state.undo_ring.levels, 1);  // each push took the oldest block
  EXPECT_EQ(editor_state.undo_ring.bytes, editor_state.undo_ring.snapshot_bytes);
  key(8);
  EXPECT_EQ(status(), "No more undo levels!");
  EXPECT_EQ(heights(), edited);

  allocations_left = 100;  // memory again: undo comes back
  stroke(150, 150);
  EXPECT_EQ(editor_state.undo_ring.levels, 2);
  key(8);
  EXPECT_EQ(status(), "Undo!");
  EXPECT_EQ(heights(), edited);

  allocations_left = 0;  // none at all, from the set-up on
  load_rough();
  EXPECT_EQ(editor_state.undo_ring.levels, 0);
  std::vector<float> loaded = heights();
  stroke();
  EXPECT_NE(heights(), loaded);
  key(8);
  EXPECT_EQ(status(), "No more undo levels!");
  for (size_t k = 0; k < loaded.size(); k++) ASSERT_EQ(editor_state.baseline[k], t()->heights[k]);
}

TEST_F(Undo, TheNormalMapIsPartOfTheSnapshot) {
  TerrainPtr g = ground_make(6, 2, [](int c, int r) { return 10 + 0.5f * (c % 7) + 0.25f * (r % 5); });
  size_t s = (size_t)g->size * g->size;
  g->dynamic_lighting = 1;
  g->normal_map = (uint8_t*)calloc(s * 3, 1);
  terrain_reshade(g.get(), 0, 0, g->size, g->size);
  std::vector<uint8_t> normals(g->normal_map, g->normal_map + s * 3);
  load(std::move(g));
  EXPECT_EQ(editor_state.undo_ring.snapshot_bytes, s * 10);
  stroke();
  ASSERT_NE(std::vector<uint8_t>(t()->normal_map, t()->normal_map + s * 3), normals);
  key(8);
  EXPECT_EQ(std::vector<uint8_t>(t()->normal_map, t()->normal_map + s * 3), normals);
}

#ifndef __SANITIZE_ADDRESS__
// The largest ground a height file may hold: 8193 x 8193 samples. One whole
// snapshot is 470 MB, so two fit in the budget.
TEST_F(Undo, TheBudgetHoldsOnTheLargestGround) {
  app_state.view_width = 1024;
  app_state.view_height = 768;
  TerrainPtr g = ground_make(12, 1, [](int c, int r) { return (float)((c * 7 + r * 3) % 17); });
  free(g->shadows);  // no relighting: the snapshots are what is measured here
  g->shadows = nullptr;
  const size_t centre = (size_t)4096 * 8193 + 4096;
  float centre_before = g->heights[centre], corner_before = g->heights[0];
  load(std::move(g));
  const UndoRing& ring = editor_state.undo_ring;
  EXPECT_EQ(ring.capacity, 2);
  editor_zoom_slider.value = -3;
  editor_radius_slider.value = 128;
  editor_strength_slider.value = 0;
  std::vector<float> previous;
  for (int k = 0; k < 9; k++) {
    if (k == 8) previous = heights();
    click(4096, 4096);
    ASSERT_LE(ring.peak_bytes, undo_budget);
    ASSERT_EQ(ring.levels, 2);
  }
  EXPECT_EQ(t()->heights[centre], centre_before + 9);
  EXPECT_GT(t()->heights[0], corner_before + 8.5f);  // the corners lie just beyond the full-strength disc
  key(8);
  EXPECT_EQ(status(), "Undo!");
  EXPECT_TRUE(std::equal(previous.begin(), previous.end(), t()->heights));
  key(8);
  EXPECT_EQ(status(), "No more undo levels!");
}
#endif

}  // namespace
