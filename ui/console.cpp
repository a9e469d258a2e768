/*
 * Runs the console screen: edits a command line, carries out what is entered and shows the message
 * ring. console_input handles the keys; Enter passes the line to console_execute, which runs the
 * first matching command or sends the line as chat. The result decides what happens to the text: a
 * handled line moves into the history and the field is cleared, a refused one stays for
 * correction. console_state holds the field, history and scroll position that input changes and
 * console_draw shows.
 */
#include "ui/console.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/main_loop.h"
#include "files/util.h"
#include "net/client.h"
#include "net/datagram.h"
#include "net/reliable.h"
#include "render/projection.h"
#include "ui/bindings.h"
#include "ui/console_commands.h"
#include "ui/fonts.h"
#include "ui/gui.h"
#include "ui/gui_sink.h"
#include "ui/menu_screens.h"
#include "ui/widget_draw.h"
#include "ui/widget_input.h"

// The field points at field_text inside this same object, so a copy of the struct would still edit
// the original's text. The history count starts at 1 because entry 0, the line being edited, is
// counted.
ConsoleState console_state = {
    {"> ", CONSOLE_FIELD_CAPACITY, console_state.field_text, 0, 1, RECT_NOT_DRAWN}, {}, {}, 1, 0, 0, 0.0};

const char CONSOLE_NAME_REFUSED[] = "Filename may only contain alphanumeric characters, '_' or '.'";
const char CONSOLE_FILE_NAME_REFUSED[] = "Filename may not be empty, begin with '.' or hold '/', '\\' or ':'";

namespace {

constexpr float CONSOLE_WIDTH = 70.666664f;  // the 4:3 area of 53 lines, edge to edge
constexpr float CONSOLE_CAPTION_SHARE = 0.009481132f;
const RgbaColour CONSOLE_GREY = {0.75f, 0.75f, 0.75f, 1};

// Unresolved menu keys have code 0; without the first test an event with code 0 would match them.
bool is_key(ZentEventCode code, int key) { return menu_key_codes[key] != 0 && code == menu_key_codes[key]; }

void copy_entry(char* to, const char* from) {
  strncpy(to, from, CONSOLE_HISTORY_SIZE - 1);
  // strncpy writes no terminator when the source fills the space.
  to[CONSOLE_HISTORY_SIZE - 1] = '\0';
}

void field_show(const char* text) {
  ConsoleState& c = console_state;
  widget_text_set(&c.field, text);
  c.field.cursor = int(strlen(c.field.text));
}

void history_enter() {
  ConsoleState& c = console_state;
  copy_entry(c.history[0], c.field.text);
  if (c.history_count < CONSOLE_HISTORY_ENTRIES) c.history_count++;
  // Shifts from the oldest end down, so each entry is copied before it is overwritten. Once 100
  // entries are in use, the oldest one is lost.
  for (int k = c.history_count - 1; k >= 1; k--) memcpy(c.history[k], c.history[k - 1], CONSOLE_HISTORY_SIZE);
  c.history[0][0] = '\0';
  c.history_position = 0;
  widget_text_set(&c.field, "");
  c.field.cursor = 0;
}

void history_move(int step) {
  ConsoleState& c = console_state;
  // Saves the shown text first, so a half-typed line in entry 0 is back when Down returns to it,
  // and edits to recalled lines are kept as well.
  copy_entry(c.history[c.history_position], c.field.text);
  int p = c.history_position + step;
  c.history_position = p < 0 ? 0 : p > c.history_count - 1 ? c.history_count - 1 : p;
  field_show(c.history[c.history_position]);
}

// Chat for the race server, one line every two seconds at most.
int chat_send(const char* line) {
  ConsoleState& c = console_state;
  double now = main_loop.app_time;
  // Exactly two seconds is still too soon. As the clock starts at 0, chat is also refused while
  // app_time is 2.0 or less.
  if (now <= c.last_chat_time + CONSOLE_CHAT_SECONDS) {
    console_print("No one likes a spammer");
    return 0;
  }
  // Set before the connection test, so a line entered offline starts the wait too.
  c.last_chat_time = now;
  if (!net_online()) {
    console_print("Not connected to server");
    return 1;
  }
  size_t length = strlen(line);
  // Longer lines are cut to the limit, and the length sent leaves out the terminator.
  net_send_reliable(RELIABLE_CHAT, line, length < size_t(CONSOLE_CHAT_MAX) ? int(length) : int(CONSOLE_CHAT_MAX));
  return 1;
}

}  // namespace

int console_ring_entry(int line, int next, int scroll) {
  int k = (next - CONSOLE_VIEW_LINES - scroll + line) % CONSOLE_LINES;
  return k < 0 ? k + CONSOLE_LINES : k;
}

