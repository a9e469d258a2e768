// What the menus and the HUD ask of the game above them: a race rebuilt,
// the race server left, the name the server gave a remote rider, the demo
// list found again. The game
// fills the slots at start-up with the frame loop's own (app/loop_hooks.h),
// so the menus start races exactly as the loop does; tests put recorders in
// them. An empty slot does nothing and answers 0 (or none).
#pragma once

struct MenuActions {
  // Builds a race from the lineup codes; 1 when a race stands.
  int (*race_restart)(const int* lineup, int play_demo, int record_demo, int duration_ticks, int laps, int skill);
  void (*net_disconnect)();                 // the disconnect datagram, the socket closed
  const char* (*net_rider_name)(int slot);  // received rider name, or none
  void (*demos_find)();                     // the demo list found again, as at start-up
};

extern MenuActions menu_actions;
