// The engine sounds the game ships, read from the built data as the game
// reads them: a ".braap" for every engine class, the tables they name and
// the recordings in those.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "files/index.h"
#include "files/paths.h"
#include "files/stream.h"
#include "sound/engine_synth.h"
#include "sound_fixture.h"
#include "sound/sound_files.h"
#include "support/testing.h"

namespace {

// Runs on the built data with an empty home folder of its own. The members' order matters: user
// takes its path from home, so home has to be constructed first and is destroyed after it.
struct DefaultSoundsTest : ::testing::Test {
  TempFolder home;
  EnvGuard log{"ZENT_LOGFILE", "/dev/null"};
  EnvGuard user{"XDG_DATA_HOME", home.path.c_str()};
  EnvGuard data{"VL_HOME", VELMORA_BUILD_DIR};
  TestSynth synth = synth_make();

  void SetUp() override {
    // The guards have already set the environment when this runs, so the folders and the file
    // index are worked out anew from it, not kept from an earlier test.
    search_folders_reset_for_test();
    file_index_reset_for_test();
    sound_caches_reset_for_test();
  }
  void TearDown() override {
    sound_caches_reset_for_test();
    search_folders_reset_for_test();
    file_index_reset_for_test();
  }
};

// Root mean square of the cell's samples, its loudness regardless of sign. The cell must hold at
// least one sample, as the sum is divided by the count.
double rms(const SoundCell& cell) {
  double sum = 0;
  for (int i = 0; i < cell.sample_count; i++) sum += double(cell.samples[i]) * cell.samples[i];
  return std::sqrt(sum / cell.sample_count);
}

TEST_F(DefaultSoundsTest, EveryClassHasItsProfile) {
  struct Case {
    const char* engine_class;
    const char* table;  // null: the built-in one
  } cases[] = {
      {"450f", "@sounds/450f.table"}, {"250f", "@sounds/250f.table"}, {"250", "@sounds/250.table"},
      {"125", "@sounds/125.table"},   {"50", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine_class);
    // A look without a file of its own falls to the class default.
    engine_sound_setup_class(synth.get(), c.engine_class, "@nosuchbike-red.png");
    const EngineProfile& p = synth->profile;
    if (c.table) {
      EXPECT_STREQ(p.table->name, c.table);
    } else {
      // Without a table of its own the class keeps the built-in one, so the same pointer is
      // expected, not just an equal name.
      EXPECT_EQ(p.table, engine_profile_for_class(c.engine_class)->table);
    }
    EXPECT_NE(p.minrpm, 1000) << "the file sets its own";
    EXPECT_GT(p.hightorque, p.lowtorque);
    // The built-in profiles have a single bias and a single scale, so three or more can only have
    // come from the file.
    EXPECT_GE(p.bias_count, 3);
    EXPECT_GE(p.scale_count, 3);
    int sounding = 0;
    for (float g : p.tap_gains) sounding += g != 0;
    EXPECT_GE(sounding, 12) << "the file's pipe";
  }
}

TEST_F(DefaultSoundsTest, TablesHoldWholeCyclesThatDiffer) {
  bool some_remap = false;
  for (const char* name : {"@sounds/450f.table", "@sounds/250f.table", "@sounds/250.table", "@sounds/125.table"}) {
    SCOPED_TRACE(name);
    const SoundTable* t = sound_table_get(name);
    ASSERT_NE(t, nullptr);
    EXPECT_GE(t->rows, 3);
    EXPECT_GE(t->columns, 2);
    // Cells lie row after row, so row r, column c is cells[r * columns + c]. Row keys must rise
    // strictly, and the first and last columns hold the lowest and the highest load.
    for (int r = 0; r < t->rows; r++) {
      if (r > 0) {
        EXPECT_GT(t->cells[r * t->columns].row_key, t->cells[(r - 1) * t->columns].row_key);
      }
      const SoundCell& quiet = t->cells[r * t->columns];
      const SoundCell& loud = t->cells[r * t->columns + t->columns - 1];
      EXPECT_GT(rms(loud), 1.5 * rms(quiet)) << "row " << r << ": full load is louder";
      for (int c = 0; c < t->columns; c++) {
        const SoundCell& cell = t->cells[r * t->columns + c];
        some_remap |= cell.remap != nullptr;
        ASSERT_GE(cell.cycles, 4);
        ASSERT_EQ(cell.sample_count % cell.cycles, 0);
        int period = cell.sample_count / cell.cycles;
        // A recording, not one cycle repeated: its first two cycles differ.
        double difference = 0;
        // The mean absolute difference between cycle 0 and cycle 1. The asserts above guarantee at
        // least four whole cycles, so i + period stays inside the recording.
        for (int i = 0; i < period; i++) difference += std::fabs(cell.samples[i] - cell.samples[i + period]);
        EXPECT_GT(difference / period, 1e-3) << r << "," << c;
        float peak = 0;
        for (int i = 0; i < cell.sample_count; i++) peak = std::fmax(peak, std::fabs(cell.samples[i]));
        EXPECT_LE(peak, 0.86f);
        EXPECT_GT(peak, 0.02f);
      }
    }
  }
  EXPECT_TRUE(some_remap);
}

// A 450 revving from idle to the limiter through its shipped sound: heard
// all the way, its firing rate following the revs.
TEST_F(DefaultSoundsTest, ARevSweepSounds) {
  engine_sound_setup_class(synth.get(), "450f", nullptr);
  double level[2] = {0, 0};
  for (int block = 0; block < 120; block++) {
    float rpm = 1500 + 90.0f * block;
    // Each block of 735 samples is 1/60 s at 44100 Hz, so the sweep lasts two seconds. It reaches
    // 6810 rpm with the throttle closed and ends at 1500 + 90 x 119 = 12210 rpm with it open.
    engine_sound_generate(synth.get(), 735, rpm, block < 60 ? -3.0f : 20.0f);
    double sum = 0;
    for (int k = 0; k < 735; k++) {
      // Walks back from the newest sample; the mask wraps the index round the ring of 32768, also
      // when write_pos - 1 - k is negative.
      float s = synth->ring[(synth->write_pos - 1 - k) & 32767];
      ASSERT_TRUE(std::isfinite(s));
      sum += double(s) * s;
    }
    level[block < 60 ? 0 : 1] += sum;
  }
  EXPECT_GT(level[0], 0);
  EXPECT_GT(level[1], 2 * level[0]) << "open throttle is louder than closed";
  // 12210 rpm at half a cycle per revolution is 101.75 Hz. The margin covers the file's bias and
  // scale, and the last cycle having begun at slightly lower revs.
  EXPECT_NEAR(synth->cycle_hz, (1500 + 90.0f * 119) * 0.5f / 60, 20);
}

}  // namespace
