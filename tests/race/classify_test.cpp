// The running order, the laps of a timed race, the cut-track penalties and
// the results file, on riders whose gate ticks the tests set by hand.
#include "race/classify.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "files/paths.h"
#include "race/race_fixture.h"
#include "net/client.h"
#include "race/track.h"
#include "support/testing.h"

namespace {

// Sets up a track with two gates in lap one and three in each later lap, unless a test calls
// layout again. Race and track state are globals, so TearDown returns the track to no timing and
// removes results.txt, which a classification that turns final can write.
struct ClassifyTest : FlatGroundTest {
  void SetUp() override {
    FlatGroundTest::SetUp();
    layout(2, 3);
    race_state.results_final = 0;
    race_state.duration_ticks = 0;
    race_state.laps = 2;
    race_state.laps_to_complete = 2;
    race_state.halfway_lap = 1;
    race_state.drop_tick = 1000;
    race_state.tick = 100000;
    track.folder_name = "quarnridge";
  }
  void TearDown() override {
    std::filesystem::remove(std::string(search_folder(0)) + "results.txt");
    track.timing_gate_count = 0;
    track.lap_layout = LapLayout{};
    track.folder_name = nullptr;
    FlatGroundTest::TearDown();
  }
  static void layout(int n, int m) {
    track.timing_gate_count = n + m > 0 ? 4 : 0;
    track.lap_layout.first_count = n;
    track.lap_layout.normal_count = m;
  }
  // ticks[k] is the time at gate k, with -1 for a skipped gate. Skipped gates still count in
  // gates_passed, which is the length of the list. Riders are finished unless told otherwise, so a
  // single race_classify call can make the results final.
  Rider* rider(int slot, const std::vector<int>& ticks, int kind = RIDER_LOCAL, bool finished = true) {
    Rider* r = harness->add_rider(slot, slot % 2 ? "kx125" : "crf450(2013)", 50 + 10.0f * slot, 50, 0, kind);
    snprintf(r->number, sizeof r->number, "%d", (slot + 1) % 1000);
    for (size_t k = 0; k < ticks.size(); k++) rider_set_gate_time(r, (int)k, ticks[k]);
    r->gates_passed = (int)ticks.size();
    r->finished = finished;
    return r;
  }
  static const ClassEntry& final_of(int slot) {
    for (int i = 0; i < race_state.class_count; i++)
      if (race_state.final_table[i].slot == slot) return race_state.final_table[i];
    return race_state.final_table[0];
  }
};

TEST_F(ClassifyTest, MoreGatesThenTheEarlierTickThenTheLowerSlot) {
  race_state.results_final = 1;  // the running order only
  rider(0, {});
  rider(1, {1100, 1200});
  rider(2, {1100, 1150});
  rider(3, {1100, 1200, 1300});
  rider(4, {1100, 1200});
  rider(5, {1100, -1});
  race_state.results_final = 0;
  for (int s = 0; s < 6; s++) race_state.riders[s]->finished = 0;
  race_classify();
  // Columns are slot, gates passed and last tick. Slot 5's skipped second gate leaves -1 as its
  // last tick, which sorts before slot 2's 1150. Slots 1 and 4 tie at 1200, so the lower slot
  // leads.
  const int order[][3] = {{3, 3, 1300}, {5, 2, -1}, {2, 2, 1150}, {1, 2, 1200}, {4, 2, 1200}, {0, 0, 0}};
  ASSERT_EQ(race_state.class_count, 6);
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(race_state.class_table[i].slot, order[i][0]) << i;
    EXPECT_EQ(race_state.class_table[i].gates_passed, order[i][1]) << i;
    EXPECT_EQ(race_state.class_table[i].last_gate_tick, order[i][2]) << i;
  }
  EXPECT_EQ(race_state.results_final, 0);
}

