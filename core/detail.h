// The run-time detail and debugging parameters that no other record holds,
// with the debug level, which every subsystem reads for its extra log lines.
// Start-up derives them from the settings and the command line
// (app/detail.h says where the other detail values live).
#pragma once

struct DetailParams {
  int flat_shading = 0;              // "--fugly": no sky, plain clears, flat shading
  int robot_practice = 0;            // "--practice": every robot gets the "tester" personality
  float max_detail_distance = 70.0f; // "--max-detail-distance"; nothing reads it
  int debug_level = 0;               // 1 "--debug", 2 "--super-debug": extra log lines everywhere
};

inline DetailParams detail_params;
