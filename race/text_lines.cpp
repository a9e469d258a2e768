/*
 * Reads text lines into a fixed buffer, splits them in place into key and value pointers that live
 * only as long as that buffer, and scans values out of strings through a memory stream.
 */
#include "race/text_lines.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "files/scanf.h"
#include "files/stream.h"

int text_line_read(Stream* stream, char line[TEXT_LINE_SIZE]) {
  if (!stream_gets(stream, line, TEXT_LINE_SIZE)) return 0;
  size_t length = strlen(line);
  // No newline means the line was cut at the buffer size or the input ended; the rest is discarded
  // so the next read starts on a fresh line.
  if (length > 0 && line[length - 1] != '\n') {
    int c;
    do c = stream_getc(stream);
    while (c >= 0 && c != '\n');
  }
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = 0;
  return 1;
}

int text_line_split(char* line, char** key, char** value) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  char* p = line;
  while (blank(*p)) p++;
  // A blank line leaves key and value unset.
  if (!*p) return 0;
  *key = p;
  while (*p && !blank(*p)) p++;
  if (*p) *p++ = 0;
  while (blank(*p)) p++;
  *value = p;
  size_t length = strlen(p);
  while (length > 0 && strchr(" \t\r\n\v\f", p[length - 1])) p[--length] = 0;
  return 1;
}

int text_scan(const char* text, const char* format, ...) {
  Stream* stream = stream_open_memory(text, strlen(text));
  if (!stream) return -1;
  va_list args;
  va_start(args, format);
  int count = stream_vscanf(stream, format, args);
  va_end(args);
  stream_close(stream);
  return count;
}

int floats_finite(const float* values, int count) {
  for (int i = 0; i < count; i++) {
    if (!std::isfinite(values[i])) return 0;
  }
  return 1;
}
