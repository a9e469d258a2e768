/*
 * Checks the engine profiles built into the program: two computed waveforms, the one-row tables
 * that point into them, the profiles that join a table to torque limits and an exhaust pipe, and
 * the choice of profile by engine class. The expected values are recomputed here from the
 * formulas. The last tests cover engine_pipe_taps, which turns a pipe's length into the ring
 * offsets and gains that the synthesiser feeds back.
 */
#include "sound/engine_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

const double PI = 3.14159265358979;

TEST(EngineProfileTest, BuiltInWaveformsFollowTheirFormulas) {
  const EngineBuiltins* b = engine_profiles_builtin();
  for (int i = 0; i < ENGINE_WAVE_SAMPLES; i++) {
    // The division is done in float and widened afterwards, so the formulas below start from a
    // single-precision position.
    double x = static_cast<float>(i) / 1023.0f;
    double e = 0.5 * (std::fabs(std::sin(3 * PI * x + 0.5246)) - 0.5);
    // Both waves open with a burst in the first quarter, faded by 1 - 4x so that it reaches zero
    // at x = 0.25 without a jump. The four-stroke's burst is two full sine periods laid over the
    // rectified hum e, the two-stroke's a single period over silence.
    double four = x < 0.25 ? e + std::sin(16 * PI * x) * (1 - 4 * x) : e;
    double two = x < 0.25 ? std::sin(8 * PI * x) * (1 - 4 * x) : 0;
    ASSERT_NEAR(b->four_stroke[i], four, 2e-5) << i;
    ASSERT_NEAR(b->two_stroke[i], two, 2e-5) << i;
    ASSERT_FLOAT_EQ(b->four_stroke_quarter[i], b->four_stroke[i] * 0.25f);
    ASSERT_FLOAT_EQ(b->two_stroke_quarter[i], b->two_stroke[i] * 0.25f);
  }
  // The last sample lies at x = 1 exactly; the two-stroke is silent after its first quarter.
  EXPECT_NEAR(b->four_stroke[1023], 0.5 * (std::fabs(std::sin(3 * PI + 0.5246)) - 0.5), 1e-6);
  // Sample 256 is the first past the burst: 256 / 1023 = 0.2502, while 255 / 1023 = 0.2493 still
  // lies inside.
  EXPECT_EQ(b->two_stroke[256], 0.0f);
  EXPECT_EQ(b->two_stroke[0], 0.0f);
}

TEST(EngineProfileTest, BuiltInTablesHoldTheQuarterAndTheFullWave) {
  const EngineBuiltins* b = engine_profiles_builtin();
  struct Case {
    const SoundTable* table;
    const char* name;
    const float* quarter;
    const float* full;
  } cases[] = {
      {&b->four_stroke_table, "default_four_stroke", b->four_stroke_quarter, b->four_stroke},
      {&b->two_stroke_table, "default_two_stroke", b->two_stroke_quarter, b->two_stroke},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.table->name, c.name);
    ASSERT_EQ(c.table->rows, 1);
    ASSERT_EQ(c.table->columns, 2);
    for (int col = 0; col < 2; col++) {
      const SoundCell& cell = c.table->cells[col];
      // Pointers are compared: the tables refer to the shared waveforms and hold no copies. Column
      // key 0 is the quarter wave for no load, key 1 the full wave for full load.
      EXPECT_EQ(cell.samples, col == 0 ? c.quarter : c.full);
      EXPECT_EQ(cell.sample_count, 1024);
      EXPECT_EQ(cell.cycles, 1);
      EXPECT_EQ(cell.remap, nullptr);
      EXPECT_EQ(cell.row_key, 0.0f);
      EXPECT_EQ(cell.column_key, static_cast<float>(col));
    }
  }
}

TEST(EngineProfileTest, BuiltInProfilesByEngineClass) {
  const EngineBuiltins* b = engine_profiles_builtin();
  struct Case {
    const char* engine_class;
    const EngineProfile* profile;
    const SoundTable* table;
    float cycles, low, high;
  } cases[] = {
      {"450f", &b->four_stroke_profile, &b->four_stroke_table, 0.5f, -2.5f, 2.5f},
      {"250f", &b->four_stroke_profile, &b->four_stroke_table, 0.5f, -2.5f, 2.5f},
      {"250", &b->two_stroke_profile, &b->two_stroke_table, 1.0f, -3.5f, 3.5f},
      {"125", &b->two_stroke_profile, &b->two_stroke_table, 1.0f, -3.5f, 3.5f},
      {"50", &b->class50_profile, &b->two_stroke_table, 1.0f, -3.5f, 1.5f},
      {"50f", &b->four_stroke_profile, &b->four_stroke_table, 0.5f, -2.5f, 2.5f},
      {nullptr, &b->two_stroke_profile, &b->two_stroke_table, 1.0f, -3.5f, 3.5f},
  };
  // Profiles are matched by address. "50" has a profile of its own over the two-stroke table,
  // "50f" falls in with the four-strokes, and no class at all counts as a two-stroke.
  for (const Case& c : cases) {
    const EngineProfile* p = engine_profile_for_class(c.engine_class);
    SCOPED_TRACE(c.engine_class ? c.engine_class : "(none)");
    EXPECT_EQ(p, c.profile);
    EXPECT_EQ(p->table, c.table);
    EXPECT_EQ(p->cycles_per_revolution, c.cycles);
    EXPECT_EQ(p->lowtorque, c.low);
    EXPECT_EQ(p->hightorque, c.high);
    EXPECT_EQ(p->minrpm, 1000);
    EXPECT_EQ(p->bias_count, 1);
    EXPECT_EQ(p->bias[0], 0);
    EXPECT_EQ(p->scale_count, 1);
    EXPECT_EQ(p->scale[0], 1);
  }
  // The two-stroke pipe: 1.75 ft gives 135 samples on the first tap.
  EXPECT_EQ(b->two_stroke_profile.tap_offsets[0], 32768 - 135);
  EXPECT_FLOAT_EQ(b->two_stroke_profile.tap_gains[0], -0.75f / 16);
}

