/*
 * Turns the watched slot number into a rider pointer and a local flag; a slot out of range gives
 * null and 0 without touching the race's arrays.
 */
#include "app/main_loop.h"

#include "core/app_state.h"
#include "core/race_state.h"

void watched_rider_refresh() {
  int slot = app_state.watched_slot;
  int valid = slot >= 0 && slot < RACE_SLOTS;
  main_loop.watched_rider = valid ? race_state.riders[slot] : nullptr;
  main_loop.watching_local = valid && race_state.kinds[slot] == RIDER_LOCAL;
}
