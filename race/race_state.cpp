/*
 * Zeroes the race record, then sets the defaults that aren't zero.
 */
#include "race/race_state.h"

#include <cstring>

void race_state_reset() {
  memset(&race_state, 0, sizeof race_state);
  race_state.starter_tick = 640;
  race_state.halfway_lap = 1000000;
  race_state.laps_to_complete = 1000000;
}
