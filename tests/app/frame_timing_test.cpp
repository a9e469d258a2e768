#include "app/frame_timing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/main_loop.h"
#include "core/race_state.h"
#include "loop_fixture.h"

namespace {

struct FrameTimingTest : LoopFixture {
  int steps_of(double seconds) {
    int before = fake.count("net_step");
    frame(seconds);
    return fake.count("net_step") - before;
  }
};

// The sub-steps run while the step clock is below its target, so the step
// clock leads by the part of a tick not yet due.
TEST_F(FrameTimingTest, FrameLengthGivesTheSubSteps) {
  // A frame of exactly one tick (the fake clock counts microseconds, so the
  // target is moved by hand).
  frame_timing.step_target += 1.0 / 128;
  substeps_run();
  EXPECT_EQ(fake.count("net_step"), 1);
  EXPECT_EQ(steps_of(4.0 / 128), 4);
  // 0.3 s is capped at 1/8 s: 16 sub-steps, the race 0.175 s behind.
  EXPECT_EQ(steps_of(0.3), 16);
  EXPECT_NEAR(4.0 / 128 + 0.3 - (frame_timing.step_target - 1.0 / 128), 0.175, 1e-9);
  EXPECT_DOUBLE_EQ(main_loop.app_time, 4.0 / 128 + 0.125);
  EXPECT_DOUBLE_EQ(frame_timing.frame_time_max, 0.125);
  EXPECT_DOUBLE_EQ(frame_timing.frame_time_min, 4.0 / 128);
}

TEST_F(FrameTimingTest, ShortFrameWaitsForATickAndCountsOnce) {
  steps_of(0.005);
  EXPECT_EQ(frame_timing.histogram[0], 1);
  EXPECT_GE(main_loop.app_time, 1.0 / 128);
  EXPECT_GE(fake.slept_us, 2812);
  EXPECT_LE(fake.longest_sleep_us, 7813);
  steps_of(0.6);
  EXPECT_EQ(frame_timing.histogram[7], 1);
  int total = 0;
  for (int n : frame_timing.histogram) total += n;
  EXPECT_EQ(total, 2);
}

TEST_F(FrameTimingTest, HistogramBuckets) {
  struct Case {
    double elapsed;
    int bucket;
  } cases[] = {{0, 0},          {0.0078, 0}, {1.0 / 128, 1}, {0.015, 1}, {0.016, 2},
               {0.24, 5},       {0.25, 6},   {0.4999, 6},    {0.5, 7},   {0.6, 7}};
  for (const Case& c : cases) EXPECT_EQ(frame_histogram_bucket(c.elapsed), c.bucket) << c.elapsed;
}

TEST_F(FrameTimingTest, LockFpsGivesExactSimulatedTime) {
  frame_timing.lock_fps = 32;
  for (int i = 0; i < 10; i++) EXPECT_EQ(steps_of(0.001), 4);
  // The wait is one frame's worth at most.
  EXPECT_LE(fake.longest_sleep_us, 31250);

  frame_timing = FrameTiming{};
  frame_timing.lock_fps = 30;
  frame_timing_start();
  int total = 0;
  for (int i = 0; i < 300; i++) {
    int n = steps_of(0.05);  // slower than 1/30: no waiting, still 1/30 of simulated time
    EXPECT_TRUE(n == 4 || n == 5) << n;
    total += n;
  }
  EXPECT_EQ(total, 1280);
}

TEST_F(FrameTimingTest, WarpRunsAHundredTicksAFrame) {
  frame_timing.warp = 1;
  EXPECT_EQ(steps_of(0.001), 100);
  EXPECT_EQ(steps_of(0.5), 100);
  EXPECT_EQ(fake.sleeps, 0);
}

TEST_F(FrameTimingTest, OnLineFollowsTheServerClock) {
  EXPECT_DOUBLE_EQ(frame_clock_factor(64 + 100 + 1, 100, 1000), 2.5);   // before the drop, 0.5 s behind
  EXPECT_DOUBLE_EQ(frame_clock_factor(64 + 2000 + 1, 2000, 1000), 1.125);
  EXPECT_DOUBLE_EQ(frame_clock_factor(2000 - 32 + 1, 2000, 1000), 0.875);  // 0.25 s ahead
  EXPECT_DOUBLE_EQ(frame_clock_factor(2000 - 500, 2000, 1000), 0.5);
  EXPECT_DOUBLE_EQ(frame_clock_factor(2001, 2000, 1000), 1.0);

  // Lock and warp do nothing on-line: the frame's own time, scaled.
  loop_hooks.net_socket_open = [] { return 1; };
  loop_hooks.net_server_tick_estimate = [] { return 64 + 2000 + 1; };
  race_state.tick = 2000;
  race_state.drop_tick = 1000;
  frame_timing.lock_fps = 30;
  frame_timing.warp = 1;
  frame(0.02);
  EXPECT_NEAR(frame_timing.step_target, 0.02 * 1.125, 1e-12);
  race_state.tick = 0;
  race_state.drop_tick = 0;
}

TEST_F(FrameTimingTest, StepClockRunsWhilePausedAndAppTimeSumsTheSteps) {
  main_loop.paused = 1;
  frame(0.05);
  frame(0.02);
  EXPECT_EQ(fake.count("race_step"), 0);
  EXPECT_GE(frame_timing.step_clock, frame_timing.step_target);
  EXPECT_LT(frame_timing.step_clock - frame_timing.step_target, 1.0 / 128);
  EXPECT_DOUBLE_EQ(main_loop.app_time, 0.07);
}

// The platform counts milliseconds in 32 bits: across the wrap the elapsed
// time is still the few milliseconds that passed, so nothing sleeps long.
TEST_F(FrameTimingTest, AWrappingClockCausesNoLongSleep) {
  const int64_t wrap = (int64_t{1} << 32) * 1000;
  fake.wrap_us = wrap;
  fake.now_us = wrap - 3000;
  frame_timing_start();
  steps_of(0.010);
  EXPECT_LE(fake.longest_sleep_us, 7813);
  EXPECT_NEAR(main_loop.app_time, 0.010, 1e-9);
  EXPECT_NEAR(frame_time_between(4294967, 295000, 0, 5000), 0.006, 1e-9);
}

}  // namespace
