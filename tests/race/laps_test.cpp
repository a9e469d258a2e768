// Lap counting on the small track: 4 gates on the first lap (with the
// holeshot), 3 on every later one.
#include <ode/ode.h>

#include <cstdlib>

#include "physics/build.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "platform/vector.h"
#include "race/classify.h"
#include "race/laps.h"
#include "race/track_fixture.h"

namespace {

struct Laps : TrackFixture {
  // Frozen riders, moved by the test.
  Rider* riders[2] = {};
  void SetUp() override {
    TrackFixture::SetUp();
    ASSERT_TRUE(load("flatloop"));
    ASSERT_EQ(track.lap_layout.first_count, 4);
    ASSERT_EQ(track.lap_layout.normal_count, 3);
    for (int s = 0; s < 2; s++) {
      Rider* r = rider_create("450sxf(2013)", s, "1", nullptr, nullptr, nullptr, nullptr);
      rider_freeze(r);
      riders[s] = r;
      race_state.riders[s] = r;
      race_state.kinds[s] = RIDER_LOCAL;
    }
    race_state.laps_to_complete = 1000;
  }
  // The front wheel on the far side of the rider's k-th gate (or on its
  // near side), then one tick's gate test.
  void ride(Rider* r, int k, float side = 1) {
    const TimingGate* g = lap_gate(k);
    const dReal* w = dBodyGetPosition(r->body[BODY_FRONT_WHEEL]);
    rider_translate(r, g->x + side * 0.5f * g->dx - (float)w[0], 0, g->z + side * 0.5f * g->dz - (float)w[2]);
    rider_gate_update(r);
    race_state.tick++;
  }
  void ride_through(Rider* r, int last) {
    for (int k = rider_gates_passed(r); k <= last; k++) ride(r, k);
  }
};

TEST_F(Laps, GatesCountLapsAndLapTimes) {
  Rider* r = riders[0];
  race_state.drop_tick = 100;
  race_state.tick = 300;
  ride_through(r, 3);
  EXPECT_EQ(rider_gates_passed(r), 4);
  EXPECT_EQ(rider_lap_and_gate(r), 1);
  // Lap 1 is timed from the drop, not from the first gate (tick 300).
  EXPECT_FLOAT_EQ(rider_lap_time(r, 1), (rider_gate_time(r, 3) - 100) / 128.0f);
  ride_through(r, 6);
  EXPECT_EQ(rider_gates_passed(r), 7);
  EXPECT_EQ(rider_lap_and_gate(r), 2);
  EXPECT_TRUE(lap_gate_ends_lap(6));
  EXPECT_FALSE(lap_gate_ends_lap(5));
  EXPECT_FLOAT_EQ(rider_lap_time(r, 2), (rider_gate_time(r, 6) - rider_gate_time(r, 3)) / 128.0f);
  EXPECT_FLOAT_EQ(rider_lap_time(r, -1), rider_lap_time(r, 2));
  EXPECT_EQ(rider_lap_time(r, 0), 0);
  EXPECT_EQ(rider_lap_time(r, 3), 0);
}

TEST_F(Laps, RidingBackGainsNothingUnlessAGateIsMissing) {
  Rider* r = riders[0];
  ride_through(r, 5);
  ASSERT_EQ(rider_gates_passed(r), 6);
  // (Gate 3 is the finish line, which is also gate 6 ahead.)
  for (int back : {5, 4}) {
    ride(r, back);
    EXPECT_EQ(rider_gates_passed(r), 6) << back;
  }
  // A cut from gate 3 to gate 5 leaves gate 4 missing.
  Rider* c = riders[1];
  ride_through(c, 3);
  ride(c, 5);
  EXPECT_EQ(rider_gates_passed(c), 6);
  EXPECT_EQ(rider_gate_time(c, 4), -1);
  // Back through the skipped gate: accepted, and the next ones count again.
  ride(c, 4);
  EXPECT_EQ(rider_gates_passed(c), 5);
  EXPECT_NE(rider_gate_time(c, 4), -1);
  ride(c, 5);
  EXPECT_EQ(rider_gates_passed(c), 6);
}

TEST_F(Laps, NothingIsSeenPastAFinishLineNotCrossed) {
  Rider* r = riders[0];
  ride_through(r, 2);
  // Gate 4 and gate 5 lie beyond the unpassed finish line, gate 3.
  ride(r, 4);
  ride(r, 5);
  EXPECT_EQ(rider_gates_passed(r), 3);
  ride(r, 3);
  EXPECT_EQ(rider_gates_passed(r), 4);
}

TEST_F(Laps, SegmentsPassedMatchTheBoundaries) {
  // First lap: holeshot, back straight, run-up (no boundary), finish; then
  // back straight, run-up, finish.
  const int expected[] = {0, 1, 2, 2, 3, 4, 4, 5, 6, 6, 7, 8};
  for (int c = 0; c < (int)(sizeof expected / sizeof expected[0]); c++) EXPECT_EQ(segments_passed(c), expected[c]) << c;
  EXPECT_EQ(segments_passed(-3), 0);
}

TEST_F(Laps, TheOthersFinishAtTheirNextLapEndAfterTheLeader) {
  race_state.laps_to_complete = 2;
  Rider* leader = riders[0];
  Rider* other = riders[1];
  ride_through(other, 4);
  ride_through(leader, 6);
  EXPECT_EQ(rider_finished(leader), 1);
  EXPECT_EQ(rider_finished(other), 0);
  ride(other, 5);
  EXPECT_EQ(rider_finished(other), 0);
  ride(other, 6);
  EXPECT_EQ(rider_finished(other), 1);
  // A finished rider counts no more gates.
  ride(leader, 7);
  ride(leader, 8);
  EXPECT_EQ(rider_gates_passed(leader), 7);
}

TEST_F(Laps, TruncatingAndRemoteGateTimes) {
  Rider* r = riders[0];
  ride_through(r, 6);
  r->finished = 1;
  r->incident = 1;
  rider_truncate_gates(r, 2);
  EXPECT_EQ(rider_gates_passed(r), 2);
  EXPECT_EQ(r->gate_times.count, 2);
  EXPECT_EQ(r->finished, 0);
  EXPECT_EQ(r->incident, 0);
  rider_truncate_gates(r, -4);
  EXPECT_EQ(rider_gates_passed(r), 0);
  // Gate times from outside: grown with missing gates, bad indices ignored.
  rider_set_gate_time(r, 5, 77);
  EXPECT_EQ(r->gate_times.count, 6);
  EXPECT_EQ(rider_gate_time(r, 4), -1);
  EXPECT_EQ(rider_gate_time(r, 5), 77);
  rider_set_gate_time(r, -1, 5);
  rider_set_gate_time(r, RIDER_GATES_MAX, 5);
  EXPECT_EQ(r->gate_times.count, 6);
}

#ifndef __SANITIZE_ADDRESS__
// The sanitizers stop the program on a refused allocation of this size.
TEST_F(Laps, AFailedGrowthStillAdvancesTheCount) {
  Rider* r = riders[0];
  zent_vector_free(&r->gate_times);
  r->gate_times = {nullptr, 0, 0, -1};  // no block can ever be big enough
  ride(r, 0);
  EXPECT_EQ(rider_gates_passed(r), 1);
  EXPECT_EQ(rider_gate_time(r, 0), -1);
}
#endif

}  // namespace
