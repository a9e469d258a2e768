// The command line: words beginning with "--" are options, an option with a
// value takes the next word or the text after "=", a lone "--" ends the
// options and one further word names a demo to play. Nothing else reads the
// command line: each option lands in the record its reader looks at
// (DetailParams and the readers' records, the settings, the loop, the frame
// timing, run_options and net_options below).
#pragma once

struct OptionCursor {
  char** words;  // the words not yet read
  int left;
  int ended;  // a lone "--" was read
};

// 1 when the current word is the option named, consuming it (and its value
// word). With value non-null the option takes a value: *value becomes the
// text, or null when the option was the last word. A lone "--" is consumed
// here and ends the options.
int option_match(OptionCursor* cursor, const char* name, const char** value);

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

// What the command line hands the network client. The password is a secret:
// it is kept here for the client alone, never logged, shown or saved.
struct NetOptions {
  const char* server_address = nullptr;  // "--connect", without a "velmora:" prefix
  const char* password = nullptr;        // "--password"
  float fake_lag = 0.0f;                 // "--fake-lag": seconds, 0..1
  int fake_loss = 0;                     // "--fake-loss": per cent, 0..100
};

inline NetOptions net_options;

// Reads the words after the program name, carrying out each option as it is
// read. Answers -1 to go on, or the exit code the program ends with: 1 after
// an error written to standard error, 0 after "--open-home".
int command_line_read(int argc, char** argv);
