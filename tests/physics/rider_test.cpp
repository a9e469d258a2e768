#include "physics/rider.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/vector.h"
#include "race/race_state.h"
#include "race/track.h"

namespace {

// Timing needs no bodies: these riders are bare records.
struct RiderRecordTest : ::testing::Test {
  std::unique_ptr<Rider> leader = std::make_unique<Rider>();
  std::unique_ptr<Rider> rider = std::make_unique<Rider>();

  void SetUp() override {
    zent_vector_init(&leader->gate_times, sizeof(int));
    zent_vector_init(&rider->gate_times, sizeof(int));
    track.timing_gate_count = 4;
    track.lap_layout.first_count = 4;  // gates 0..3 make the first lap
    track.lap_layout.normal_count = 3;
    race_state.laps_to_complete = 2;  // the last gate is 3 + 3 = 6
    race_state.riders[0] = leader.get();
    race_state.riders[1] = rider.get();
    race_state.class_count = 2;
    race_state.class_table[0] = {0, 0, 0};
  }
  void TearDown() override {
    zent_vector_free(&leader->gate_times);
    zent_vector_free(&rider->gate_times);
    race_state_reset();
    track = Track{};
  }
  static void pass(Rider* r, std::initializer_list<int> ticks) {
    for (int t : ticks) zent_vector_append(&r->gate_times, &t);
    r->gates_passed = r->gate_times.count;
  }
  void leader_passes(std::initializer_list<int> ticks) {
    pass(leader.get(), ticks);
    race_state.class_table[0].gates_passed = leader->gates_passed;
  }
};

TEST_F(RiderRecordTest, GateTimesAndIncidents) {
  pass(rider.get(), {100, -1, 300});
  EXPECT_EQ(rider_gate_time(rider.get(), -1), -1);
  EXPECT_EQ(rider_gate_time(rider.get(), 0), 100);
  EXPECT_EQ(rider_gate_time(rider.get(), 1), -1);
  EXPECT_EQ(rider_gate_time(rider.get(), 2), 300);
  EXPECT_EQ(rider_gate_time(rider.get(), 3), -1);
  rider->incident = 2;
  EXPECT_EQ(rider_has_incident(rider.get()), 1);
  rider->finished = 1;
  EXPECT_EQ(rider_has_incident(rider.get()), 0);
}

TEST_F(RiderRecordTest, FinishedOnlyBehindALeaderPastTheLastGate) {
  pass(rider.get(), {10, 20, 30, 40, 50, 60, 700});  // its second lap ends at 700
  leader_passes({10, 20, 30, 40, 50, 60});
  EXPECT_EQ(rider_finished(rider.get()), 0);  // the leader sits right on the last gate
  leader_passes({700});
  EXPECT_EQ(rider_finished(rider.get()), 1);  // same finishing tick as the leader
  EXPECT_EQ(rider->finished, 1);
  rider->gates_passed = 0;
  EXPECT_EQ(rider_finished(rider.get()), 1);  // latched
}

TEST_F(RiderRecordTest, FinishedTakesTheRidersLastLapEnd) {
  leader_passes({10, 20, 30, 40, 50, 60, 700, 710});
  pass(rider.get(), {15, 25, 35, 45, 55});  // first lap ended at tick 45 (gate 3)
  EXPECT_EQ(rider_finished(rider.get()), 0);
  pass(rider.get(), {65, 800});  // second lap ends at gate 6, tick 800
  EXPECT_EQ(rider_finished(rider.get()), 1);
}

TEST_F(RiderRecordTest, NobodyFinishesWhileTheLapsAreOpenOrWithoutTiming) {
  leader_passes({10, 20, 30, 40, 50, 60, 700, 710, 720});
  pass(rider.get(), {10, 20, 30, 40, 50, 60, 800});
  race_state.laps_to_complete = 1000000;
  EXPECT_EQ(rider_finished(rider.get()), 0);
  race_state.laps_to_complete = 2;
  track.timing_gate_count = 0;
  EXPECT_EQ(rider_finished(rider.get()), 0);
  track.timing_gate_count = 4;
  leader->gate_times.count = 6;  // the leader's time at the last gate is missing
  EXPECT_EQ(rider_finished(rider.get()), 0);
}

}  // namespace
