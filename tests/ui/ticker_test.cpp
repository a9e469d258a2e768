// The running-order ticker's layout without a context: the shown entries,
// the cells with places, plates, names and gaps, the blank cell, the
// scrolling, and the lap box.
#include "ui/ticker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/client.h"
#include "physics/rider.h"
#include "platform/vector.h"
#include "race/race_state.h"
#include "race/track.h"

namespace {

struct Ticker : ::testing::Test {
  std::vector<Rider*> riders;
  void SetUp() override {
    race_state_reset();
    track.lap_layout = LapLayout{};
    track.lap_layout.first_count = 3;
    track.lap_layout.normal_count = 4;
  }
  void TearDown() override {
    for (Rider* r : riders) {
      zent_vector_free(&r->gate_times);
      free(r);
    }
    race_state_reset();
    track.lap_layout = LapLayout{};
    for (NetRiderInfo& i : net_client.riders) i.name = nullptr;
  }
  // A rider whose gates were crossed at the given ticks.
  ClassEntry rider_at(int slot, const char* number, std::vector<int> ticks, int kind = RIDER_ROBOT) {
    Rider* r = static_cast<Rider*>(calloc(1, sizeof(Rider)));
    zent_vector_init(&r->gate_times, sizeof(int));
    for (int t : ticks) zent_vector_append(&r->gate_times, &t);
    r->gates_passed = int(ticks.size());
    snprintf(r->number, sizeof r->number, "%s", number);
    riders.push_back(r);
    race_state.riders[slot] = r;
    race_state.kinds[slot] = kind;
    return {slot, int(ticks.size()), ticks.empty() ? 0 : ticks.back()};
  }
};

TEST_F(Ticker, CellsWithPlacesPlatesNamesAndGaps) {
  ClassEntry shown[3] = {rider_at(4, "7", {200, 400, 600}), rider_at(9, "123", {210, 420, 650}),
                         rider_at(2, "45", {230, 500})};
  net_client.riders[4].name = "Ana Pellow";
  net_client.riders[2].name = "Odo Krane";
  TickerCell cells[TICKER_CELLS_MAX];
  // At 0 s the row starts with the leader at x 0; 21.5 units a cell, up to a
  // width of 60: three cells.
  int n = ticker_layout(0, 60, shown, 3, cells);
  ASSERT_EQ(n, 3);
  EXPECT_FLOAT_EQ(cells[0].x, 0);
  EXPECT_FLOAT_EQ(cells[1].x, 21.5f);
  EXPECT_STREQ(cells[0].place, "1");
  EXPECT_STREQ(cells[0].plate, "  7");
  EXPECT_STREQ(cells[1].plate, "123");
  EXPECT_STREQ(cells[0].name, "Ana Pellow");
  EXPECT_EQ(cells[1].name, nullptr);
  EXPECT_STREQ(cells[0].gap, "");  // the leader has none
  // Equal gates: the difference at the last gate, 50 ticks.
  EXPECT_STREQ(cells[1].gap, "  0.391");
  // Fewer gates: at the last gate both crossed, gate 1: 100 ticks.
  EXPECT_STREQ(cells[2].gap, "  0.781");
  EXPECT_STREQ(cells[2].place, "3");
}

TEST_F(Ticker, ScrollsThroughTheEntriesAndABlankCell) {
  ClassEntry shown[2] = {rider_at(0, "1", {100}), rider_at(1, "2", {120})};
  TickerCell cells[TICKER_CELLS_MAX];
  // Half a cell a second: at 3 s the row is 1.5 cells on.
  int n = ticker_layout(3, 60, shown, 2, cells);
  ASSERT_EQ(n, 4);
  EXPECT_FLOAT_EQ(cells[0].x, -0.5f * 21.5f);
  EXPECT_EQ(cells[0].entry, 1);
  EXPECT_EQ(cells[1].entry, -1);  // the blank cell after the last rider
  EXPECT_EQ(cells[2].entry, 0);
  EXPECT_EQ(cells[3].entry, 1);
  // Without riders only the blank cell goes round.
  n = ticker_layout(10, 30, shown, 0, cells);
  for (int i = 0; i < n; i++) EXPECT_EQ(cells[i].entry, -1);
  // Gate times below 1 show no gap.
  ClassEntry early[2] = {rider_at(5, "5", {0}), rider_at(6, "6", {40})};
  ticker_layout(0, 30, early, 2, cells);
  EXPECT_STREQ(cells[1].gap, "");
}

TEST_F(Ticker, EntriesAndTheLapBox) {
  ClassEntry table[3] = {rider_at(0, "1", {1, 2, 3, 4, 5}, RIDER_LOCAL), rider_at(1, "2", {1, 2}),
                         rider_at(2, "3", {1})};
  ClassEntry shown[3];
  EXPECT_EQ(ticker_entries(table, 3, 0, shown), 3);
  // A spectator on-line sees no local rider.
  EXPECT_EQ(ticker_entries(table, 3, 1, shown), 2);
  EXPECT_EQ(shown[0].slot, 1);
  race_state.laps_to_complete = 3;
  int lap;
  struct Case {
    int gates, lap, kind;
  } cases[] = {{2, 0, 0}, {3, 1, 0}, {6, 1, 0}, {7, 2, 1}, {11, 3, 2}};
  for (const Case& c : cases) {
    table[0].gates_passed = c.gates;
    EXPECT_EQ(ticker_lap(table, 3, &lap), c.kind) << c.gates;
    EXPECT_EQ(lap, c.lap) << c.gates;
  }
  // No entries, or no normal lap: lap 0.
  EXPECT_EQ(ticker_lap(table, 0, &lap), 0);
  EXPECT_EQ(lap, 0);
  track.lap_layout.normal_count = 0;
  table[0].gates_passed = 9;
  ticker_lap(table, 3, &lap);
  EXPECT_EQ(lap, 0);
}

}  // namespace
