// The time trial: the player rides lap after lap from the run-up to the
// finish line against the ghost of the fastest lap, replayed in the slots
// after the player's. A lap runs from the crossing of gate n - 1 (the
// finish line) to that of gate n + m - 1; at each of the player's lap ends
// the ghost is dropped, the lap just ridden becomes the fastest when it
// beat the ghost, and the new fastest lap starts again with the player.
#pragma once

struct Rider;

// The completed laps of slots 0 and 1 before a tick (-1 for an empty slot).
struct TimeTrialLaps {
  int player;
  int ghost;
};

TimeTrialLaps time_trial_laps_remember();
// After the clock advanced: the ghost's and the player's lap ends.
void time_trial_step(const TimeTrialLaps* before);
// The ticks of the lap from gate n - 1 to gate n + m - 1, -1 when a gate
// of it is missing.
int time_trial_lap_ticks(const Rider* rider);
// The ghost's demo closed, the recording closed, slots 1 and up emptied.
void time_trial_ghost_drop();
// Copies the track's "lastlap.vldemo" over "fastlap.vldemo" through a
// temporary file, so a failed copy keeps the old fastest lap and leaves no
// temporary file behind. 1 when copied.
int time_trial_fastest_keep();
