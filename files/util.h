// The small services every subsystem calls: the message output with its ring
// of recent lines, allocation that ends the game when memory runs out, the
// pool of names read from data files, the in-place heapsort and the game's
// random-number generator. Main thread only; the state is static.
#pragma once

#include <cstddef>
#include <cstdint>

enum { CONSOLE_LINES = 1000, CONSOLE_LINE_SIZE = 128 };

// The last 1000 messages. The HUD shows the newest `shown` lines; the main
// loop lowers `shown` once the frame clock passes `hide_time`.
struct ConsoleRing {
  char lines[CONSOLE_LINES][CONSOLE_LINE_SIZE];
  int next;  // the line the next message overwrites
  int shown;
  double hide_time;  // seconds of the main loop's clock
};

extern ConsoleRing console_ring;
// Console lines the HUD shows at once: `shown` grows up to it. A setting
// ("message_lines").
extern int message_lines;

// Empties every line and starts the ring afresh (start-up, before any message).
void console_clear();

// Logs the text as one line and puts its first 127 characters on the HUD,
// every escape but the colour escapes blanked in both.
// Returns the new shown count.
int console_print(const char* text);
// console_print of a formatted text, cut to 1023 characters.
int console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Never returns null: when memory runs out the audio and the window are
// closed, the "Out of virtual memory" box is shown and the game ends with 1.
void* alloc_or_die(size_t size);
[[noreturn]] void fatal_out_of_memory();

// A pooled copy of the text, equal bytes at a stable address for the whole run.
const char* string_intern(const char* text);

// Sorts count elements of size bytes into ascending order; compare(a, b)
// answers above 0 when a sorts after b. Not stable.
void heap_sort(void* base, int count, int size, int (*compare)(const void* a, const void* b));

// Numbers in texts from outside (the command line, the settings file), read
// as "%d" and "%f" read them: leading blanks, a number, any trailing text
// ignored. Each answers 1 with the value, or 0 when no number leads the text.
// Integers beyond the int range saturate to its ends; "nan" and infinities
// are no number.
int text_int_read(const char* text, int* value);
int text_float_read(const char* text, float* value);

// MT19937. Before the first seed the state is all zero and every output is 0.
void rand_seed(uint32_t seed);
uint32_t rand_next();