TEST(EngineProfileTest, FourStrokePipeTaps) {
  const EngineProfile& p = engine_profiles_builtin()->four_stroke_profile;
  EXPECT_EQ(p.tap_offsets[0], 32382);  // 386 samples: 10 ft at 1140.63 ft/s
  // The last tap takes the whole spread: with j = 15 and q = 1, (j + q * q) / 16 is 1. The delay
  // comes to 315 samples against 386 on the first tap.
  int shortest = static_cast<int>(2 * (5.0f - 0.9182072f) / 1140.63f * 44100);
  EXPECT_EQ(p.tap_offsets[15], 32768 - shortest);
  for (int i = 0; i < 16; i++) {
    EXPECT_FLOAT_EQ(p.tap_gains[i], -0.85f / 16) << i;
    if (i > 0) {
      EXPECT_GE(p.tap_offsets[i], p.tap_offsets[i - 1]) << "taps shorten along the pipe";
    }
    float j = static_cast<float>(i), q = j / 15;
    float length = 5.0f - 0.9182072f * (j + q * q) / 16;
    EXPECT_EQ(p.tap_offsets[i], 32768 - static_cast<int>(2 * length / 1140.63f * 44100)) << i;
  }
}

TEST(EngineProfileTest, PipeTapRangesAndClamps) {
  struct Case {
    const char* what;
    float length, spread, gain;
    int first, last;
    int changed_first, changed_last;
    float tap_gain;
    int first_delay, last_delay;
  } cases[] = {
      {"first above last keeps one tap", 3, 1, -0.5f, 4, 2, 4, 4, -0.5f, 231, 231},
      {"a range clamped into 0..15", 3, 0, 1, -5, 40, 0, 15, 1.0f / 16, 231, 231},
      {"spread beyond the length stops at zero", 2, 10, 1, 0, 1, 0, 1, 0.5f, 154, 0},
      {"a pipe too long for the ring", 1000, 0, 1, 0, 0, 0, 0, 1, 32767, 32767},
      {"a negative pipe reads the present", -3, 0, 1, 7, 7, 7, 7, 1, 0, 0},
      {"a broken length reads the present", NAN, 0, 1, 3, 3, 3, 3, 1, 0, 0},
  };
  // A pipe of 3 ft delays by 2 x 3 / 1140.63 x 44100 = 231 samples. The gain is shared among the
  // taps in the range, so 1 over two taps is 0.5 each. In that case the second tap's length would
  // be 2 - 10 ft, which is held at a delay of 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineProfile p;
    memset(&p, 0, sizeof p);
    for (int i = 0; i < 16; i++) {
      // Marker values that no valid tap can have, so a write outside the range shows up below.
      p.tap_offsets[i] = -1;
      p.tap_gains[i] = 99;
    }
    engine_pipe_taps(&p, c.length, c.spread, c.gain, c.first, c.last);
    for (int i = 0; i < 16; i++) {
      bool inside = i >= c.changed_first && i <= c.changed_last;
      if (!inside) {
        EXPECT_EQ(p.tap_offsets[i], -1) << i;
        EXPECT_EQ(p.tap_gains[i], 99) << i;
        continue;
      }
      EXPECT_FLOAT_EQ(p.tap_gains[i], c.tap_gain) << i;
      // Offsets of 1 to 32768 mean delays of 32767 down to 0, which is as far back as the ring
      // reaches.
      EXPECT_GE(p.tap_offsets[i], 1) << i;
      EXPECT_LE(p.tap_offsets[i], 32768) << i;
    }
    EXPECT_EQ(32768 - p.tap_offsets[c.changed_first], c.first_delay);
    EXPECT_EQ(32768 - p.tap_offsets[c.changed_last], c.last_delay);
  }
}

}  // namespace
