/*
 * Writes messages to a size-limited log file and reads options from the environment. A message
 * passes from log_message, which takes the lock and opens the file on first use, through
 * log_write_locked, which formats it and blanks unwanted escapes, to log_put, which adds the time
 * prefix and checks the limit. The option text is copied from the environment once and then kept,
 * so later changes to the variable go unseen until a reset. The last error stands apart from both
 * and is just a pointer to the caller's text.
 */
#include "platform/log.h"

#include <SDL.h>
#include <pthread.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"

namespace {

// A log that a flood of messages (a hostile server, a fault repeating every
// tick) cannot grow until the disk is full.
const long LOG_LIMIT = 16L * 1024 * 1024;

struct LogState {
  FILE* file;
  bool opened;
  // An owned copy, needed because flushing closes the file and opens it again by name.
  char* path;
  bool flush;
  long size;   // bytes in the file, those it held when opened included
  long limit;  // the file stops growing past this many bytes
  bool full;   // the line saying so was written
  // Code that holds this lock must log through the _locked functions; calling zent_log there would
  // try to take it a second time.
  pthread_mutex_t lock;
};

LogState log_state = {nullptr, false, nullptr, true, 0, LOG_LIMIT, false, PTHREAD_MUTEX_INITIALIZER};

const char* last_error = "Unknown";

struct OptionsState {
  bool read;
  char* text;
};

OptionsState options_state = {false, nullptr};

const char LOGFILE_DIRECTIVE[] = "ZENT_LOGFILE=";

// Opens the log on the first call. Returns true when the call was the
// directive, which is never written itself.
bool log_open_first(const char* format) {
  // Set before the open is tried, so a failed open is not repeated with each message.
  log_state.opened = true;
  const char* env_path = getenv("ZENT_LOGFILE");
  const char* env_flags = getenv("ZENT_LOGFILE_FLAGS");
  // Recognised even when the environment names the file, so the directive is kept out of the log
  // in that case too.
  bool directive = strncmp(format, LOGFILE_DIRECTIVE, sizeof LOGFILE_DIRECTIVE - 1) == 0;
  const char* path = env_path;
  if (directive && !env_path) path = format + sizeof LOGFILE_DIRECTIVE - 1;
  if (path) {
    const char* mode = "w";
    // The path may carry a shell-like prefix: ">>game.log" appends to game.log, ">game.log" or a
    // bare name starts it anew. ZENT_LOGFILE_FLAGS overrides either mode.
    if (path[0] == '>' && path[1] == '>') {
      path += 2;
      mode = "a";
    } else if (path[0] == '>') {
      path += 1;
    }
    if (env_flags) mode = env_flags;
    log_state.path = strdup(path);
    log_state.file = fopen(path, mode);
    // An appended log counts what the file already holds.
    if (log_state.file && fseek(log_state.file, 0, SEEK_END) == 0) log_state.size = ftell(log_state.file);
    // ftell gives -1 on failure, which must not count as a size.
    if (log_state.size < 0) log_state.size = 0;
  }
  return directive;
}

// Writes one prefixed line unless it would take the file past its limit;
// the first message that would writes the one line saying so instead.
void log_put(const char* text, size_t length) {
  int seconds = 0, microseconds = 0;
  zent_time_now(&seconds, &microseconds);
  char prefix[64];
  zent_log_prefix(prefix, sizeof prefix, seconds, microseconds);
  long prefix_length = static_cast<long>(strlen(prefix));
  // The prefix counts as well: with 80 bytes written, a limit of 100, a prefix of 13 and a text of
  // 20, the sum is 113 and the closing line is written instead. That line itself may pass the
  // limit.
  if (log_state.size + prefix_length + static_cast<long>(length) > log_state.limit) {
    if (log_state.full) return;
    log_state.full = true;
    text = "Log file full: later messages are left out\n";
    length = strlen(text);
  }
  fputs(prefix, log_state.file);
  fwrite(text, 1, length, log_state.file);
  log_state.size += prefix_length + static_cast<long>(length);
}

void log_write_locked(const char* format, va_list args) {
  // Handled before the check for a file, so the flush setting changes even while no file is open.
  if (static_cast<unsigned char>(format[0]) == 0x13) {
    if (strcmp(format + 1, "FLUSH") == 0) log_state.flush = true;
    else if (strcmp(format + 1, "NOFLUSH") == 0) log_state.flush = false;
    return;
  }
  if (!log_state.file || log_state.full) return;
  char line[1024];
  char* text = line;
  va_list again;
  // The first vsnprintf uses up args, so formatting a long message again needs a copy of its own.
  va_copy(again, args);
  int length = vsnprintf(line, sizeof line, format, args);
  // The length leaves out the terminator: 1023 characters fit the local buffer, 1024 go to the
  // heap.
  if (length >= static_cast<int>(sizeof line)) {
    text = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
    if (text) vsnprintf(text, static_cast<size_t>(length) + 1, format, again);
  }
  va_end(again);
  if (!text || length < 0) return;
  // A terminal showing the log (tail -f) acts on escapes: it keeps the
  // colours and nothing else.
  zent_escapes_blank(text);
  log_put(text, static_cast<size_t>(length));
  if (text != line) free(text);
  if (log_state.flush && log_state.path) {
    fclose(log_state.file);
    // Append mode whatever the first open used, since "w" would wipe the lines already written. If
    // this open fails, the file is null and later messages are dropped.
    log_state.file = fopen(log_state.path, "a");
  }
}

void log_write_plain_locked(const char* format, ...) ZENT_PRINTF(1, 2);
void log_write_plain_locked(const char* format, ...) {
  va_list args;
  va_start(args, format);
  log_write_locked(format, args);
  va_end(args);
}

const char* options_text() {
  if (!options_state.read) {
    options_state.read = true;
    const char* env = getenv("ZENT_OPTIONS");
    options_state.text = strdup(env ? env : "");
  }
  return options_state.text ? options_state.text : "";
}

// The text right after "[name:" in the options, or null when absent.
const char* option_value(const char* name) {
  char key[80];
  snprintf(key, sizeof key, "[%.60s:", name);
  // The first matching entry wins. For "[sound:on]" the result points at "on]", closing bracket
  // included, and the callers parse from there.
  const char* found = strstr(options_text(), key);
  return found ? found + strlen(key) : nullptr;
}

bool display_available() {
  const char* x = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
  return (x && x[0]) || (wayland && wayland[0]);
}

// Writes one message; without arguments `format` is the text itself.
void log_message(const char* format, va_list* args) {
  pthread_mutex_lock(&log_state.lock);
  if (!format) {
    // Marks the log as opened, so that a message after the close does not open it again.
    log_state.opened = true;
    if (log_state.file) fclose(log_state.file);
    log_state.file = nullptr;
    free(log_state.path);
    log_state.path = nullptr;
    pthread_mutex_unlock(&log_state.lock);
    return;
  }
  if (!log_state.opened) {
    bool directive = log_open_first(format);
    log_write_plain_locked("Logfile \"%s\" opened\n", log_state.path ? log_state.path : "");
    log_write_plain_locked("ZENT 0.31\n");
    if (directive) {
      pthread_mutex_unlock(&log_state.lock);
      return;
    }
  }
  // Passed as an argument, so a '%' or a leading 0x13 in the text has no special meaning.
  if (!args) log_write_plain_locked("%s", format);
  else log_write_locked(format, *args);
  pthread_mutex_unlock(&log_state.lock);
}

}  // namespace

