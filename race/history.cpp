#include "race/history.h"

// Stand-ins: nothing is recorded, so nothing is replayed.
void history_play_slot(int, int) {}
void history_clear_all() {}
