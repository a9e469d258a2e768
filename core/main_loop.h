// What the frame loop keeps from frame to frame: the open window and audio
// (the fatal paths close them), app_time, the view of the frame and the
// loop's input bookkeeping, the frame timing with its step clock, and the
// sub-step state of the local rider's controls. One record each, defined
// here so that every subsystem can read them; the loop (app/) fills them.
#pragma once

struct ZentWindow;
struct ZentAudio;
struct Rider;
struct Stream;
struct ZentAxis;

// What a frame shows. 1 is not used.
enum ViewMode {
  VIEW_BIKE = 0,       // on-bike view of the watched rider
  VIEW_EDITOR = 2,     // the track editor
  VIEW_CHASE = 3,      // chase camera behind the watched rider
  VIEW_TRACKSIDE = 4,  // trackside cameras
  VIEW_TITLE = 5,      // title screen: no track loaded
};

struct MainLoop {
  ZentWindow* window = nullptr;  // null while no window is open
  ZentAudio* audio = nullptr;    // null while no audio is open
  // Seconds: the sum of every frame's time step since start-up. The HUD
  // message expiry, the network timers and the console's limits read it.
  double app_time = 0.0;

  int view = VIEW_BIKE;             // ViewMode of this frame
  int paused = 0;           // the simulation is held; forced to 0 with a server address
  int show_hud = 1;         // 0 with "--hidden-hud": no HUD overlays, no name tag
  int show_pause_line = 1;  // 0 with "--hidden-pause"
  int gl_finish = 0;        // "--glfinish": glFinish before every frame end
  int watching_local = 0;   // the watched slot is the local rider (recomputed each pass)
  Rider* watched_rider = nullptr; // the Rider of app_state.watched_slot, or null
  int window_mode = 0;      // video_mode index the window was opened in (1 = "Windowed")
  int last_menu_seen = -1;   // MenuId last noted by the event rules
  int drag = 0;             // the left mouse button is held
  int tv_follow = 0;        // trackside cameras follow the watched rider (Sit/Dab in view 4)
  int dab_latch = 0;        // sticky Sit/Dab: the latch flips on each new press
  float dab_previous = 0;   // Sit/Dab of the previous sub-step, for the latch
  float follow_previous = 0;  // Sit/Dab of the previous sub-step in view 4, for tv_follow
  int previous_pointer_x = 0, previous_pointer_y = 0;  // the pointer of the previous pass
  Stream* audio_record = nullptr;  // "--record-audio" file, or null
  ZentAxis* cursor_x_axis = nullptr;  // the pointer position, for the menus
  ZentAxis* cursor_y_axis = nullptr;
};

inline MainLoop main_loop;

enum { FRAME_HISTOGRAM_BUCKETS = 8 };

// The frame timing: how much simulated time each frame asks the sub-steps
// for. All times in seconds.
struct FrameTiming {
  int stamp_seconds = 0, stamp_microseconds = 0;  // platform time at the end of the last measurement
  double step_clock = 0;    // simulated time of the last sub-step begun
  double step_target = 0;   // simulated time this frame's sub-steps run up to
  float lock_fps = 0;       // "--lock-fps"; 0 = off
  int warp = 0;             // "--warp": 100 ticks per frame off-line, endless re-racing
  int histogram[FRAME_HISTOGRAM_BUCKETS] = {};  // frames by elapsed time ("fpshist")
  double frame_time_min = 1;  // shortest time step since the HUD last read it (1 after a read)
  double frame_time_max = 0;  // longest (0 after a read)
};

inline FrameTiming frame_timing;