TEST_F(ClassifyTest, ATimedRaceEndsTheExtraLapsAfterTheLapInWhichTimeRanOut) {
  // 20 minutes and 2 extra laps; the leader's laps take 3 minutes, so lap 7
  // ends at 21:00, the first crossing after 20:00.
  race_state.duration_ticks = 20 * 60 * 128;
  race_state.laps = 2;
  race_state.laps_to_complete = 1000000;
  race_state.halfway_lap = 1000000;
  const int lap = 3 * 60 * 128;
  std::vector<int> ticks;
  // Gates are 7680 ticks, one minute, apart. The 20 gates make 1 + 18 / 3 = 7 laps, and the last
  // falls 20 * 7680 + 1 = 153601 ticks after the drop, one more than the race's 153600.
  for (int g = 0; g < 2 + 6 * 3; g++) ticks.push_back(race_state.drop_tick + (g + 1) * lap / 3 + 1);
  rider(0, ticks, RIDER_LOCAL, false);
  rider(1, {}, RIDER_ROBOT, false);
  // One tick short of half time, so 1000000 stays; the next tick sets the halfway lap. Laps are
  // counted from the gates passed, even though some of their ticks lie ahead of the clock, which
  // is why seven laps already count here.
  race_state.tick = race_state.drop_tick + 10 * 60 * 128 - 1;
  race_classify();
  EXPECT_EQ(race_state.halfway_lap, 1000000);
  race_state.tick++;
  race_classify();
  EXPECT_EQ(race_state.halfway_lap, 7 + 1);  // the leader's laps so far and one
  race_state.tick = race_state.drop_tick + 20 * 60 * 128 + 100;
  race_classify();
  EXPECT_EQ(race_state.laps_to_complete, 9);
  // The target is fixed once, 7 laps + 2 extra = 9; a repeated call must not add the extra laps
  // again.
  race_classify();
  EXPECT_EQ(race_state.laps_to_complete, 9);

  // A race of laps only keeps its numbers.
  race_state.duration_ticks = 0;
  race_state.laps_to_complete = 5;
  race_state.halfway_lap = 3;
  race_classify();
  EXPECT_EQ(race_state.laps_to_complete, 5);
  EXPECT_EQ(race_state.halfway_lap, 3);
}

TEST_F(ClassifyTest, SkippedGatesCostWhatTheFieldNeededPlusASecond) {
  layout(10, 10);
  // Gates 2 to 5: 15 s for the others, 10 s for the cutter who skipped 3 and 4.
  rider(0, {1100, 1200, 1300, 1900, 2500, 1300 + 1920});
  rider(1, {1150, 1250, 1350, 1950, 2550, 1350 + 1920});
  // The span from gate 2 to gate 5 should take 1920 + 128 = 2048 ticks. This rider took 1280, so
  // 768 ticks, six seconds, are added: 2600 would have led the others' 3220 and 3270, but 3368
  // comes last.
  rider(2, {1120, 1220, 1320, -1, -1, 1320 + 1280});
  race_classify();
  ASSERT_EQ(race_state.results_final, 1);
  EXPECT_EQ(final_of(2).last_gate_tick, 1320 + 1280 + 6 * 128);
  EXPECT_EQ(final_of(0).last_gate_tick, 1300 + 1920);
  EXPECT_EQ(race_state.final_table[2].slot, 2);
}

TEST_F(ClassifyTest, MissingGatesAtTheStartCountFromTickZero) {
  layout(10, 10);
  rider(0, {1000, 2000, 3000});
  rider(1, {-1, -1, 1000});
  race_classify();
  // Expected 3000 + 128 from tick 0; the cutter was there at 1000.
  EXPECT_EQ(final_of(1).last_gate_tick, 1000 + 2128);
}

TEST_F(ClassifyTest, APenaltyLongerThanTheBestLapCostsLaps) {
  layout(2, 3);
  race_state.drop_tick = 0;
  // Laps 2 and 3 of 60 s each; gate 8 skipped, gate 9 ten seconds after 7.
  std::vector<int> x = {100, 200, 2000, 4000, 7880, 9000, 10880, 15560, -1, 16840};
  // Gates 4 to 6 took the other rider 32584 ticks and the cutter 3000, so
  // the span 7 to 9 is expected to take 17792 ticks: 130 s of penalty.
  std::vector<int> y = {100, 200, 300, 400, 500, 600, 500 + 32584};
  rider(0, x);
  rider(1, y);
  race_classify();
  const ClassEntry& e = final_of(0);
  // The penalty is 17792 + 128 - 1280 = 16640 ticks against a best lap of 7680: two laps of three
  // gates come off, and the remaining 1280 ticks are added to the last tick. Lap one, 200 ticks
  // long, does not compete for best lap.
  EXPECT_EQ(e.gates_passed, 10 - 2 * 3);
  EXPECT_EQ(e.last_gate_tick, 16840 + 10 * 128);
  EXPECT_EQ(final_best_lap[0], 2);

  // A best lap of negative length (gate ticks from outside) converts nothing.
  race_state.results_final = 0;
  // Lap 3 now runs from 7880 to 7000, which is -880 ticks. Dividing the penalty by that would give
  // a negative number of laps, so the gates must stay at ten.
  x[7] = 7000;
  rider(0, x);
  race_classify();
  EXPECT_EQ(final_of(0).gates_passed, 10);
}