void zent_log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  log_message(format, &args);
  va_end(args);
}

void zent_log_text(const char* text) { log_message(text, nullptr); }

void zent_log_close() { zent_log(nullptr); }

void zent_log_prefix(char* buffer, int size, int seconds, int microseconds) {
  // 3725 seconds and 430000 microseconds give "[1:02:05.43] ".
  snprintf(buffer, static_cast<size_t>(size), "[%d:%02d:%02d.%02d] ", seconds / 3600, (seconds / 60) % 60,
           seconds % 60, microseconds / 10000);
}

// For ESC "[1;31m" the scan stops at the "m" at index 6 and the length is 7. A text that ends
// early stops the scan at its terminator, so nothing is read past it.
size_t zent_colour_escape_length(const char* text) {
  if (text[0] != 27 || text[1] != '[') return 0;
  size_t n = 2;
  while ((text[n] >= '0' && text[n] <= '9') || text[n] == ';') n++;
  return text[n] == 'm' ? n + 1 : 0;
}

void zent_escapes_blank(char* text) {
  for (char* p = text; *p;) {
    size_t colour = zent_colour_escape_length(p);
    if (colour) {
      p += colour;
      continue;
    }
    if (*p == 27) *p = ' ';
    p++;
  }
}

void zent_error(const char* text) {
  zent_log("Error: %s\n", text);
  last_error = text;
}

const char* zent_last_error() { return last_error; }

int zent_option_bool(const char* name, int default_value) {
  const char* value = option_value(name);
  if (!value) return default_value;
  // The bracket is part of the comparison, so a longer word such as "only]" is not taken for "on".
  if (strncmp(value, "yes]", 4) == 0 || strncmp(value, "on]", 3) == 0) return 1;
  if (strncmp(value, "no]", 3) == 0 || strncmp(value, "off]", 4) == 0) return 0;
  zent_log("unrecognized setting for %s\n", name);
  return default_value;
}

int zent_option_int(const char* name, int default_value) {
  const char* value = option_value(name);
  if (!value) return default_value;
  const char* p = value;
  while (*p == ' ' || *p == '\t') p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') {
    zent_log("unrecognized setting for %s\n", name);
    return default_value;
  }
  long long number = 0;
  while (*p >= '0' && *p <= '9') {
    // Digits stop being added once the value is past the int range, so a long number cannot
    // overflow; the clamps below then bring it back. "99999999999" ends as 2147483647.
    if (number < 0x7fffffffLL + 1) number = number * 10 + (*p - '0');
    p++;
  }
  if (negative) number = -number;
  if (number > 0x7fffffffLL) number = 0x7fffffffLL;
  if (number < -0x7fffffffLL - 1) number = -0x7fffffffLL - 1;
  return static_cast<int>(number);
}

void zent_message_box(const char* title, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Adds a line end only where the text has none.
  fprintf(stderr, "%s: %s%s", title, text, text[0] && text[strlen(text) - 1] == '\n' ? "" : "\n");
  if (display_available()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title, text, nullptr);
}

void zent_log_reset_for_test() {
  pthread_mutex_lock(&log_state.lock);
  if (log_state.file) fclose(log_state.file);
  log_state.file = nullptr;
  free(log_state.path);
  log_state.path = nullptr;
  log_state.opened = false;
  log_state.flush = true;
  log_state.size = 0;
  log_state.limit = LOG_LIMIT;
  log_state.full = false;
  pthread_mutex_unlock(&log_state.lock);
}

void zent_log_limit_set_for_test(long bytes) {
  pthread_mutex_lock(&log_state.lock);
  log_state.limit = bytes;
  pthread_mutex_unlock(&log_state.lock);
}

void zent_options_reset_for_test() {
  free(options_state.text);
  options_state.text = nullptr;
  options_state.read = false;
}
