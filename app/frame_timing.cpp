/*
 * Turns the real time since the last stamp into the frame's time step and adds it to the step
 * target and app_time. frame_timing_start must set the stamp first; frame_timing_advance then
 * picks the step by lock, warp or elapsed time and renews the stamp itself. The histogram, clock
 * and factor functions only compute from their arguments.
 */
#include "app/frame_timing.h"

#include <cstdint>

#include "app/loop_hooks.h"
#include "app/online.h"
#include "core/main_loop.h"
#include "core/race_state.h"

namespace {

// The platform clock counts milliseconds in 32 bits, split into seconds and
// microseconds; times are compared on that circle of 2^32 ms.
constexpr int64_t CLOCK_PERIOD_US = (int64_t{1} << 32) * 1000;

int64_t time_us(int seconds, int microseconds) {
  return static_cast<int64_t>(static_cast<uint32_t>(seconds)) * 1000000 + microseconds;
}

// A sleep of at most limit seconds, in whole seconds and truncated
// microseconds.
void sleep_for(double seconds, double limit) {
  if (seconds > limit) seconds = limit;
  if (seconds <= 0) return;
  int whole = static_cast<int>(seconds);
  loop_platform.sleep(whole, static_cast<int>((seconds - whole) * 1000000));
}

double clamp(double v, double low, double high) { return v < low ? low : v > high ? high : v; }

}  // namespace

int frame_histogram_bucket(double elapsed) {
  for (int k = 0; k < 7; k++) {
    if (elapsed < (1 << k) * TICK_SECONDS) return k;
  }
  return 7;
}

// With race_tick 100 and an estimate of 165, e is 64 and d is 0.5: the factor is 2.5 before
// drop_tick, and held to 1.125 from then on. With an estimate of 37, d is -0.5 and the factor
// 0.75; the floor is 0.5.
double frame_clock_factor(int server_tick_estimate, int race_tick, int drop_tick) {
  int e = server_tick_estimate - race_tick - 1;
  float d = e * (1.0f / 128);
  if (d >= 0 && race_tick < drop_tick) return 1 + 3 * clamp(d, 0, 1);
  if (d >= 0) return 1 + clamp(8 * d, 0, 1) / 8;
  return 0.5 + 0.5 * clamp(d + 1, 0, 1);
}

double frame_time_between(int from_seconds, int from_microseconds, int to_seconds, int to_microseconds) {
  int64_t difference = time_us(to_seconds, to_microseconds) - time_us(from_seconds, from_microseconds);
  // From 4294967 s 200000 us to 0 s 4000 us the difference is negative; adding the period gives
  // 100000 us, so 0.1 s.
  difference %= CLOCK_PERIOD_US;
  if (difference < 0) difference += CLOCK_PERIOD_US;
  return difference * 0.000001;
}

void frame_timing_start() {
  loop_platform.time_now(&frame_timing.stamp_seconds, &frame_timing.stamp_microseconds);
}

void frame_timing_advance() {
  FrameTiming& t = frame_timing;
  int online = socket_open();
  int seconds, microseconds;
  double dt;
  for (int counted = 0;; counted = 1) {
    loop_platform.time_now(&seconds, &microseconds);
    double elapsed = frame_time_between(t.stamp_seconds, t.stamp_microseconds, seconds, microseconds);
    // Counted on the first pass only, so the histogram holds the frame's time before any waiting.
    if (!counted) t.histogram[frame_histogram_bucket(elapsed)]++;
    if (!online && t.lock_fps > 0) {
      // In double: 300 frames at 30 are exactly 1280 ticks.
      double period = 1.0 / static_cast<double>(t.lock_fps);
      if (elapsed < period) {
        sleep_for(period - elapsed, period);
        loop_platform.time_now(&seconds, &microseconds);
      }
      // A frame that took longer than the period still steps by one period, so the race slows down
      // rather than skips.
      dt = period;
      break;
    }
    if (!online && t.warp) {
      dt = 100 * TICK_SECONDS;
      break;
    }
    if (elapsed >= TICK_SECONDS) {
      // At most 16 ticks a frame: after a stall of 2 s the race moves on by 0.125 s and does not
      // catch up.
      dt = elapsed < 0.125 ? elapsed : 0.125;
      break;
    }
    // The next pass reads the clock again, so waking early only leads to another short sleep.
    sleep_for(TICK_SECONDS - elapsed, TICK_SECONDS);
  }
  if (dt < t.frame_time_min) t.frame_time_min = dt;
  if (dt > t.frame_time_max) t.frame_time_max = dt;
  if (online) {
    // Scaled after the extremes were taken, which therefore hold the unscaled step.
    dt *= frame_clock_factor(server_tick_estimate(), race_state.tick, race_state.drop_tick);
  }
  t.step_target += dt;
  main_loop.app_time += dt;
  t.stamp_seconds = seconds;
  t.stamp_microseconds = microseconds;
}
