/*
 * Prints lines files as text: one regular file of five rows, then ones with extreme, malformed or
 * cut-off numbers.
 */
#include "fuzz/lines_seeds.h"

#include <cstdio>

namespace {

std::string line(int count, const char* stats, float z, float speed) {
  char buffer[128];
  std::string out = std::to_string(count) + " " + stats + "\n";
  for (int i = 0; i < count; i++) {
    snprintf(buffer, sizeof buffer, "[%f %f %f] %f %f\n", 10.0 * i, 1.6, (double)z + i * 0.5, (double)speed,
             0.05 * i);
    out += buffer;
  }
  return out;
}

}  // namespace

std::vector<std::string> lines_seeds() {
  std::string whole = "ct03 5\n";
  for (int r = 0; r < 5; r++) {
    whole += "3\n";
    // Five rows match the target's store of 3 first-lap and 2 normal-lap rows. In row 4 the three
    // lines start at z 0, 3 and 6, with speed 38 throughout.
    for (int i = 0; i < 3; i++) whole += line(6, "300 700 4 280 650 1200 2800 1", 3.0f * i, 30 + 2.0f * r);
  }
  return {
      whole,
      "ct03 5\n2\n" + line(3, "300 700 0 1000000 1000000 0 0 0", 0, -20) + line(2, "1 2 200000 3 4 5 399800123 10", 1, 9) +
          "60\n" + line(1, "0 0 0 0 0 0 0 0", 0, 0),
      "ct03 5\n1\n4 1 1 1 1 1 1 1 1\n[1e40 0 0] 1 1\n[0 0 0] 1e5 1\n[nan] 0 0\n",
      "ct03 5 2147483647\n-1 0 0 0 0 0 0 0 0\n",
  };
}
