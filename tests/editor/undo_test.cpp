// Undo: levels pushed at stroke boundaries, each keeping only its edit's
// box, restored byte for byte, eight of them on every ground within the
// memory budget, and editing that goes on when memory runs out.
#include <algorithm>
#include <cstdint>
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
  // The newest level's entry.
  const UndoEntry& newest() {
    const UndoRing& r = editor_state.undo_ring;
    return r.entries[(r.next + UNDO_RING_SIZE - 1) % UNDO_RING_SIZE];
  }
  bool baseline_is_live() {
    return std::equal(t()->heights, t()->heights + (size_t)t()->size * t()->size, editor_state.baseline);
  }
};

// A digest of the live ground's heights, shading and normal map, for
// grounds too large to keep copies of.
uint64_t ground_digest(const Terrain* t) {
  uint64_t h = 1469598103934665603ull;
  auto add = [&](const void* data, size_t bytes) {
    const uint8_t* p = (const uint8_t*)data;
    size_t k = 0;
    for (; k + 8 <= bytes; k += 8) {
      uint64_t w;
      memcpy(&w, p + k, 8);
      h = (h ^ w) * 1099511628211ull;
    }
    for (; k < bytes; k++) h = (h ^ p[k]) * 1099511628211ull;
  };
  size_t n = (size_t)t->size * t->size;
  add(t->heights, n * sizeof(float));
  add(t->shading, n * 3);
  if (t->normal_map) add(t->normal_map, n * 3);
  return h;
}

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

TEST_F(Undo, ALevelKeepsOnlyTheBoxItsEditChanged) {
  load_rough();
  EXPECT_EQ(editor_state.undo_ring.bytes, 0u);  // the loaded ground: nothing to go back to
  std::vector<float> before = heights();
  stroke(60, 60);
  // The brush's box: 16 ft around the cursor, 2 ft a sample, ends included.
  const UndoBox& b = newest().box;
  EXPECT_EQ(b.x0, 22);
  EXPECT_EQ(b.x1, 39);
  EXPECT_EQ(b.z0, 22);
  EXPECT_EQ(b.z1, 39);
  EXPECT_EQ(editor_state.undo_ring.bytes, 17u * 17u * 7u);
  EXPECT_TRUE(baseline_is_live());
  for (int i = 0; i < t()->size; i++)
    for (int j = 0; j < t()->size; j++) {
      bool inside = j >= b.x0 && j < b.x1 && i >= b.z0 && i < b.z1;
      if (!inside) {
        ASSERT_EQ(height(j, i), before[(size_t)i * t()->size + j]) << j << " " << i;
      }
    }
}

// One press held while the cursor moves: every application grows the box,
// and what it covered first keeps the bytes from before the stroke.
TEST_F(Undo, AStrokeThatGrowsIsUndoneExactly) {
  load_rough();
  std::vector<float> before = heights();
  std::vector<uint8_t> lit = shading();
  aim(60, 60);
  key(KEY_CLICK, 1);
  const float path[][2] = {{60, 60}, {70, 64}, {100, 90}, {40, 120}, {44, 118}, {200, 30}};
  for (const auto& p : path) {
    aim(p[0], p[1]);
    steps(32);
  }
  key(KEY_CLICK, 0);
  ASSERT_NE(heights(), before);
  EXPECT_TRUE(baseline_is_live());
  const UndoBox& b = newest().box;
  EXPECT_EQ(editor_state.undo_ring.bytes, (size_t)(b.x1 - b.x0) * (b.z1 - b.z0) * 7);
  key(8);
  EXPECT_EQ(status(), "Undo!");
  EXPECT_EQ(heights(), before);
  EXPECT_EQ(shading(), lit);
  EXPECT_TRUE(baseline_is_live());
  EXPECT_EQ(editor_state.undo_ring.bytes, 0u);
}

