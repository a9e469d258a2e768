// The running-order ticker that goes over the trackside cameras' view: a
// row of cells scrolling along the top of the screen with each rider's
// place, plate, name and gap to the leader, and a lap box at its end.
#pragma once

#include "core/race_state.h"

// One cell of the running-order ticker: a rider's place, plate, name and
// gap to the leader, or the blank cell after the last rider.
struct TickerCell {
  float x;    // left edge, in ticker lines
  int entry;  // index into the shown entries; -1 for the blank cell
  char place[12];
  char plate[16];
  const char* name;  // null: no name
  char gap[16];      // empty: no gap shown
};

enum { TICKER_CELLS_MAX = 64 };

// The entries the ticker shows, in table order: on-line while the player
// rides in no place of their own, the local riders are left out. The count.
int ticker_entries(const ClassEntry* table, int count, int online_spectator, ClassEntry* shown);
// The cells of a row of width W lines at a real time in seconds: it
// scrolls by half a cell a second through the entries and one blank cell.
int ticker_layout(double seconds, float width, const ClassEntry* shown, int count, TickerCell* cells);
// The lap box: the leader's lap (0 without entries), and its colour:
// 0 green while racing, 1 white on the last lap, 2 the chequered flag.
int ticker_lap(const ClassEntry* shown, int count, int* lap);

// The ticker over the finished trackside frame, in the fixed lines' window
// coordinates: the scrolling row along the top and the lap box at its
// right end.
void ticker_draw();
