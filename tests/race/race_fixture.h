// Fixtures of the replay tests: the physics harness on the sample track's
// ground (loaded once per suite) or on a small flat one, with the histories
// empty, no demo open, the network client off-line, and seeks stepping the
// race with replay_tick.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "physics/world.h"
#include "race/demo.h"
#include "race/history.h"
#include "support/physics_harness.h"
#include "support/testing.h"

void replay_state_reset();
void riders_remove_all(PhysicsHarness* harness);

// The race tick as far as replay goes: the replayed riders played, the
// clock advanced, the demo blocks written and read.
void replay_tick();

// The network client on-line in its slot, riding from a start position or
// (NET_NO_START_POSITION) watching; and back off-line.
void net_set_online(int slot, int start_position);
void net_set_offline();

struct TrackGroundTest : ::testing::Test {
  static PhysicsHarness* harness;
  static void SetUpTestSuite() { harness = new PhysicsHarness("@quarnridge"); }
  static void TearDownTestSuite() {
    delete harness;
    harness = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(harness->loaded, 1);
    replay_state_reset();
  }
  void TearDown() override {
    riders_remove_all(harness);
    replay_state_reset();
  }
};

struct FlatGroundTest : ::testing::Test {
  std::unique_ptr<PhysicsHarness> harness;
  void SetUp() override {
    harness = std::make_unique<PhysicsHarness>(6, 8.0f);
    replay_state_reset();
  }
  void TearDown() override { replay_state_reset(); }
};

// A demo file of the test's own in a temporary folder, opened through
// app_state.demo_path, with the track list of the given folders.
struct DemoFileTest : FlatGroundTest {
  TempFolder folder;
  std::string path;
  void demo_file_use(const char* name, const char** tracks, int count);
  void TearDown() override;
};
