// What the robots read of the game's run-time switches and the race clock:
// the debug level (robot diagnostics at any level above 0), line learning
// ("--learn"), robot practice ("--practice", every robot a tester) and the
// starter's tick.
#pragma once

#include "core/app_state.h"
#include "core/detail.h"
#include "core/race_state.h"

inline int robot_debug_level() { return detail_params.debug_level; }
inline int robot_line_learning() { return app_state.line_learning; }
inline int robot_practice() { return detail_params.robot_practice; }
inline int robot_starter_tick() { return race_state.starter_tick; }
