// The terrain brushes, Snap and the coarse-level samplers. On the fixture's
// ground and view a Radius of 64 pixels is 16 ft (8 samples), Focus 0.5
// makes the inner radius 8 ft, Strength 3 is 8 ft.
#include <random>

#include "editor/editor_fixture.h"

namespace {

using Brushes = EditorFixture;

// Sample (64, 64) is world (128, 128), the view's centre.
constexpr int C = 64;

TEST_F(Brushes, RaiseAndLowerFollowTheirProfileAndDoNotAddUpWhileHeld) {
  struct {
    int mode;
    double focus;
    float centre, at_12ft, at_14ft, at_16ft;  // change at that distance along +x
  } cases[] = {
      {MODE_RAISE, 0.5, 8, 4, 8 * 0.15625f, 0},  // t = 3/4 at 14 ft: 1 - 27/16 + 27/32
      {MODE_LOWER, 0.5, -8, -4, -8 * 0.15625f, 0},
      {MODE_RAISE, 1, 8, 8, 8, 0},  // Focus 1: flat-topped
      {MODE_RAISE, 0, 8, 8 * 0.15625f, 8 * (1 - 3 * 0.765625f + 2 * 0.669921875f), 0},
  };
  for (auto& c : cases) {
    load_flat(10);
    editor_state.mode = c.mode;
    editor_focus_slider.value = c.focus;
    aim(128, 128);
    key(KEY_CLICK, 1);
    steps(1);
    EXPECT_EQ(height(C, C) - 10, c.centre);
    EXPECT_NEAR(height(C + 6, C) - 10, c.at_12ft, 1e-5);
    EXPECT_NEAR(height(C, C + 7) - 10, c.at_14ft, 1e-5);
    EXPECT_EQ(height(C + 8, C) - 10, c.at_16ft);
    EXPECT_EQ(status(), "Update needed!");
    std::vector<float> once = heights();
    steps(100);  // three more applications
    EXPECT_EQ(heights(), once);
    key(KEY_CLICK, 0);
    EXPECT_EQ(t()->modified, 3u);
    EXPECT_EQ(t()->max_height, c.centre > 0 ? 18 : 10);
    EXPECT_EQ(t()->min_height, c.centre > 0 ? 10 : 2);
  }
}

TEST_F(Brushes, SubModeKeepsSamplesOnOneSideOfTheBaseline) {
  struct {
    int mode, submode;
    float change;
  } cases[] = {
      {MODE_RAISE, SUBMODE_ASSIGN, 8},     {MODE_RAISE, SUBMODE_RAISE_ONLY, 8}, {MODE_RAISE, SUBMODE_LOWER_ONLY, 0},
      {MODE_LOWER, SUBMODE_RAISE_ONLY, 0}, {MODE_LOWER, SUBMODE_LOWER_ONLY, -8},
  };
  for (auto& c : cases) {
    load_flat(10);
    editor_state.mode = c.mode;
    editor_submode_choice.selected = c.submode;
    std::vector<float> before = heights();
    click(128, 128);
    EXPECT_EQ(height(C, C) - 10, c.change);
    if (c.change == 0) {
      EXPECT_EQ(heights(), before);
    }
  }
}

TEST_F(Brushes, AStrokeFromTheFixedPointPaintsABand) {
  load_flat(10);
  aim(100, 128);
  key('l');
  EXPECT_EQ(editor_state.stroke_x, 100);
  click(150, 128);
  for (int j = 50; j <= 75; j++) EXPECT_EQ(height(j, C), 18) << j;
  EXPECT_EQ(height(C, C + 4), 18);  // 8 ft beside the band
  EXPECT_EQ(height(C, C + 8), 10);  // 16 ft beside it
  EXPECT_EQ(editor_state.stroke_x, -1);
  // A moving stroke joins its applications.
  load_flat(10);
  aim(100, 100);
  key(KEY_CLICK, 1);
  steps(1);
  aim(140, 100);
  steps(32);
  key(KEY_CLICK, 0);
  for (int j = 50; j <= 70; j++) EXPECT_EQ(height(j, 50), 18) << j;
}

TEST_F(Brushes, SmoothAveragesTheBaselineOverItsDisc) {
  // Strength -5: a kernel of radius 1, the sample and its left and right neighbours.
  load(ground_make(6, 2, [](int c, int) { return (float)(c * c); }));
  editor_state.mode = MODE_SMOOTH;
  editor_strength_slider.value = -5;
  click(128, 128);
  EXPECT_FLOAT_EQ(height(C, C), C * C + 2.0f / 3);
  EXPECT_FLOAT_EQ(height(C + 2, C - 3), (C + 2) * (C + 2) + 2.0f / 3);

  // Strength 5 on rough ground: the running sums give the whole disc's mean.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(0, 40);
  std::vector<float> rough(129 * 129);
  for (float& h : rough) h = noise(random);
  auto rough_ground = [&] { return ground_make(6, 2, [&](int c, int r) { return rough[(size_t)r * 129 + c]; }); };
  std::vector<float> results[2];
  for (int whole = 0; whole < 2; whole++) {
    load(rough_ground());
    editor_state.mode = MODE_SMOOTH;
    editor_strength_slider.value = 5;
    editor_focus_slider.value = 1;
    brush_smooth_whole_disc = whole;
    click(40, 40);  // near the edge: indices clamp into the grid
    brush_smooth_whole_disc = 0;
    results[whole] = heights();
  }
  for (size_t k = 0; k < rough.size(); k++) ASSERT_NEAR(results[0][k], results[1][k], 1e-4) << k;
  // And that mean, summed here sample by sample, for a few samples.
  auto clamped = [&](int c, int r) {
    c = c < 0 ? 0 : c > 128 ? 128 : c;
    r = r < 0 ? 0 : r > 128 ? 128 : r;
    return (double)rough[(size_t)r * 129 + c];
  };
  for (auto [j, i] : {std::pair{20, 20}, std::pair{14, 20}, std::pair{20, 27}}) {
    double sum = 0;
    int count = 0;
    for (int r = -31; r <= 31; r++) {
      int w = (int)std::floor(std::sqrt(32.0 * 32 - r * r));
      for (int c = -w; c <= w; c++, count++) sum += clamped(j + c, i + r);
    }
    EXPECT_NEAR(results[0][(size_t)i * 129 + j], sum / count, 1e-4) << j << " " << i;
  }
}

TEST_F(Brushes, SmudgeWaitsUntilTheCursorHasMovedAFoot) {
  load(ground_make(6, 2, [](int c, int) { return (float)c; }));
  editor_state.mode = MODE_SMUDGE;
  std::vector<float> before = heights();
  aim(128, 128);
  key(KEY_CLICK, 1);
  steps(1);
  aim(128.5f, 128);
  steps(32);
  EXPECT_EQ(heights(), before);
  EXPECT_EQ(status(), "OK");
  aim(132, 128);
  steps(32);
  EXPECT_EQ(status(), "Update needed!");
  EXPECT_FLOAT_EQ(editor_state.smudge_x, 131);  // a foot behind the cursor, toward where it came from
  EXPECT_FLOAT_EQ(editor_state.smudge_z, 128);
  // The ground there is pulled from behind the stroke: on a slope rising
  // along +x a stroke moving +x lowers the samples under the cursor.
  EXPECT_LT(height(66, C), before[(size_t)C * 129 + 66]);
  key(KEY_CLICK, 0);
}

TEST_F(Brushes, GradientPaintBelowStrengthZeroApproachesTheProfile) {
  load_flat(10);
  ASSERT_TRUE(gradient_new());
  point(0, 0).height = 20;
  point(0, 1).height = 20;
  editor_state.mode = MODE_GRADIENT_LINEAR_PAINT;
  editor_strength_slider.value = -1;
  aim(128, 128);
  key(KEY_CLICK, 1);
  steps(1);
  EXPECT_EQ(height(C, C), 15);
  steps(32);
  EXPECT_EQ(height(C, C), 20);
  steps(32);
  EXPECT_EQ(height(C, C), 20);
  key(KEY_CLICK, 0);
  EXPECT_EQ(editor_state.undo_ring.levels, 1);  // gradient strokes push nothing

  // Strength 0 or more paints at once; Add lifts the baseline by the profile.
  load_flat(10);
  ASSERT_TRUE(gradient_new());
  point(0, 1).height = 10;  // a ramp of 10 ft over 50 ft
  editor_state.mode = MODE_GRADIENT_LINEAR_ADD;
  editor_strength_slider.value = 0;
  click(140, 128);
  EXPECT_FLOAT_EQ(height(70, C), 10 + 12 * 0.2f);
  EXPECT_FLOAT_EQ(height(C, C), 10);
}

TEST_F(Brushes, NoBrushStoresAHeightThatIsNotANumber) {
  load_flat(3e38f);
  ASSERT_TRUE(gradient_new());
  point(0, 0).height = 3e38f;
  point(0, 1).height = 3e38f;
  editor_state.mode = MODE_GRADIENT_LINEAR_ADD;
  click(128, 128);
  for (float h : heights()) ASSERT_TRUE(std::isfinite(h));
  EXPECT_EQ(height(C, C), 3e38f);
}

TEST_F(Brushes, SnapFlattensOneCoarseCellToItsTriangles) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> noise(0, 10);
  load(ground_make(6, 2, [&](int, int) { return noise(random); }));
  std::vector<float> before = heights();
  editor_state.mode = MODE_SNAP;
  editor_strength_slider.value = 3;  // 8 ft: cells of 4 samples
  click(21, 23);                     // samples 10, 11: the cell from (8, 8)
  int changed = 0;
  for (int i = 0; i < 129; i++) {
    for (int j = 0; j < 129; j++) {
      size_t k = (size_t)i * 129 + j;
      if (j >= 8 && j <= 12 && i >= 8 && i <= 12) {
        changed++;
        // Level n - 2 of the ground before the snap (the baseline then).
        double fu = (j - 8) / 4.0, fv = (i - 8) / 4.0;
        double h00 = before[8 * 129 + 8], h10 = before[8 * 129 + 12], h01 = before[12 * 129 + 8],
               h11 = before[12 * 129 + 12];
        double expect = fv <= fu ? h00 + (h10 - h00) * fu + (h11 - h10) * fv : h00 + (h01 - h00) * fv + (h11 - h01) * fu;
        ASSERT_NEAR(t()->heights[k], expect, 1e-5) << j << " " << i;
      } else {
        ASSERT_EQ(t()->heights[k], before[k]) << j << " " << i;
      }
    }
  }
  EXPECT_EQ(changed, 25);
}

