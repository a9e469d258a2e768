// The options of a run that only the command line sets (app/options.h reads
// them), for the folders that act on them.
#pragma once

// What only the command line sets.
struct RunOptions {
  int no_sound = 0;          // "--nosound"
  int colour_depth = 16;     // "--depth": the colour bits of the window
  int depth_bits = 16;       // "--zdepth": depth-buffer bits
  int lineup_rotation = 0;   // "--rotate-lineup", read by the New Race screen
  int show_render_stats = 0; // "--draw-render-stats"
  int accurate_skip = 0;     // "--accurate-skip", read by demo seeking
  int print_orientation = 0; // "--print-orientation", read by the on-bike camera
  const char* record_audio_path = nullptr;  // "--record-audio": the file the sound goes to
  int record_video = 0;      // "--record-video": every frame to standard output
  float chase_center[3] = {0.0f, 2.52f, 0.52f};  // "--chase-center"
};

inline RunOptions run_options;
