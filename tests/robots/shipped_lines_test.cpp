// The racing lines the game ships with its sample track, as the restart
// reads them for each skill: whole files of the built lap layout, every line
// with a line that may follow it, the start lines where the riders stand,
// samples a quarter second of travel apart and on the ground where the bike
// rides it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "physics/rider.h"
#include "race/race_step.h"
#include "race/track_fixture.h"
#include "robots/line_plan.h"
#include "robots/lines.h"
#include "terrain/terrain.h"
#include "ui/settings.h"

namespace {

struct ShippedLines : TrackFixture, ::testing::WithParamInterface<int> {
  const char* const skill_files[3] = {"lines_novice", "lines_amateur", "lines_expert"};
  void SetUp() override {
    TrackFixture::SetUp();
    track_choice.selected = 1;  // quarnridge
  }
  // One robot at the first start gate, its skill's lines read.
  void start() {
    int lineup[RACE_SLOTS] = {LINEUP_ROBOT};
    race_state.tick = 0;
    ASSERT_EQ(race_restart(lineup, 0, 0, 0, 3, GetParam()), 1);
    ASSERT_EQ(lines_skill_loaded, GetParam());
  }
};

TEST_P(ShippedLines, TheFileReadsBackWholeForTheBuiltLapLayout) {
  start();
  std::string text = read(skill_files[GetParam()]);
  ASSERT_NE(text, "");
  char header[32];
  snprintf(header, sizeof header, "ct03 %d\n", line_store_rows);
  EXPECT_EQ(text.substr(0, strlen(header)), header);
  EXPECT_EQ(line_store_rows, track.lap_layout.first_segments + track.lap_layout.normal_segments);
  // Header, a count per row, then per line its statistics and samples.
  size_t file_lines = (size_t)std::count(text.begin(), text.end(), '\n');
  size_t held = 1 + (size_t)line_store_rows;
  for (int r = 0; r < line_store_rows; r++) {
    int in_row = 0;
    for (int i = 0; i < LINE_SLOTS; i++) {
      const LineSlot& s = line_row(r)[i];
      if (s.count <= 0) continue;
      in_row++;
      held += 1 + (size_t)s.count;
      EXPECT_EQ(s.tests, 0);
      EXPECT_EQ(s.fails, 0);
      EXPECT_EQ(s.best_end, LINE_NO_TIME);
      EXPECT_GT(s.mid_ticks, 0);
      EXPECT_GT(s.end_ticks, s.mid_ticks);
    }
    EXPECT_GT(in_row, 0) << "row " << r;
    EXPECT_LE(in_row, 30) << "row " << r << " leaves room to learn";
  }
  EXPECT_EQ(held, file_lines) << "every line of the file is in the store";
}

TEST_P(ShippedLines, EveryLineHasALineThatMayFollowIt) {
  start();
  for (int r = 0; r < line_store_rows; r++) {
    const LineSlot* next = line_row(line_row_next(r));
    for (int i = 0; i < LINE_SLOTS; i++) {
      const LineSlot& s = line_row(r)[i];
      if (s.count <= 0) continue;
      bool followed = false;
      for (int x = 0; x < LINE_SLOTS && !followed; x++) followed = next[x].count > 0 && lines_connect(&s, &next[x]);
      EXPECT_TRUE(followed) << "row " << r << " slot " << i;
    }
  }
}

TEST_P(ShippedLines, TheStartLinesBeginWhereTheFirstRowStands) {
  start();
  const LineSlot* row = line_row(0);
  for (int g = 0; g < track.start_gate_count; g++) {
    const StartGate& gate = track.start_gates[g];
    float x = gate.x + 0.625f * std::sin(gate.angle), z = gate.z + 0.625f * std::cos(gate.angle);
    float nearest = 1e9f;
    for (int i = 0; i < LINE_SLOTS; i++)
      if (row[i].count > 0) nearest = std::min(nearest, std::hypot(row[i].samples[0].x - x, row[i].samples[0].z - z));
    EXPECT_LT(nearest, 1.0f) << "start gate " << g;
  }
}

// Samples are a quarter second of travel apart at their speeds, and those
// ridden on the ground lie where the standing bike's frame would be.
TEST_P(ShippedLines, SamplesFollowTheirSpeedsOverTheGround) {
  start();
  // The robot's own frame over the ground as it stands at the gate.
  while (race_state.tick < race_state.drop_tick - 128) race_step();
  const double* P = dBodyGetPosition(rider_frame_body(race_state.riders[0]));
  const Terrain* ground = track_terrain();
  float frame = (float)P[1] - terrain_height(ground, (float)P[0], (float)P[2]);
  ASSERT_GT(frame, 1.0f);
  for (int r = 0; r < line_store_rows; r++)
    for (int i = 0; i < LINE_SLOTS; i++) {
      const LineSlot& s = line_row(r)[i];
      for (int k = 0; k < s.count; k++) {
        const LineSample& a = s.samples[k];
        if (a.speed > 0) {
          float over = a.y - terrain_height(ground, a.x, a.z);
          ASSERT_NEAR(over, frame, 1.0f) << "row " << r << " slot " << i << " sample " << k;
        }
        if (k + 1 == s.count) continue;
        const LineSample& b = s.samples[k + 1];
        float step = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
        float travel = 0.25f * 0.5f * (std::fabs(a.speed) + std::fabs(b.speed));
        ASSERT_NEAR(step, travel, 0.5f + 0.15f * travel) << "row " << r << " slot " << i << " sample " << k;
      }
    }
}

std::string skill_name(const ::testing::TestParamInfo<int>& skill) {
  const char* const skills[3] = {"novice", "amateur", "expert"};
  return skills[skill.param];
}

INSTANTIATE_TEST_SUITE_P(Skills, ShippedLines, ::testing::Values(0, 1, 2), skill_name);

}  // namespace
