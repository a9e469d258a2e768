// The command line: words beginning with "--" are options, an option with a
// value takes the next word or the text after "=", a lone "--" ends the
// options and one further word names a demo to play.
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

// What the command line sets for the start-up that exists so far.
struct CommandLine {
  int colour_depth;     // "--depth", 16
  int depth_bits;       // "--zdepth", 16
  int no_sound;         // "--nosound"
  const char* demo_path;  // the positional word, or null
};

// Reads the words after the program name into line, main_loop.debug_level
// and the xres/yres settings. Answers -1 to go on, or the exit code the
// program ends with: 1 after an error written to standard error, 0 after
// "--open-home".
int command_line_read(int argc, char** argv, CommandLine* line);
