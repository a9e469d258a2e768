#include "race/laps.h"

#include "physics/rider.h"
#include "race/race_state.h"
#include "race/track.h"

int segments_passed(int c) {
  const LapLayout& lap = track.lap_layout;
  int n = lap.first_count;
  int m = lap.normal_count;
  if (c <= 0 || n <= 0) return 0;
  int count = 0;
  if (c < n) {
    for (int k = 0; k < c; k++) count += lap.entries[k] < LAP_ENTRY_NO_SEGMENT;
    return count;
  }
  if (m <= 0) return lap.first_segments;
  int into = (c - n) % m;
  count = lap.first_segments + ((c - n) / m) * lap.normal_segments;
  for (int k = c - into; k < c; k++) count += lap.entries[n + (k - n) % m] < LAP_ENTRY_NO_SEGMENT;
  return count;
}