TEST_F(Undo, ARutDugAfterTheLastPushIsUndoneWithTheLevel) {
  TerrainPtr g = ground_make(6, 2, [](int c, int r) { return 10 + 3 * std::sin(c * 0.3f) + 2 * std::cos(r * 0.2f); });
  terrain_reshade(g.get(), 0, 0, g->size, g->size);  // lit as a track's ground is
  load(std::move(g));
  std::vector<float> loaded = heights();
  std::vector<uint8_t> lit = shading();
  stroke(200, 200);
  terrain_deform(t(), 40, 40, 6, -1);
  terrain_deform(t(), 190, 196, 6, -1);  // across the stroke's box too
  key(8);
  EXPECT_EQ(status(), "Undo!");
  EXPECT_EQ(heights(), loaded);
  EXPECT_EQ(shading(), lit);
  EXPECT_TRUE(baseline_is_live());
}

TEST_F(Undo, ALoweredBudgetDropsTheOldestLevelsFirst) {
  load_rough();
  const UndoRing& ring = editor_state.undo_ring;
  const size_t edit = 17 * 17 * 7;  // one stroke's box, away from the edges
  undo_budget = 3 * edit + 100;
  std::vector<std::vector<float>> after{heights()};
  for (int k = 1; k <= 5; k++) {
    stroke(40 + 30 * k, 100);
    after.push_back(heights());
    EXPECT_EQ(status(), "OK");
    EXPECT_EQ(ring.levels, std::min(k + 1, 4)) << k;
    EXPECT_LE(ring.bytes, undo_budget);
  }
  EXPECT_EQ(ring.bytes, 3 * edit);
  EXPECT_EQ(ring.peak_bytes, 3 * edit);
  for (int k = 4; k >= 2; k--) {
    key(8);
    EXPECT_EQ(status(), "Undo!");
    EXPECT_EQ(heights(), after[k]);
  }
  key(8);
  EXPECT_EQ(status(), "No more undo levels!");

  // Smaller than one edit: the edit is made, but not kept.
  undo_budget = 10;
  std::vector<float> before = heights();
  stroke();
  EXPECT_EQ(status(), "Undo not kept: out of memory");
  EXPECT_NE(heights(), before);
  EXPECT_EQ(ring.levels, 1);
  EXPECT_EQ(ring.bytes, 0u);
  EXPECT_TRUE(baseline_is_live());
  key(8);
  EXPECT_EQ(status(), "No more undo levels!");
}

int failures_left;
void* allocate_failing(size_t bytes) { return failures_left-- > 0 ? nullptr : malloc(bytes); }

TEST_F(Undo, EditingGoesOnWhenLevelsCannotBeAllocated) {
  undo_allocate = allocate_failing;
  failures_left = 0;
  load_rough();
  stroke(60, 60);
  std::vector<float> a = heights();
  stroke(90, 90);
  std::vector<float> b = heights();
  EXPECT_EQ(editor_state.undo_ring.levels, 3);

  failures_left = 1;  // the oldest level gives its bytes up for the new edit
  stroke(120, 120);
  EXPECT_EQ(status(), "OK");
  EXPECT_EQ(editor_state.undo_ring.levels, 3);
  key(8);
  EXPECT_EQ(heights(), b);
  key(8);
  EXPECT_EQ(heights(), a);
  key(8);
  EXPECT_EQ(status(), "No more undo levels!");

  failures_left = 1000;  // none at all: the edit stands, undo starts again from it
  stroke(150, 150);
  std::vector<float> edited = heights();
  EXPECT_NE(edited, a);
  EXPECT_EQ(status(), "Undo not kept: out of memory");
  EXPECT_EQ(editor_state.undo_ring.levels, 1);
  EXPECT_TRUE(baseline_is_live());
  key(8);
  EXPECT_EQ(status(), "No more undo levels!");
  EXPECT_EQ(heights(), edited);

  failures_left = 0;  // memory again: undo comes back
  stroke(180, 180);
  EXPECT_EQ(editor_state.undo_ring.levels, 2);
  key(8);
  EXPECT_EQ(status(), "Undo!");
  EXPECT_EQ(heights(), edited);
}

TEST_F(Undo, TheNormalMapIsPartOfALevel) {
  TerrainPtr g = ground_make(6, 2, [](int c, int r) { return 10 + 0.5f * (c % 7) + 0.25f * (r % 5); });
  size_t s = (size_t)g->size * g->size;
  g->dynamic_lighting = 1;
  g->normal_map = (uint8_t*)calloc(s * 3, 1);
  terrain_reshade(g.get(), 0, 0, g->size, g->size);
  std::vector<uint8_t> normals(g->normal_map, g->normal_map + s * 3);
  load(std::move(g));
  stroke();
  const UndoBox& b = newest().box;
  EXPECT_EQ(editor_state.undo_ring.bytes, (size_t)(b.x1 - b.x0) * (b.z1 - b.z0) * 10);
  ASSERT_NE(std::vector<uint8_t>(t()->normal_map, t()->normal_map + s * 3), normals);
  key(8);
  EXPECT_EQ(std::vector<uint8_t>(t()->normal_map, t()->normal_map + s * 3), normals);
}