TEST_F(ClassifyTest, ExpectedSpanIsAMinuteWhenNobodyRodeIt) {
  race_state.results_final = 1;
  rider(0, {1100, -1});
  race_state.results_final = 0;
  race_state.riders[0]->finished = 0;
  race_classify();
  EXPECT_EQ(expected_span_ticks(0, 1), 7680);
  EXPECT_EQ(expected_span_ticks(5, 9), 7680);
}

TEST_F(ClassifyTest, TheResultsWaitForEveryRiderToBeDone) {
  rider(0, {1100, 1200});
  Rider* robot = rider(1, {1150}, RIDER_ROBOT, false);
  race_classify();
  EXPECT_EQ(race_state.results_final, 0);  // a robot still riding
  robot->finished = 1;

  // A replayed rider is done once its states ended more than 10 s ago.
  Rider* ghost = rider(2, {1170}, RIDER_REPLAYED, false);
  uint8_t frame[STATE_FRAME_SIZE] = {};
  // A newest state exactly 1280 ticks old still counts as riding. The limit is strict, so the
  // tick++ below, which makes it 1281, lets the results turn final.
  add_state_to_history(2, frame, race_state.tick - 1280);
  race_classify();
  EXPECT_EQ(race_state.results_final, 0);
  race_state.tick++;
  race_classify();
  EXPECT_EQ(race_state.results_final, 1);
  (void)ghost;

  // An empty history counts as newest -1.
  race_state.results_final = 0;
  history_clear_all();
  race_state.tick = 1279;
  race_classify();
  EXPECT_EQ(race_state.results_final, 0);
  race_state.tick = 1280;
  race_classify();
  EXPECT_EQ(race_state.results_final, 1);
}

TEST_F(ClassifyTest, OnlineRidersGoneQuietAreDone) {
  net_set_online(0, 0);
  rider(0, {1100}, RIDER_LOCAL, false);
  rider(1, {1100}, RIDER_REPLAYED, false);
  // Online, a replayed slot is judged by the last tick heard from the net, and a second of silence
  // is enough: 127 ticks is still riding, 128 is done. Slot 0 is local and holds the results until
  // its finished flag is set.
  net_client.riders[1].newest_tick = race_state.tick - 127;
  race_classify();
  EXPECT_EQ(race_state.results_final, 0);
  race_state.riders[0]->finished = 1;
  race_classify();
  EXPECT_EQ(race_state.results_final, 0);  // slot 1 was heard from 127 ticks ago
  net_client.riders[1].newest_tick = race_state.tick - 128;
  race_classify();
  EXPECT_EQ(race_state.results_final, 1);
  net_set_offline();
  net_client.riders[1] = NetRiderInfo{};
}

TEST_F(ClassifyTest, ATrackWithoutTimingNeverDivides) {
  // With no gates in a lap, turning gates into laps would divide by zero. Tick 100000 is past both
  // half time and the end at 1000 + 1000, so both settings are tried: halfway becomes 0 + 1, and
  // laps_to_complete keeps its value.
  layout(0, 0);
  rider(0, {}, RIDER_LOCAL, true);
  race_state.duration_ticks = 1000;
  race_state.laps_to_complete = 1000000;
  race_state.halfway_lap = 1000000;
  race_classify();
  EXPECT_EQ(race_state.halfway_lap, 1);
  EXPECT_EQ(race_state.laps_to_complete, 1000000);
  EXPECT_EQ(laps_of_gates(5), 0);
  EXPECT_EQ(race_state.results_final, 1);
}

