// The floor of the platform library: the log file, platform options from
// ZENT_OPTIONS, the error line and the fatal message box. None of it needs
// the window; the clock, the mutexes and the growable array beside it are
// platform/clock.h, platform/mutex.h and platform/vector.h.
#pragma once

#include <cstddef>

#define ZENT_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

// Append one message to the log. A null format closes the log for good.
// The first call opens the log; a first message "ZENT_LOGFILE=<path>" is a
// directive that names the log file (ZENT_LOGFILE in the environment wins).
// A format beginning with 0x13 is a control message: "\023FLUSH" makes every
// message reach the disk at once, "\023NOFLUSH" buffers them. Every escape
// other than a colour escape is written as a blank. The file stops growing
// at 16 MiB, with one line saying so.
void zent_log(const char* format, ...) ZENT_PRINTF(1, 2);
void zent_log_close();
// The prefix of every log line, "[h:mm:ss.cc] ", for a time on the platform
// clock (which counts from the machine's start, so hours can be many).
void zent_log_prefix(char* buffer, int size, int seconds, int microseconds);
// The same as zent_log with the text as raw data instead of a format: a
// "ZENT_LOGFILE=<path>" text as the first message places the log, any other
// text is written as it stands. The file layer places the log this way, so a
// '%' in the home folder's path is never read as a conversion.
void zent_log_text(const char* text);

// The length of the colour escape at text (ESC "[", digits and ";", then
// "m"), or 0 when none begins there.
size_t zent_colour_escape_length(const char* text);
// Turns every ESC that does not begin a colour escape into a blank, so a
// text shown on a terminal can change its colours and nothing else (no
// title, no clearing, no answer back).
void zent_escapes_blank(char* text);

// Logs "Error: <text>" and keeps the pointer as the last error; pass texts
// that live for the whole run.
void zent_error(const char* text);
const char* zent_last_error();

// Options written as "[name:value]" entries in ZENT_OPTIONS.
int zent_option_bool(const char* name, int default_value);
int zent_option_int(const char* name, int default_value);

// A modal message box with an OK button; the text goes to standard error as
// well. Returns when dismissed, or at once when there is no display.
void zent_message_box(const char* title, const char* format, ...) ZENT_PRINTF(2, 3);

// For tests: forget the log and option state so that the next call starts
// afresh, as in a new process.
void zent_log_reset_for_test();
// The size at which the log file stops growing (until the next reset).
void zent_log_limit_set_for_test(long bytes);
void zent_options_reset_for_test();
