// What the main loop keeps for the rest of the game: the open window and
// audio handles (closed on the fatal paths), the frame clock and the debug
// level from the command line.
#pragma once

struct ZentWindow;
struct ZentAudio;

struct MainLoop {
  ZentWindow* window;  // null while no window is open
  ZentAudio* audio;    // null while no audio is open
  double clock;        // seconds, advanced by each frame's time
  int debug_level;     // 0; 1 with "--debug"; 2 with "--super-debug"
};

extern MainLoop main_loop;
