// The loop's records (core/main_loop.h) and what the loop does with them.
#pragma once

#include "core/main_loop.h"

// Looks up main_loop.watched_rider and watching_local for the watched slot.
void watched_rider_refresh();
