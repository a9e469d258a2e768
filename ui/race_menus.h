// The screens that start races: New Race (MenuId 1, an off-line race with a
// lineup of up to 40 gates), Playback Race (3, a recorded demo played back
// or raced against) and Time Trial (6, laps against the ghost of the best
// one). Every start leaves the race server, closes the menu and rebuilds the
// race through menu_actions.race_restart.
#pragma once

#include "ui/chooser.h"

enum { NEW_RACE_ROWS = 47, PLAYBACK_ROWS = 24, TIME_TRIAL_ROWS = 5, LINEUP_GATES = 40 };

// The race length of the Minutes slider in ticks of 1/128 s, truncated.
int race_minutes_ticks(double minutes);
// The lineup rotated by t slots (any sign): entry i moves to (t + i) mod 160.
void lineup_rotate(int* lineup, int count, int t);
// The slot of the first gate set to "Human", 0 when none is.
int lineup_human_slot();

// The actions of the start rows.
void new_race_start();
void time_trial_start();
// Starts demo index (page * 20 + entry) of the demo list.
void playback_demo_start(int index);

// The Playback Race page of demo titles; page 0 at start, kept for the run.
extern PagedList playback_list;
