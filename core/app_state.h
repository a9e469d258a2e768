// The process state that start-up sets up and every subsystem may read: the
// watched slot, the line-up handed to race_restart, the quit flag, the size
// of the frame being drawn, the track, demo and video-mode lists found at
// start-up, and the stock-shapes flag. The menus and the network client
// change the line-up and the watched slot; the exit screen sets
// quit_requested.
#pragma once

#include "core/race_state.h"

struct AppState {
  int watched_slot = 0;     // the rider the views, the HUD and the engine volumes follow
  int quit_requested = 0;   // ends the frame loop
  int editor_enabled = 0;   // "--editor": Tab reaches the editor view
  int line_learning = 0;    // "--learn" / "--nolearn": racing lines of human laps are saved
  const char* demo_path = nullptr;        // the demo to play; consumed by race_restart
  const char* requested_track = nullptr;  // folder of the track to load at start-up
  int lineup[RACE_SLOTS] = {};            // LineupCode per slot for the next race_restart
  int view_width = 0, view_height = 0;    // client size of the frame being drawn
  int stock_shapes_ok = 0;  // the seven stock shape files are the shipped ones
  // What the OpenGL start found, for the graphics menus ("Not Available").
  int shader_support = 0;       // fragment shaders and more than 3 texture units
  int framebuffer_support = 0;  // framebuffer objects
};

inline AppState app_state;

// Every folder holding a "terrain.hf" (in any packed form), sorted by long
// name; built once at start-up and never changed. The "Track" choice takes
// track_names as its options.
struct TrackList {
  const char** track_folders = nullptr;  // "quarnridge": the index name before its last "/"
  const char** track_names = nullptr;    // first line of the folder's "desc", else the folder
  int count = 0;
};

inline TrackList track_list;

// Every "demos/*.vldemo" of the file index, in index order.
struct DemoList {
  const char** demo_files = nullptr;   // index names
  const char** demo_titles = nullptr;  // the name after the last "/" up to the last "."
  int count = 0;
};

inline DemoList demo_list;

// The sizes behind the options of the "Video Mode" choice: 0 x 0 for
// "Default Fullscreen" and "Windowed", then one per display mode.
struct VideoModeList {
  const char** options = nullptr;
  int (*sizes)[2] = nullptr;
  int count = 0;
};

inline VideoModeList video_modes;
