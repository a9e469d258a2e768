// Writing a file of the game's data safely: the bytes go to "<name>.tmp"
// beside it, which replaces the file only once everything was written and
// flushed, so a failed save leaves the previous file whole. Failures are
// shown on the console under the file's short name: "Can't open '<file>'"
// when the temporary file cannot be made, "Error writing '<file>'" when a
// write, the flush, the close or the rename fails.
//
// Files that must change together (the ground's height header and its
// samples) are each written and closed with save_file_close, and replace
// their old files only once all of them were written (save_file_commit);
// otherwise every temporary file is dropped (save_file_discard).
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
// cannot be made, or when the name is too long to be kept whole.
int save_file_begin(SaveFile* file, const char* name, const char* shown);
void save_file_write(SaveFile* file, const void* data, size_t length);
void save_file_printf(SaveFile* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Flushes, closes and renames; 1 when every step succeeded. On a failure the
// temporary file is removed.
int save_file_end(SaveFile* file);

// Flushes and closes the temporary file, which stays; 1 when every byte
// reached it. On a failure the message is shown and the temporary file is
// removed.
int save_file_close(SaveFile* file);
// Renames a closed temporary file over the file; 1 on success. On a failure
// the message is shown and the temporary file is removed.
int save_file_commit(SaveFile* file);
// Removes a closed temporary file that will not be used.
void save_file_discard(SaveFile* file);
