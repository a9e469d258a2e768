// The console: the menu screen the Chat key opens (MENU_CONSOLE) and
// Escape closes. It shows the newest 50 lines of the console ring over the
// darkened view and one command line with a history of the last 99 lines
// handled. A line that begins with "/" or "\" is a command; any other line
// is chat for the race server, at most one every two seconds. Every answer
// of a command is one console_print: shown here, logged and put on the HUD.
//
// Commands, matched in this order against the text after the slash:
// exact (nothing may follow), prefix (anything may follow, even letters)
// or word (blanks may come first, and a blank or the end must follow).
//   savetrackinfo renderstats togglespy togglegraph       exact
//   bbopt pipe namedemo camangle fov fpshist              prefix
//   forcereload                                           exact
//   readsetup writesetup                                  prefix
//   addkey deletekey rmkey clearkeys listkeys
//   togglekeycam togglefps toggletime toggleping          exact
//   sendfile listfiles messagelines demobackups mapscale  word
// Names in commands are plain file names: letters, digits, '_' and '.', not
// empty and not beginning with '.'.
#pragma once

#include "platform/events.h"
#include "ui/widgets.h"

enum {
  CONSOLE_VIEW_LINES = 50,
  CONSOLE_SCROLL_MAX = 950,
  CONSOLE_HISTORY_ENTRIES = 100,
  CONSOLE_HISTORY_SIZE = 120,
  CONSOLE_FIELD_CAPACITY = 119,
  CONSOLE_CHAT_MAX = 466,  // bytes of a chat line the server takes
  CONSOLE_MESSAGE_LINES_MAX = 1000,
};

// Seconds between two accepted chat lines, at least.
constexpr double CONSOLE_CHAT_SECONDS = 2.0;

struct ConsoleState {
  MenuTextField field;  // "> ", insert mode
  char field_text[CONSOLE_FIELD_CAPACITY + 1];
  // Entry 0 is the line being edited, 1 the newest handled line, and so on.
  char history[CONSOLE_HISTORY_ENTRIES][CONSOLE_HISTORY_SIZE];
  int history_count;     // 1..100
  int history_position;  // the entry the command line shows
  int scroll;            // lines back from the newest, 0..950
  double last_chat_time; // app_time of the last accepted chat line
};

extern ConsoleState console_state;

// The screen (menu_draw) and its keys (menu_key).
void console_draw();
void console_input(ZentEventCode code);
// Runs one line: 1 when it was handled (a known command, or chat that was
// accepted), else 0. Only handled lines enter the history.
int console_execute(const char* line);

// The ring entry that view line i (0 at the top) shows for the ring's next
// write index and the scroll position: (next - 50 - scroll + i) mod 1000,
// never negative.
int console_ring_entry(int line, int next, int scroll);

// The history, scroll position and chat clock as at start (tests).
void console_reset();

// 1 for a name a command may give a file: letters, digits, '_' and '.',
// at least one character, not beginning with '.'.
int console_name_plain(const char* name);
// The message a name that is not plain gets.
extern const char CONSOLE_NAME_REFUSED[];
// The message a file name of readsetup, writesetup or namedemo gets when it
// is not one plain file name (file_name_plain).
extern const char CONSOLE_FILE_NAME_REFUSED[];

// Reading a command's numbers as "%d" and "%f" would (leading blanks, then
// the number; what follows is left): 1 with the value and the end of the
// number, 0 when no number leads the text. An integer beyond the int range
// and a float that is not finite ("nan", "inf", an overflow) count as no
// number.
int console_int_read(const char* text, int* value, const char** end);
int console_float_read(const char* text, float* value, const char** end);
