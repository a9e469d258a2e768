#include "race/race_step.h"

#include "files/util.h"

void (*race_world_step_failed)() = fatal_out_of_memory;

// Not built yet: the clock stands.
void race_step() {}
