// The platform clock: a monotonic millisecond count, which the log, the
// input event stamps and the frame timing read, and the sleep.
#pragma once

// The count split into seconds and microseconds (always a multiple of
// 1000). Returns 1.
int zent_time_now(int* seconds, int* microseconds);
// The same count in milliseconds; input event stamps use it too.
unsigned zent_time_ms();
void zent_sleep(int seconds, int microseconds);
