// The ODE world for the physics tests: opened once per test suite, with the
// contact group emptied after every test.
#pragma once

#include <gtest/gtest.h>

#include "physics/build.h"
#include "physics/world.h"

struct PhysicsTest : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(physics_world_open()); }
  static void TearDownTestSuite() { physics_world_close(); }
  void TearDown() override { dJointGroupEmpty(physics_world.contacts); }
};

// One bike and rider, unplaced, made afresh for every test.
struct PhysicsRiderTest : PhysicsTest {
  Rider* rider = nullptr;
  void SetUp() override { rider = rider_create("crf450(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr); }
  void TearDown() override {
    rider_destroy(rider);
    PhysicsTest::TearDown();
  }
};

inline void expect_vec3(const dReal* got, float x, float y, float z, double tolerance = 1e-5) {
  EXPECT_NEAR(got[0], x, tolerance);
  EXPECT_NEAR(got[1], y, tolerance);
  EXPECT_NEAR(got[2], z, tolerance);
}
