// Every slot's history of recorded states and the replay from it.
// Stand-in until replay lands: there is no history.
#pragma once

// Puts a replayed rider where its history says it was at the tick.
void history_play_slot(int slot, int tick);
// Empties every slot's history.
void history_clear_all();
