// The robot and line-recording block inside every Rider, and the racing-line
// sample it is made of. The robot driver and the line learning own these
// fields; the physics makes, resets and frees the arrays.
#pragma once

#include "platform/vector.h"

// One point of a recorded racing line.
struct LineSample {
  float x, y, z;
  float speed;  // negative while both wheels are off the ground
  float lean;
};

struct RobotState {
  ZentVector sample_buffers[2];  // LineSample: the current and the previous segment
  int cancelled;                 // bit p: the segment of parity p is not recorded
  ZentVector path;               // LineSample: the points the robot follows
  int next_segment;
  int point;  // index in path of the point being aimed at
  int point_tick;
  int recovery;
  int personality;  // 0: not a robot
  float launch_time;
  float throttle_memory;
  int slowdown_tick;
  int line_ids[4];  // LineSlot id picked for segment s, at s mod 4
};
