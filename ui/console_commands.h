// The console's command table, in matching order (see ui/console.h). Each
// command gets the text right after its word and the whole line, and
// answers 1 when it was handled, 0 to leave the line on the command line.
#pragma once

enum ConsoleMatch { CONSOLE_EXACT, CONSOLE_PREFIX, CONSOLE_WORD };

struct ConsoleCommand {
  const char* word;
  int match;  // ConsoleMatch
  int (*run)(const char* arguments, const char* line);
};

extern const ConsoleCommand CONSOLE_COMMANDS[];
extern const int CONSOLE_COMMAND_COUNT;

// The text after the command's word when text (the line after its slash)
// matches the command, else null.
const char* console_command_match(const ConsoleCommand* command, const char* text);
