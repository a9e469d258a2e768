// A harness on its flat ground with one bike and rider at its middle, made
// afresh for every test; settled, the rider has also come to rest first.
#pragma once

#include <gtest/gtest.h>

#include "support/physics_harness.h"

struct HarnessRiderTest : ::testing::Test {
  PhysicsHarness harness;
  Rider* rider = nullptr;
  void SetUp() override { rider = harness.add_rider(0, "crf450(2013)", 64, 64); }
};

struct SettledRiderTest : HarnessRiderTest {
  void SetUp() override {
    HarnessRiderTest::SetUp();
    harness.run(64);
  }
};
