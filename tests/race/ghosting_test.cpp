#include "race/ghosting.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/app_state.h"
#include "net/client.h"
#include "race/classify.h"
#include "race/race_fixture.h"
#include "race/track.h"

namespace {

// A track of four gates a lap, riders whose gates the tests set, the race
// 100 s after the drop.
struct GhostTest : FlatGroundTest {
  void SetUp() override {
    FlatGroundTest::SetUp();
    track.timing_gate_count = 4;
    track.lap_layout.first_count = 4;
    track.lap_layout.normal_count = 4;
    race_state.drop_tick = 0;
    race_state.tick = 100 * 128;
    race_state.results_final = 0;
    race_state.laps_to_complete = 5;
    ghost_rules_reset();
  }
  void TearDown() override {
    track.timing_gate_count = 0;
    track.lap_layout = LapLayout{};
    net_set_offline();
    for (NetRiderInfo& i : net_client.riders) i = NetRiderInfo{};
    app_state.watched_slot = 0;
    FlatGroundTest::TearDown();
  }
  Rider* rider(int slot, const std::vector<int>& ticks, int kind = RIDER_LOCAL) {
    Rider* r = harness->add_rider(slot, "crf450(2013)", 50 + 10.0f * slot, 50, 0, kind);
    for (size_t k = 0; k < ticks.size(); k++) rider_set_gate_time(r, (int)k, ticks[k]);
    r->gates_passed = (int)ticks.size();
    return r;
  }
  // The running order, with everyone still riding.
  static void classify() {
    race_state.results_final = 0;
    race_classify();
  }
};

TEST_F(GhostTest, ASpanFarSlowerThanTheLeadersIsSlow) {
  rider(0, {1000, 1000 + 20 * 128, 1000 + 40 * 128});  // the leader: 20 s from gate 0 to 1
  Rider* slow = rider(1, {1000, 1000 + 40 * 128});
  Rider* close = rider(2, {1000, 1000 + 39 * 128});
  classify();
  EXPECT_EQ(rider_slow_at_gate(slow, 1), 1);  // 40 >= 1.5 * 20 + 10
  EXPECT_EQ(rider_slow_at_gate(close, 1), 0);
  // Gate 2: the only rider with more than two gates has no reference
  // further on, and a span nobody ahead has ridden is never slow.
  EXPECT_EQ(rider_slow_at_gate(slow, 3), 0);
  ghost_rules.off_course_scale = 1.0f;
  EXPECT_EQ(rider_slow_at_gate(close, 1), 1);
}

TEST_F(GhostTest, SkippersAreMeasuredFromTheirLastRecordedGateOrTheDrop) {
  rider(0, {1000, 2000, 2000 + 20 * 128, 5000, 6000});
  Rider* skipper = rider(1, {1000, -1, 2000 + 40 * 128});
  Rider* early = rider(2, {-1, -1, -1, 20 * 128 + 40 * 128});
  classify();
  // Gate 2 measured from gate 0 (gate 1 was skipped): 48 s after it, where
  // the leader's 20 s allow 1.5 * 20 + 10.
  EXPECT_EQ(rider_slow_at_gate(skipper, 2), 1);
  // From the drop (tick 0) to gate 3, against the leader's span 2-3 of
  // 5000 - 4560 = 440 ticks.
  EXPECT_EQ(rider_slow_at_gate(early, 3), 1);
  // Not yet at gate 3: measured up to now.
  EXPECT_EQ(rider_slow_at_gate(skipper, 3), 1);
}

TEST_F(GhostTest, ThePaceRuleWaitsForTheWindowAndASecondRider) {
  net_set_online(0, 0);
  rider(0, {1000, 1000 + 20 * 128, 1000 + 40 * 128, 1000 + 60 * 128});
  rider(1, {1000, 1000 + 80 * 128}, RIDER_REPLAYED);
  net_client.riders[1].newest_tick = race_state.tick;
  uint8_t frame[STATE_FRAME_SIZE] = {};
  add_state_to_history(1, frame, race_state.tick);
  classify();
  EXPECT_EQ(rider_ghost_to_client(1), 1);
  EXPECT_EQ(rider_ghosted(1), 1);
  race_state.tick = 9 * 128;  // within the first 10 s
  EXPECT_EQ(rider_ghost_to_client(1), 0);
  race_state.tick = 100 * 128;
  race_state.class_count = 1;
  EXPECT_EQ(rider_ghost_to_client(1), 0);
}

TEST_F(GhostTest, FinishedRidersAreGhostsToARacingClientOnly) {
  net_set_online(0, 0);
  race_state.tick = 4000;
  Rider* client = rider(0, {1000, 2000, 3000});
  Rider* other = rider(1, {1000, 2000, 3000, 4000}, RIDER_REPLAYED);
  Rider* none = rider(2, {}, RIDER_REPLAYED);
  classify();
  other->finished = 1;
  EXPECT_EQ(rider_ghost_to_client(1), 1);
  EXPECT_EQ(rider_ghost_to_client(2), 1);  // no gate passed yet
  client->finished = 1;
  EXPECT_EQ(rider_ghost_to_client(1), 0);
  EXPECT_EQ(rider_ghost_to_client(2), 0);
  (void)none;
}

TEST_F(GhostTest, GhostedSlotsStepByStep) {
  uint8_t frame[STATE_FRAME_SIZE] = {};
  int t = race_state.tick;
  rider(0, {1000, 2000});
  rider(1, {1000, 2000}, RIDER_ROBOT);
  rider(2, {1000, 2000}, RIDER_REPLAYED);
  rider(3, {1000, 2000}, RIDER_REPLAYED);
  rider(4, {1000, 2000}, RIDER_LOCAL);
  rider(5, {1000, 2000}, RIDER_REPLAYED);
  add_state_to_history(2, frame, t - 4);
  add_state_to_history(2, frame, t);
  add_state_to_history(3, frame, t - 129);
  add_state_to_history(5, frame, t + 129);
  add_state_to_history(5, frame, t + 133);
  classify();

  // Off-line.
  const int offline[][2] = {{7, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {-1, 1}, {160, 1}};
  for (const auto& c : offline) EXPECT_EQ(rider_ghosted(c[0]), c[1]) << "off-line slot " << c[0];
  history_empty(2);
  EXPECT_EQ(rider_ghosted(2), 1);  // no state at all
  add_state_to_history(2, frame, t - 128);
  EXPECT_EQ(rider_ghosted(2), 0);  // exactly a second old

  // On-line, watching without a start position of one's own: local riders
  // other than the watched one are hidden.
  net_set_online(0, NET_NO_START_POSITION);
  app_state.watched_slot = 4;
  EXPECT_EQ(rider_ghosted(0), 1);
  EXPECT_EQ(rider_ghosted(4), 0);

  // On-line and riding in slot 0: a slot heard from a second ago or more
  // is a ghost.
  net_set_online(0, 0);
  net_client.riders[2].newest_tick = t - 127;
  EXPECT_EQ(rider_ghosted(2), 0);
  net_client.riders[2].newest_tick = t - 128;
  EXPECT_EQ(rider_ghosted(2), 1);
  // No rider in the client's slot: the replayed rider with fresh states shows.
  net_set_online(9, 0);
  EXPECT_EQ(rider_ghosted(2), 0);
}

}  // namespace
