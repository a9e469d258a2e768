/*
 * Writes a file through a temporary neighbour that later takes its place. The calls run begin,
 * then any number of writes, then either end or close followed by commit or discard. The ok flag
 * carries a failed write forward to the close, so callers need not check each write.
 */
#include "files/save_file.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "files/paths.h"
#include "files/stream.h"
#include "files/util.h"

int save_file_begin(SaveFile* f, const char* name, const char* shown) {
  f->shown = shown;
  f->ok = 1;
  f->stream = nullptr;
  // A name cut to fit would be another file.
  int length = snprintf(f->final_name, sizeof f->final_name, "%s", name);
  if (length < 0 || length >= int(sizeof f->final_name)) {
    console_printf("Can't open '%s'", shown);
    return 0;
  }
  // temporary is ten bytes larger than final_name, so the suffix fits after the longest name
  // accepted above.
  snprintf(f->temporary, sizeof f->temporary, "%s.tmp", f->final_name);
  f->stream = stream_open(f->temporary, "wb");
  if (!f->stream) console_printf("Can't open '%s'", shown);
  return f->stream != nullptr;
}

void save_file_write(SaveFile* f, const void* data, size_t length) {
  const uint8_t* p = (const uint8_t*)data;
  while (f->ok && length > 0) {
    // Pieces of at most 1 MiB keep the count within an int: 2.5 MiB goes out as 1, 1 and 0.5 MiB.
    int part = length > (1u << 20) ? (1 << 20) : (int)length;
    if (stream_write(f->stream, p, part) != part) f->ok = 0;
    p += part;
    length -= (size_t)part;
  }
}

void save_file_printf(SaveFile* f, const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  int length = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Text of 4096 bytes or more was cut by vsnprintf; it fails the save instead of being written
  // incomplete.
  if (length < 0 || length >= (int)sizeof text) {
    f->ok = 0;
    return;
  }
  save_file_write(f, text, (size_t)length);
}

namespace {

// What was written stays unused: the old file is whole, and a stale
// "<name>.tmp" left beside it would only confuse the next look.
int save_file_failed(SaveFile* f) {
  f->ok = 0;
  file_remove(f->temporary);
  console_printf("Error writing '%s'", f->shown);
  return 0;
}

}  // namespace

int save_file_close(SaveFile* f) {
  f->ok = stream_close_written(f->stream, f->temporary, f->ok);
  f->stream = nullptr;
  return f->ok ? 1 : save_file_failed(f);
}

int save_file_commit(SaveFile* f) { return file_replace(f->temporary, f->final_name) ? 1 : save_file_failed(f); }

void save_file_discard(SaveFile* f) { file_remove(f->temporary); }

// A failed close has already shown its message and removed the temporary file, so the commit must
// not run after it.
int save_file_end(SaveFile* f) { return save_file_close(f) && save_file_commit(f); }
