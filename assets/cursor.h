// A bounded reader over bytes already in memory. The image, animation and
// model decoders read their files through it, so a short or hostile file can
// never make them step past its end: every read past the end fails instead.
// The text readers follow the formatted reader's rules for "%d", "%f" and
// "%15s" (white space skipped first, the longest number that fits).
#pragma once

#include <cstddef>
#include <cstdint>

struct ByteCursor {
  const uint8_t* bytes;
  size_t size;
  size_t pos;
};

ByteCursor cursor_make(const void* bytes, size_t size);
inline size_t cursor_left(const ByteCursor* c) { return c->size - c->pos; }
inline bool cursor_at_end(const ByteCursor* c) { return c->pos >= c->size; }

// The next byte, or -1 at the end (the byte is consumed).
int cursor_byte(ByteCursor* c);
// Copies up to count bytes; returns how many there were.
size_t cursor_read(ByteCursor* c, void* out, size_t count);
void cursor_skip_space(ByteCursor* c);
// White space and any number of lines that begin with "#".
void cursor_skip_comments(ByteCursor* c);
// "%d": 1 and the value (clamped to the int range), 0 when no number stands.
int cursor_int(ByteCursor* c, int* out);
// "%f": 1 and the value, 0 when no number stands.
int cursor_float(ByteCursor* c, float* out);
// "%Ns": a word of at most max_len bytes into out (max_len + 1 bytes of room);
// 0 when only white space is left.
int cursor_word(ByteCursor* c, char* out, size_t max_len);
// The rest of the line (without its line end) into out, at most max_len
// bytes; the line end is consumed. 0 at the end of the bytes.
int cursor_line(ByteCursor* c, char* out, size_t max_len);