void console_reset() {
  ConsoleState& c = console_state;
  memset(c.history, 0, sizeof c.history);
  c.history_count = 1;
  c.history_position = 0;
  c.scroll = 0;
  c.last_chat_time = 0;
  widget_text_set(&c.field, "");
  c.field.cursor = 0;
  c.field.insert = 1;
}

int console_name_plain(const char* name) {
  if (!name || !name[0] || name[0] == '.') return 0;
  for (const char* p = name; *p; p++) {
    // isalnum is undefined for negative values, which a plain char may hold for bytes above 127.
    unsigned char ch = static_cast<unsigned char>(*p);
    if (!isalnum(ch) && ch != '_' && ch != '.') return 0;
  }
  return 1;
}

int console_int_read(const char* text, int* value, const char** end) {
  char* stop = nullptr;
  // strtol sets errno on overflow but does not clear it, so an old ERANGE would refuse a good
  // number. The INT limits matter where long is wider than int.
  errno = 0;
  long v = strtol(text, &stop, 10);
  if (stop == text || errno == ERANGE || v < INT_MIN || v > INT_MAX) return 0;
  *value = int(v);
  if (end) *end = stop;
  return 1;
}

int console_float_read(const char* text, float* value, const char** end) {
  char* stop = nullptr;
  float v = strtof(text, &stop);
  // An overflow such as "1e99" comes back as infinity and is refused here. On failure neither
  // output is written.
  if (stop == text || !std::isfinite(v)) return 0;
  *value = v;
  if (end) *end = stop;
  return 1;
}

int console_execute(const char* line) {
  if (line[0] != '/' && line[0] != '\\') return chat_send(line);
  const char* text = line + 1;
  // The first match wins, so a prefix command hides any later command whose name begins with it.
  for (int i = 0; i < CONSOLE_COMMAND_COUNT; i++) {
    const char* arguments = console_command_match(&CONSOLE_COMMANDS[i], text);
    if (arguments) return CONSOLE_COMMANDS[i].run(arguments, line);
  }
  return 0;
}

void console_input(ZentEventCode code) {
  ConsoleState& c = console_state;
  if (is_key(code, MENU_KEY_ENTER) || is_key(code, MENU_KEY_KEYPAD_ENTER)) {
    // The text is copied first: a command may print, and nothing it does
    // may change what enters the history.
    char line[CONSOLE_FIELD_CAPACITY + 1];
    // Copies the full 120 bytes whatever the text length, so the field's buffer must be at least
    // that large.
    memcpy(line, c.field.text, sizeof line);
    if (console_execute(line)) history_enter();
    return;
  }
  if (is_key(code, MENU_KEY_UP)) return history_move(1);
  if (is_key(code, MENU_KEY_DOWN)) return history_move(-1);
  if (is_key(code, MENU_KEY_PAGE_UP)) {
    // At the limit of 950 the 50 view lines reach the oldest of the 1000 ring entries, and further
    // scrolling would wrap round to the newest.
    if (c.scroll < CONSOLE_SCROLL_MAX) c.scroll++;
    return;
  }
  if (is_key(code, MENU_KEY_PAGE_DOWN)) {
    if (c.scroll > 0) c.scroll--;
    return;
  }
  widget_text_key(&c.field, code);
}

void console_draw() {
  const ConsoleState& c = console_state;
  const float W = view_half_width, H = view_half_height;
  gui_sink.push();
  gui_sink.identity();
  gui_sink.translate(0, 0, -1);
  gui_fill_rect({0, 0, 0, 0.75f}, -W, -H, W, H);
  gui_sink.pop();

  GuiPen pen;
  GuiScale scale;
  gui_begin_menu(CONSOLE_VIEW_LINES + 3, 0.67f, -1, &pen, &scale);
  const RgbaColour& g = CONSOLE_GREY;
  for (int i = 0; i < CONSOLE_VIEW_LINES; i++) {
    // While scrolled back, the bottom row shows markers in place of its ring entry, so only 49
    // messages are visible.
    if (i == CONSOLE_VIEW_LINES - 1 && c.scroll > 0)
      text_draw_centred_shadowed(g.r, g.g, g.b, g.a, 0, CONSOLE_WIDTH, "^    ^    ^    ^    ^");
    else
      text_draw_shadowed(g.r, g.g, g.b, g.a, console_ring.lines[console_ring_entry(i, console_ring.next, c.scroll)]);
    gui_move(&pen, 0, -1);
  }
  gui_move(&pen, -0.67f, -3 * BORDER);
  widget_text_draw(&console_state.field, 1, pen, scale, CONSOLE_WIDTH, 0, CONSOLE_CAPTION_SHARE);
  gui_end();
}

// Its one row, the command line, always has the focus.
MenuScreen console_screen = {console_draw, console_input, nullptr, 0, {&console_state.field.rect, nullptr}, 1};
