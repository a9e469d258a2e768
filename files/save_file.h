// Writing a file of the game's data safely: the bytes go to "<name>.tmp"
// beside it, which replaces the file only once everything was written and
// flushed, so a failed save leaves the previous file whole. Failures are
// shown on the console under the file's short name: "Can't open '<file>'"
// when the temporary file cannot be made, "Error writing '<file>'" when a
// write, the flush or the rename fails.
#pragma once

#include <cstddef>

struct Stream;

struct SaveFile {
  Stream* stream;
  int ok;
  const char* shown;  // the name in the messages
  char final_name[1100];
  char temporary[1110];
};

// Opens the temporary file for the data name; 0 (with the message) when it
// cannot be made.
int save_file_begin(SaveFile* file, const char* name, const char* shown);
void save_file_write(SaveFile* file, const void* data, size_t length);
void save_file_printf(SaveFile* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Flushes, closes and renames; 1 when every step succeeded. On a failure the
// temporary file is removed.
int save_file_end(SaveFile* file);