TEST_F(Brushes, ALockedGroundStaysButTheApplicationCounts) {
  for (int mode : {MODE_RAISE, MODE_SMOOTH, MODE_SNAP}) {
    load(ground_make(6, 2, [](int c, int r) { return (float)((c * 13 + r * 7) % 11); }));
    t()->deform_locked = 1;
    editor_state.mode = mode;
    std::vector<float> before = heights();
    int counter = t()->lod_changes;
    click(128, 128);
    EXPECT_EQ(heights(), before) << mode;
    EXPECT_EQ(status(), "OK") << mode;  // the release's push attempt
    EXPECT_EQ(t()->lod_changes, counter + 1) << mode;
    EXPECT_EQ(t()->modified, 0u) << mode;
    aim(128, 128);
    key(KEY_CLICK, 1);
    steps(1);
    EXPECT_EQ(status(), "Update needed!") << mode;
    key(KEY_CLICK, 0);
  }
}

TEST_F(Brushes, AFarCursorTouchesNothing) {
  load_flat(10);
  std::vector<float> before = heights();
  editor_state.centre_x = 3e37f;
  editor_state.centre_z = -3e37f;
  for (int mode : {MODE_RAISE, MODE_SMOOTH, MODE_SMUDGE, MODE_SNAP, MODE_GRADIENT_RADIAL_PAINT}) {
    editor_state.mode = mode;
    pointer_x = 100000000;
    pointer_y = -100000000;
    key(KEY_CLICK, 1);
    pointer_x -= 10;
    steps(40);
    key(KEY_CLICK, 0);
  }
  for (size_t k = 0; k < before.size(); k++) ASSERT_EQ(t()->heights[k], before[k]);
}

