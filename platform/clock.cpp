/*
 * Reads the monotonic clock as whole milliseconds, and sleeps by blocking for most of the span,
 * then yielding until that same clock reaches the target.
 */
#include "platform/clock.h"

#include <sched.h>
#include <time.h>

unsigned zent_time_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<unsigned>(static_cast<unsigned long long>(now.tv_sec) * 1000u + now.tv_nsec / 1000000);
}

int zent_time_now(int* seconds, int* microseconds) {
  unsigned ms = zent_time_ms();
  *seconds = static_cast<int>(ms / 1000);
  *microseconds = static_cast<int>(ms % 1000) * 1000;
  return 1;
}

void zent_sleep(int seconds, int microseconds) {
  int now_s, now_us;
  zent_time_now(&now_s, &now_us);
  // Needs 64 bits: 3000 s is already 3,000,000,000 microseconds, past a 32-bit int.
  long long target = (static_cast<long long>(now_s) + seconds) * 1000000 + now_us + microseconds;
  long long span_ms = static_cast<long long>(seconds) * 1000 + microseconds / 1000;
  // Wakes a millisecond early, so 16 ms blocks for 15 and the loop below times the rest.
  if (span_ms >= 2) span_ms -= 1;
  if (span_ms > 0) {
    timespec wait = {static_cast<time_t>(span_ms / 1000), static_cast<long>(span_ms % 1000) * 1000000};
    // A signal cuts the wait short; nanosleep then leaves the remainder in wait, so the retry
    // doesn't start over.
    while (nanosleep(&wait, &wait) != 0) {
    }
  }
  for (;;) {
    zent_time_now(&now_s, &now_us);
    if (static_cast<long long>(now_s) * 1000000 + now_us >= target) break;
    sched_yield();
  }
}
