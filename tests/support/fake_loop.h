// A fake platform for running the frame loop in tests: a clock that only
// sleeps move, a queue of stamped input events, axis readings by handle,
// frames that begin and end as told, and a recorder of hook calls.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/events.h"

struct ZentAxis;

struct FakeEvent {
  ZentEventCode code;
  int pressed;
  int64_t stamp_us;
};

// An axis moved to value at a time: zent_axis_read_until sees it from then
// on, zent_axis_read sees the latest move at once; axes holds the value
// before the moves.
struct FakeAxisMove {
  int64_t stamp_us;
  int value;
};

struct FakeLoop {
  int64_t now_us = 1000000;         // the platform clock
  int64_t longest_sleep_us = 0;     // the longest single sleep asked for
  int64_t slept_us = 0;             // all sleeps together
  int sleeps = 0;
  int64_t wrap_us = 0;              // not 0: the clock reads now_us modulo this
  std::deque<FakeEvent> events;
  std::map<const ZentAxis*, int> axes;
  std::map<const ZentAxis*, std::vector<FakeAxisMove>> axis_moves;
  int frames_begin = 1;             // 0: zent_frame_begin gives no frame
  int frames_end = 1;               // 0: zent_frame_end fails
  int frame_width = 800, frame_height = 600;
  std::vector<std::string> calls;   // what the recorder hooks saw, in order

  // Installs the fake into loop_platform (the hooks stay as they are).
  void install();
  void event(ZentEventCode code, int pressed, double seconds_from_now = 0);
  void advance(double seconds) { now_us += static_cast<int64_t>(seconds * 1000000); }
  // Every hook of loop_hooks as a recorder that appends its name to calls.
  void record_all_hooks();
  int count(const std::string& call) const;
  // Position of the first call with that name (or calls.size()).
  size_t first(const std::string& call) const;
};

extern FakeLoop* fake_loop;