TEST_F(Brushes, LevelSamplersFollowTheCoarseGridOfTheBaseline) {
  // At level n the surface is the ground's own, at any point.
  load(ground_make(6, 2, [](int c, int r) { return std::sin(c * 0.37f) * 5 + std::cos(r * 0.21f) * 3 + c * 0.1f; }));
  std::mt19937 random(11);
  std::uniform_real_distribution<float> where(0, 256);
  for (int k = 0; k < 2000; k++) {
    float x = where(random), z = where(random);
    ASSERT_NEAR(terrain_level_height(t(), 6, x, z), terrain_height(t(), x, z), 1e-4) << x << " " << z;
  }
  // The samplers read the baseline, not the live heights.
  float x = 77.3f, z = 91.9f;
  float level = terrain_level_height(t(), 6, x, z);
  for (int k = 0; k < 129 * 129; k++) t()->heights[k] += 100;
  EXPECT_EQ(terrain_level_height(t(), 6, x, z), level);

  // Coarse levels: only the cell corners count. Corners on two planes that
  // meet along a grid line give those planes; the samples between them are noise.
  for (int level_ : {4, 3, 2}) {
    int c = 1 << (6 - level_);
    auto plane = [](double u, double v) { return u < 64 ? 5 + 0.5 * u - 0.25 * v : 5 + 0.5 * 128 - 0.5 * u - 0.25 * v; };
    load(ground_make(6, 2, [&](int j, int i) {
      return j % c == 0 && i % c == 0 ? (float)plane(j, i) : (float)((j * 31 + i * 17) % 23);
    }));
    for (int k = 0; k < 500; k++) {
      float x_ = where(random), z_ = where(random);
      ASSERT_NEAR(terrain_level_height(t(), level_, x_, z_), plane(x_ / 2, z_ / 2), 1e-3) << level_ << " " << x_;
    }
    for (int i = 0; i < 129; i += 5) {
      for (int j = 0; j < 129; j += 3) ASSERT_NEAR(terrain_level_sample(t(), level_, j, i), plane(j, i), 1e-3);
    }
  }
  // Outside the grid the edge goes on; far or missing coordinates stay finite.
  EXPECT_TRUE(std::isfinite(terrain_level_height(t(), 2, 1e30f, -1e30f)));
  EXPECT_TRUE(std::isfinite(terrain_level_height(t(), 2, NAN, 5)));
}

}  // namespace