// Nine strokes across the view, each box overlapping the next, on grounds
// of n levels with a normal map: the ring holds the last eight grounds and
// at most seven undos succeed in a row, whatever the ground's size.
struct UndoOnGround : Undo, ::testing::WithParamInterface<int> {};

TEST_P(UndoOnGround, EightLevelsFit) {
  TerrainPtr g = ground_make(GetParam(), 2, [](int c, int r) { return 10 + 0.25f * ((c * 7 + r * 3) % 17); });
  size_t s = (size_t)g->size * g->size;
  g->dynamic_lighting = 1;
  g->normal_map = (uint8_t*)calloc(s * 3, 1);
  load(std::move(g));
  const UndoRing& ring = editor_state.undo_ring;
  float e = editor_view_extent(), c = t()->world_size / 2;
  std::vector<uint64_t> after{ground_digest(t())};
  for (int k = 1; k <= 9; k++) {
    stroke(c + (k - 5) * e / 10, c);
    ASSERT_EQ(status(), "OK") << k;
    after.push_back(ground_digest(t()));
  }
  EXPECT_EQ(ring.levels, 8);
  EXPECT_LE(ring.peak_bytes, undo_budget);
  for (int k = 1; k <= 7; k++) {
    key(8);
    ASSERT_EQ(status(), "Undo!") << k;
    ASSERT_EQ(ground_digest(t()), after[9 - k]) << k;
  }
  key(8);
  EXPECT_EQ(status(), "No more undo levels!");
  EXPECT_EQ(ground_digest(t()), after[2]);
}

#ifndef __SANITIZE_ADDRESS__
// 8193 x 8193 samples: too large for the sanitized build's memory.
INSTANTIATE_TEST_SUITE_P(Grounds, UndoOnGround, ::testing::Values(9, 11, 12));
#else
INSTANTIATE_TEST_SUITE_P(Grounds, UndoOnGround, ::testing::Values(9, 11));
#endif

#ifndef __SANITIZE_ADDRESS__
// The largest ground a height file may hold, edited whole by every stroke:
// each level keeps 470 MB, so the budget holds two of them.
TEST_F(Undo, TheBudgetHoldsOnTheLargestGround) {
  app_state.view_width = 1024;
  app_state.view_height = 768;
  TerrainPtr g = ground_make(12, 1, [](int c, int r) { return (float)((c * 7 + r * 3) % 17); });
  free(g->shadows);  // no relighting: the levels are what is measured here
  g->shadows = nullptr;
  const size_t centre = (size_t)4096 * 8193 + 4096;
  float centre_before = g->heights[centre], corner_before = g->heights[0];
  load(std::move(g));
  const UndoRing& ring = editor_state.undo_ring;
  editor_zoom_slider.value = -3;
  editor_radius_slider.value = 128;
  editor_strength_slider.value = 0;
  std::vector<uint64_t> after;
  for (int k = 0; k < 9; k++) {
    click(4096, 4096);
    after.push_back(ground_digest(t()));
    ASSERT_EQ(status(), "OK");
    ASSERT_LE(ring.peak_bytes, undo_budget);
    ASSERT_EQ(ring.levels, k == 0 ? 2 : 3);
  }
  EXPECT_EQ(newest().box.x1 - newest().box.x0, 8193);
  EXPECT_EQ(t()->heights[centre], centre_before + 9);
  EXPECT_GT(t()->heights[0], corner_before + 8.5f);  // the corners lie just beyond the full-strength disc
  for (int k = 7; k >= 6; k--) {
    key(8);
    EXPECT_EQ(status(), "Undo!");
    EXPECT_EQ(ground_digest(t()), after[k]);
  }
  key(8);
  EXPECT_EQ(status(), "No more undo levels!");
}
#endif

}  // namespace
