/*
 * Takes numbers, words and lines from a byte block through a position that moves forward and stops
 * at size. Each reader tests the position before it touches a byte. The number readers work on a
 * copy of the position or of the text and move the cursor once a number is recognised, so a failed
 * read costs just the white space before it. The block is borrowed, so it must outlive the cursor.
 */
#include "assets/cursor.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

bool is_space(int ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f'; }
bool is_digit(int ch) { return ch >= '0' && ch <= '9'; }
// -1 lies outside the byte range 0..255, so a loop on peek stops at the end without a size test of
// its own.
int peek(const ByteCursor* c) { return c->pos < c->size ? c->bytes[c->pos] : -1; }

}  // namespace

ByteCursor cursor_make(const void* bytes, size_t size) {
  ByteCursor c;
  c.bytes = static_cast<const uint8_t*>(bytes);
  // A null block counts as empty whatever size was passed.
  c.size = bytes ? size : 0;
  c.pos = 0;
  return c;
}

int cursor_byte(ByteCursor* c) {
  if (c->pos >= c->size) return -1;
  return c->bytes[c->pos++];
}

size_t cursor_read(ByteCursor* c, void* out, size_t count) {
  size_t n = cursor_left(c);
  if (n > count) n = count;
  if (n) memcpy(out, c->bytes + c->pos, n);
  c->pos += n;
  return n;
}

void cursor_skip_space(ByteCursor* c) {
  while (is_space(peek(c))) c->pos++;
}

void cursor_skip_comments(ByteCursor* c) {
  for (;;) {
    cursor_skip_space(c);
    if (peek(c) != '#') return;
    while (c->pos < c->size && c->bytes[c->pos] != '\n') c->pos++;
  }
}

int cursor_int(ByteCursor* c, int* out) {
  cursor_skip_space(c);
  size_t p = c->pos;
  bool negative = false;
  if (p < c->size && (c->bytes[p] == '-' || c->bytes[p] == '+')) {
    negative = c->bytes[p] == '-';
    p++;
  }
  if (p >= c->size || !is_digit(c->bytes[p])) return 0;
  long long value = 0;
  while (p < c->size && is_digit(c->bytes[p])) {
    // Past ten thousand million further digits are consumed but not added, so value cannot
    // overflow: 99999999999999 stops growing at 99999999999 and is then clamped to INT_MAX.
    if (value < 10000000000LL) value = value * 10 + (c->bytes[p] - '0');
    p++;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  c->pos = p;
  *out = static_cast<int>(value);
  return 1;
}

int cursor_float(ByteCursor* c, float* out) {
  cursor_skip_space(c);
  // Copy the longest candidate text, then let strtof decide how much is a number.
  char text[128];
  size_t n = 0;
  size_t p = c->pos;
  while (p < c->size && n + 1 < sizeof text) {
    int ch = c->bytes[p];
    if (!(is_digit(ch) || ch == '+' || ch == '-' || ch == '.' || ch == 'e' || ch == 'E' || ch == 'x' || ch == 'X' ||
          (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F') || ch == 'i' || ch == 'n' || ch == 't' || ch == 'y' ||
          ch == 'I' || ch == 'N' || ch == 'T' || ch == 'Y' || ch == 'p' || ch == 'P'))
      break;
    text[n++] = static_cast<char>(ch);
    p++;
  }
  text[n] = 0;
  char* end = nullptr;
  float value = strtof(text, &end);
  if (end == text) return 0;
  // Step over just what strtof used: "1.5beef" is copied whole, gives 1.5 and leaves "beef"
  // unread.
  c->pos += static_cast<size_t>(end - text);
  *out = value;
  return 1;
}

// A word longer than max_len is split: the next read continues with its remaining bytes.
int cursor_word(ByteCursor* c, char* out, size_t max_len) {
  cursor_skip_space(c);
  size_t n = 0;
  while (c->pos < c->size && n < max_len && !is_space(c->bytes[c->pos])) out[n++] = static_cast<char>(c->bytes[c->pos++]);
  out[n] = 0;
  return n > 0;
}

int cursor_line(ByteCursor* c, char* out, size_t max_len) {
  if (c->pos >= c->size) {
    out[0] = 0;
    return 0;
  }
  size_t n = 0;
  while (c->pos < c->size && c->bytes[c->pos] != '\n') {
    // Bytes beyond max_len are dropped, not left for the next call, so one call always uses up one
    // line.
    if (n < max_len) out[n++] = static_cast<char>(c->bytes[c->pos]);
    c->pos++;
  }
  if (c->pos < c->size) c->pos++;
  out[n] = 0;
  return 1;
}
