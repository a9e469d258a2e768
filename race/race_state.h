// Resetting the race record (core/race_state.h) between races.
#pragma once

#include "core/race_state.h"

// The clock at 0, laps to complete and the halfway lap unfixed, no riders,
// nothing classified.
void race_state_reset();
