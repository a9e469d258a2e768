// Frame timing: once per frame, after the frame was presented and the engine
// sounds were written, measure the real time that has passed, wait while it
// is less than one tick of 1/128 s, and move the step clock's target on by
// the frame's time step. The sub-steps then step the race until the step
// clock reaches the target, the fraction of a tick left over carrying into
// the next frame. "--lock-fps" makes the step exactly 1/v s of simulated
// time, "--warp" 100 ticks; on-line the step is scaled so that the race
// follows the server's clock. The record is frame_timing (core/main_loop.h).
#pragma once

// One tick of the race, in seconds.
constexpr double TICK_SECONDS = 1.0 / 128;

// The "--lock-fps" rates a display could show. Below one frame a second a
// frame would wait seconds and run hundreds of ticks; far above the fastest
// displays a frame would run no tick for thousands of frames.
constexpr float LOCK_FPS_MIN = 1;
constexpr float LOCK_FPS_MAX = 1000;

// The bucket of the frame histogram for an elapsed time: the first k from 0
// to 6 with elapsed < 2^k ticks, else 7.
int frame_histogram_bucket(double elapsed);

// The on-line clock-following factor: how much faster (or slower) than real
// time the race runs while the local race tick lags (or leads) the server's
// estimated tick.
double frame_clock_factor(int server_tick_estimate, int race_tick, int drop_tick);

// Seconds from one platform time to a later one, through the unsigned
// millisecond clock: a clock that wrapped in between still gives the small
// positive time that passed.
double frame_time_between(int from_seconds, int from_microseconds, int to_seconds, int to_microseconds);

// Starts the frame timer from the current time (end of start-up).
void frame_timing_start();

// The measurement of one frame: waits as needed, then advances the step
// target, app_time, the extremes and the stamp.
void frame_timing_advance();
