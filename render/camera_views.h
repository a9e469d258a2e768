// The views that end in one world frame each: on the bike, and the
// spectator view (key frames, a trackside camera or the free camera, with
// the running-order ticker over the trackside cameras). Each also sets the
// listener's velocity for the engine sounds' Doppler shift.
#pragma once

#include <ode/ode.h>

#include "race/race_state.h"

// The on-bike view from a rider's torso body for the rider in slot.
void bike_camera_view(dBodyID body, int slot);
// The spectator view of the trackside view mode.
void tv_camera_view();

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

// The ticker over the trackside view.
void ticker_draw();
