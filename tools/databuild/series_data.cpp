#include "tools/databuild/series_data.h"

#include "robots/roster.h"

namespace {

const char STEP[] = "series";

// Ten plates spread over the roster: the 125 two-strokes and the 250
// four-strokes both ride.
const int ROSTER_PICKS[10] = {4, 12, 20, 28, 36, 44, 52, 60, 68, 76};

// Points by finishing position for each moto, and by ranking for each
// round; both tables reach down to 25th place.
const int MOTO_POINTS[40] = {25, 22, 20, 18, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
const int ROUND_POINTS[40] = {50, 44, 40, 36, 33, 30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

struct SampleEvent {
  const char* name;
  int minutes;
  int extra_laps;  // after the minutes; the race length itself with 0 minutes
  bool round_end;
};

const SampleEvent EVENTS[4] = {
    {"Round 1 Moto 1", 4, 1, false},
    {"Round 1 Moto 2", 0, 4, true},
    {"Round 2 Moto 1", 5, 1, false},
    {"Round 2 Moto 2", 0, 5, true},
};

std::string table(const int* points, bool shown) {
  std::string out;
  for (int i = 0; i < 40; i++) out += std::to_string(shown ? points[i] : 0) + (i % 20 == 19 ? "\n" : " ");
  return out;
}

}  // namespace

std::string sample_series_text() {
  std::string out = "\"Quarn Ridge Cup\"\n10 Amateur\n";
  for (int k = 0; k < 10; k++) out += std::string(ROBOT_ROSTER[ROSTER_PICKS[k]].number) + (k < 9 ? " " : "\n");
  out += "4\n";
  for (const SampleEvent& e : EVENTS) {
    out += "\"" + std::string(e.name) + "\" quarnridge " + std::to_string(e.minutes) + " " +
           std::to_string(e.extra_laps) + "\n";
    out += table(MOTO_POINTS, true) + table(ROUND_POINTS, e.round_end);
  }
  return out;
}

int series_step(DataBuild* build) {
  const std::string staged = "series/quarnridge_cup.series";
  if (!staged_write(build, staged, sample_series_text())) return build_fail(STEP, "can't stage " + staged);
  archive_member_add(build, "quarnridge.saf", "quarnridge_cup.series", staged);
  return 1;
}
