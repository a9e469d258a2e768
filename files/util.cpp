/*
 * Gathers helpers for console messages, memory, shared strings, sorting, random numbers and number
 * parsing. console_printf formats into console_print, which feeds both the log and the ring.
 * string_intern allocates through alloc_or_die, which ends the program in fatal_out_of_memory
 * rather than return null. The ring, the string pool and the random state are globals without
 * locks, so calls from several threads would need outside ordering.
 */
#include "files/util.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/main_loop.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/vector.h"
#include "platform/window.h"

ConsoleRing console_ring;
int message_lines = 5;

namespace {

struct StringPool {
  bool made;
  ZentVector texts;  // const char* each
};

StringPool string_pool;

struct RandomState {
  uint32_t words[624];
  int index;
};

RandomState random_state;

}  // namespace

void console_clear() {
  memset(console_ring.lines, 0, sizeof console_ring.lines);
  console_ring.next = 0;
  console_ring.shown = 0;
  console_ring.hide_time = 0.0;
}

int console_print(const char* text) {
  // 27 is the escape character: a text that may set a colour gets a reset appended, so the colour
  // does not run on into later log output.
  const char* reset = strchr(text, 27) ? "\033[0m" : "";
  size_t length = strlen(text);
  if (length > 0 && text[length - 1] == '\n') zent_log("%s%s", text, reset);
  else zent_log("%s%s\n", text, reset);

  // next names the slot to overwrite, which is the oldest line once the ring has wrapped.
  char* line = console_ring.lines[console_ring.next];
  console_ring.next = console_ring.next == CONSOLE_LINES - 1 ? 0 : console_ring.next + 1;
  size_t kept = length < CONSOLE_LINE_SIZE - 1 ? length : CONSOLE_LINE_SIZE - 1;
  memcpy(line, text, kept);
  line[kept] = '\0';
  // The console shows the colours of a text and blanks any other escape, as
  // the log does.
  zent_escapes_blank(line);

  if (console_ring.shown < message_lines) console_ring.shown++;
  // Each print moves the hide time on, so a steady run of messages keeps the console up.
  console_ring.hide_time = main_loop.app_time + 2.0;
  return console_ring.shown;
}

// Text beyond 1023 bytes is cut before it reaches either the log or the ring.
int console_printf(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return console_print(text);
}

void fatal_out_of_memory() {
  if (main_loop.audio) zent_audio_close(main_loop.audio);
  main_loop.audio = nullptr;
  if (main_loop.window) zent_gl_window_close(main_loop.window);
  main_loop.window = nullptr;
  zent_message_box("Error", "Out of virtual memory");
  exit(1);
}

// malloc(0) may return null, which would count as out of memory here, so ask for at least one
// byte.
void* alloc_or_die(size_t size) {
  void* block = malloc(size);
  if (!block) fatal_out_of_memory();
  return block;
}

// Equal pooled texts share one pointer, found by a linear search. The pool stores pointers, so its
// growth does not move the texts, and nothing here frees them.
const char* string_intern(const char* text) {
  if (!string_pool.made) {
    string_pool.made = true;
    if (!zent_vector_init(&string_pool.texts, sizeof(const char*))) fatal_out_of_memory();
  }
  const char** texts = static_cast<const char**>(string_pool.texts.items);
  for (int i = 0; i < string_pool.texts.count; i++) {
    if (strcmp(texts[i], text) == 0) return texts[i];
  }
  size_t size = strlen(text) + 1;
  char* copy = static_cast<char*>(alloc_or_die(size));
  memcpy(copy, text, size);
  // A pool that cannot grow still hands out the copy, just unpooled.
  const char* pooled = copy;
  zent_vector_append(&string_pool.texts, &pooled);
  return copy;
}

namespace {

void bytes_swap(unsigned char* a, unsigned char* b, int size) {
  for (int i = 0; i < size; i++) {
    unsigned char t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

// Moves an element down until neither child is larger. The children of 1 are 3 and 4, and the
// larger one must rise to stay above its sibling. The size_t casts keep the byte offsets out of
// int range limits.
void heap_sift_down(unsigned char* base, int parent, int count, int size,
                    int (*compare)(const void*, const void*)) {
  for (;;) {
    int child = 2 * parent + 1;
    if (child >= count) return;
    int second = child + 1;
    if (second < count && compare(base + static_cast<size_t>(second) * size,
                                  base + static_cast<size_t>(child) * size) > 0) {
      child = second;
    }
    unsigned char* c = base + static_cast<size_t>(child) * size;
    unsigned char* p = base + static_cast<size_t>(parent) * size;
    if (compare(c, p) <= 0) return;
    bytes_swap(c, p, size);
    parent = child;
  }
}

}  // namespace

// Builds a heap with the largest element first, then repeatedly swaps that to the end and repairs
// the shorter heap: 3 1 2 becomes 2 1 3, then 1 2 3. It needs no extra memory, but equal elements
// may change order.
void heap_sort(void* base, int count, int size, int (*compare)(const void* a, const void* b)) {
  unsigned char* bytes = static_cast<unsigned char*>(base);
  for (int p = count / 2 - 1; p >= 0; p--) heap_sift_down(bytes, p, count, size, compare);
  for (int n = count - 1; n > 0; n--) {
    bytes_swap(bytes, bytes + static_cast<size_t>(n) * size, size);
    heap_sift_down(bytes, 0, n, size, compare);
  }
}

// Must run before rand_next: an all-zero state yields nothing but zeros. Index 624 makes the first
// draw wrap to word 0.
void rand_seed(uint32_t seed) {
  random_state.words[0] = seed;
  for (uint32_t i = 1; i < 624; i++) {
    uint32_t previous = random_state.words[i - 1];
    random_state.words[i] = 1812433253u * (previous ^ (previous >> 30)) + i;
  }
  random_state.index = 624;
}

// Twists one word per call, so the cost is spread evenly over the draws.
uint32_t rand_next() {
  if (random_state.index >= 624) random_state.index = 0;
  int i = random_state.index;
  uint32_t* w = random_state.words;
  // Twisting in place matches doing all 624 at once: word 227 reads word (227 + 397) % 624 = 0,
  // which has been renewed by then in both cases.
  uint32_t y = (w[i] & 0x80000000u) | (w[(i + 1) % 624] & 0x7fffffffu);
  w[i] = w[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
  random_state.index = i + 1;
  // The shifts below change only the copy; the stored word must stay untempered for later twists.
  y = w[i];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

// Text after the digits is ignored, so "12px" gives 12, and "3000000000" is clamped to 2147483647.
// On failure value is untouched.
int text_int_read(const char* text, int* value) {
  if (!text) return 0;
  char* end;
  errno = 0;
  long long number = strtoll(text, &end, 10);
  if (end == text) return 0;
  *value = number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : static_cast<int>(number);
  return 1;
}

// Unlike text_int_read, a number too large is refused, not clamped: "1e50" becomes infinity and
// returns 0, as does "nan".
int text_float_read(const char* text, float* value) {
  if (!text) return 0;
  char* end;
  float number = strtof(text, &end);
  if (end == text || !std::isfinite(number)) return 0;
  *value = number;
  return 1;
}