struct ResultsTest : ClassifyTest {
  std::string home;
  void SetUp() override {
    ClassifyTest::SetUp();
    home = search_folder(0);
    std::filesystem::remove(home + "results.txt");
  }
  void TearDown() override {
    std::filesystem::remove_all(home + "results.txt.part");
    std::filesystem::remove(home + "results.txt");
    ClassifyTest::TearDown();
  }
  // Eight gates are 2 + 3 + 3, so three laps, with the drop at 1000. Slot 2 skips gate 3 and gets
  // 128 ticks of penalty, which still leaves it second: 7828 against slot 1's 8000.
  void three_riders() {
    rider(0, {1500, 2000, 3000, 4000, 5000, 6000, 7000, 7600});
    rider(1, {1600, 2100, 3100, 4100, 5200, 6200, 7200, 8000});
    rider(2, {1550, 2050, 3050, -1, 4900, 5900, 6900, 7700});
  }
};

TEST_F(ResultsTest, TheResultsFileByteByByte) {
  three_riders();
  long before = (long)time(nullptr);
  race_classify();
  long after = (long)time(nullptr);
  ASSERT_EQ(race_state.results_final, 1);
  std::string text = file_read_all(home + "results.txt");
  const std::string head = "Time=0.00|Laps=2|Track=quarnridge|Date=";
  ASSERT_EQ(text.substr(0, head.size()), head);
  size_t end = text.find("\r\n");
  long date = std::atol(text.substr(head.size(), end - head.size()).c_str());
  EXPECT_GE(date, before);
  EXPECT_LE(date, after);
  const std::string rest =
      "\r\n"
      " No. |         Bike | Laps | Total Time | BLap |  Best Time\r\n"
      "   1 | crf450(2013) |    3 |   0:51.562 |    3 |   0:20.312\r\n"
      "   3 | crf450(2013) |    3 |   0:53.343 |    3 |   0:21.875\r\n"
      "   2 |        kx125 |    3 |   0:54.687 |    3 |   0:21.875\r\n"
      "\r\n8\r\n"
      "   3.906    7.812\r\n  15.625   23.438   31.250\r\n  39.062   46.875   51.562\r\n"
      "\r\n8\r\n"
      "   4.297    8.203\r\n  16.016       -1   30.469\r\n  38.281   46.094   52.344\r\n"
      "\r\n8\r\n"
      "   4.688    8.594\r\n  16.406   24.219   32.812\r\n  40.625   48.438   54.688\r\n";
  // Total times are cut to milliseconds while gate times are rounded: slot 1's 7000 ticks are
  // 54.6875 s, shown as 0:54.687 and as 54.688. Slot 2's total of 0:53.343 includes the penalty;
  // its gate list ends at the plain 52.344.
  EXPECT_EQ(text.substr(end), rest);
  EXPECT_FALSE(std::filesystem::exists(home + "results.txt.part"));
  // Written once: the results are final now.
  std::filesystem::remove(home + "results.txt");
  race_classify();
  EXPECT_FALSE(std::filesystem::exists(home + "results.txt"));
}

TEST_F(ResultsTest, AFailedWriteKeepsTheOldFile) {
  file_write_all(home + "results.txt", "old results");
  // The text goes to results.txt.part first, and a folder of that name cannot be opened for
  // writing. The results turn final all the same, so the write is not tried again.
  std::filesystem::create_directories(home + "results.txt.part");
  three_riders();
  race_classify();
  EXPECT_EQ(race_state.results_final, 1);
  EXPECT_EQ(file_read_all(home + "results.txt"), "old results");
}

TEST_F(ResultsTest, NoFileWhileTheLeaderHasNotFinished) {
  // With no states in its history this rider counts as done at tick 100000, so the results turn
  // final. Its finished flag is still 0, and that keeps the file from being written.
  rider(0, {1500, 2000}, RIDER_REPLAYED, false);
  race_classify();
  EXPECT_EQ(race_state.results_final, 1);  // a replayed rider gone quiet
  EXPECT_FALSE(std::filesystem::exists(home + "results.txt"));
}

}  // namespace
