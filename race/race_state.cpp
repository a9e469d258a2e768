#include "race/race_state.h"

#include <cstring>

// As a restart leaves it, before the first race.
RaceState race_state = {0, 640, 0, 0, 0, 1000000, 1000000, {}, {}, {}, 0, {}, 0, 0, 0, 0, 0, {}};
SuspensionTrace suspension_trace = {{}, {}, {}, {}, {}, {}, TRACE_LENGTH, 0};
RosterOrder roster_order;

void race_state_reset() {
  memset(&race_state, 0, sizeof race_state);
  race_state.starter_tick = 640;
  race_state.halfway_lap = 1000000;
  race_state.laps_to_complete = 1000000;
}
