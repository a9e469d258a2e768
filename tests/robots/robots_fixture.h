// What the robots' tests share: the log captured into a file, a home folder
// of the test's own beside the built game data, a racing-line store on a
// lap layout of F first-lap and N normal-lap segments, and lines made of
// straight runs and arcs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/race_state.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "platform/vector.h"
#include "robots/lines.h"
#include "support/physics_harness.h"
#include "support/testing.h"

// Every log line of the test goes to a file of its own.
struct LogCapture {
  TempFolder temp;
  std::string path;
  LogCapture();
  ~LogCapture();
  // The lines logged so far, without their time prefixes.
  std::string text();
  int count(const std::string& needle);
};

// Folder 0 is a fresh home folder; the build's data comes next.
struct HomeFolder {
  TempFolder temp;
  std::string home;  // ends in "Velmora/"
  HomeFolder();
  ~HomeFolder();
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
};

// A store of F first-lap and N normal-lap rows, the lap layout to match
// (every gate a boundary) and a track folder name; all gone afterwards.
struct StoreFixture {
  StoreFixture(int first, int normal, const char* folder = "testtrack");
  ~StoreFixture();
};

// count samples from (x, z) along (dx, dz) (unit) step feet apart at speed.
std::vector<LineSample> straight_samples(float x, float z, float dx, float dz, int count, float step, float speed);
// count samples on the circle of centre (cx, cz) and radius r from angle a0
// on, da radians apart.
std::vector<LineSample> arc_samples(float cx, float cz, float r, float a0, float da, int count, float speed);

// The slot takes a copy of the samples and the statistics: an untested
// line of the given times unless changed afterwards; a fresh id.
void slot_fill(LineSlot* slot, const std::vector<LineSample>& samples, int mid = 100, int end = 200);
// Statistics of a tested line.
void slot_stats(LineSlot* slot, int tests, int fails, int sum_end, int sum_mid = 0);

// A robot on flat ground at the middle of a 1024 ft field, facing -z, come
// to rest; the race 10 s after the drop.
struct RobotRiderTest : ::testing::Test {
  PhysicsHarness harness{8, 2};
  Rider* rider = nullptr;
  void SetUp() override {
    rider = harness.add_rider(0, "crf250(2008)", 512, 512, 0, RIDER_ROBOT);
    harness.run(64);
    rider->robot.personality = 1;
    race_state.drop_tick = 0;
    race_state.tick = 1280;
  }
  float P(int k) { return (float)dBodyGetPosition(rider->body[BODY_FRAME])[k]; }
  // Path points ahead of the bike (along -z), each at its distance ahead.
  void path_ahead(std::initializer_list<float> ahead, float speed = 30) {
    rider->robot.path.count = 0;
    for (float a : ahead) {
      LineSample s = {P(0), P(1), P(2) - a, speed, 0};
      zent_vector_append(&rider->robot.path, &s);
    }
  }
  // The bike lifted clear of the ground and pitched nose up by angle,
  // turning about its own lateral axis at rate.
  void in_the_air(float pitch, float rate) {
    rider_reset_pose(rider);
    rider_rotate(rider, 1, 0, 0, pitch);
    rider_translate(rider, 512, 30, 512);
    for (int i = 0; i < RIDER_BODIES; i++) dBodySetAngularVel(rider->body[i], rate, 0, 0);
    rider->wheel[0].depth = rider->wheel[1].depth = 0;
  }
};
