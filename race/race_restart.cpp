#include "race/race_restart.h"

int track_reload_requested = 0;

// Not built yet: no race is built.
void race_restart(const int*, int, int, int, int, int) {}
void lap_restart() {}
void race_free_all() {}
void race_riders_free() {}
