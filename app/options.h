// The command line: words beginning with "--" are options, an option with a
// value takes the next word or the text after "=", a lone "--" ends the
// options and one further word names a demo to play. Nothing else reads the
// command line: each option lands in the record its reader looks at
// (DetailParams and the readers' records, the settings, the loop, the frame
// timing, run_options in core/run_options.h and net_options in
// net/net_options.h).
#pragma once

#include "core/run_options.h"
#include "net/net_options.h"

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

// Reads the words after the program name, carrying out each option as it is
// read. Answers -1 to go on, or the exit code the program ends with: 1 after
// an error written to standard error, 0 after "--open-home".
int command_line_read(int argc, char** argv);
