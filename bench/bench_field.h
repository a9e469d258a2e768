// The field the physics and race benchmarks ride: count riders with fixed
// inputs, spread over the ground or bunched in rows across the start line.
#pragma once

#include <vector>

struct BenchRider {
  float x, z, heading;
  const char* bike;
  float throttle, steer;
};

// The start line's middle (gate_x, gate_z), the heading down the straight
// and the direction across it.
inline std::vector<BenchRider> bench_field(int count, bool bunched, float gate_x, float gate_z, float heading,
                                           float across_x, float across_z, float world) {
  std::vector<BenchRider> field;
  for (int i = 0; i < count; i++) {
    float x, z;
    if (bunched) {
      // Rows of 20 across the start line, 2.5 ft apart: bars all but touch.
      float lane = (float)(i % 20) - 9.5f, row = (float)(i / 20);
      x = gate_x + across_x * lane * 2.5f + across_z * row * 9.0f;
      z = gate_z + across_z * lane * 2.5f - across_x * row * 9.0f;
    } else {
      x = world * (0.1f + 0.8f * (float)(i % 16) / 15);
      z = world * (0.1f + 0.8f * (float)(i / 16) / 9);
    }
    field.push_back({x, z, heading, i % 3 ? "crf450(2013)" : "kx125", 0.4f + 0.1f * (i % 4), 0.05f * ((i % 5) - 2)});
  }
  return field;
}
