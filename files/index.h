// The file index: every file below every search folder and every member of
// every ".saf" archive found there, sorted by name (letter case ignored), so
// that a data name is found by one bisection search and the game can list
// every name it has. Built once per run, on the first file open.
//
// Where a name occurs more than once the lowest source wins: a loose file's
// source is its search folder's number (0 = home); an archive member's is the
// number of search folders plus the archive's ordinal among the archives in
// index order, so loose files beat every archive, and archives rank by name.
//
// A ".saf" archive is a text header of "<size> <name>" lines, each ended by a
// single line feed and at most 1023 bytes with it, closed by the line "-",
// followed by the members back to back in header order. An archive with a
// malformed header contributes nothing.
#pragma once

#include <cstdint>

struct FileIndexEntry {
  const char* container;  // the loose file itself, or its archive
  const char* name;       // the data name, '/' separated
  int64_t offset;         // of the data in the container
  int64_t size;
  int source;             // lower wins
};

// 1 when the index exists; builds it on the first call.
int file_index_build();
// Adds every file below a folder as loose entries; internal.
int file_index_scan_folder(const char* path, int prefix_length, int source);
// Every file below a folder that the index would take from it, by the same
// rules, each handed on as its data name (the path past prefix_length
// characters, valid during the call only); the index is not touched. For a
// folder the game writes into after the index was built. 1 when listed.
int file_index_scan_names(const char* path, int prefix_length, void (*found)(void* context, const char* name),
                          void* context);
int file_index_compare(const FileIndexEntry* a, const FileIndexEntry* b);
// The position of the lowest-source entry of that name (any letter case), or -1.
int file_index_find(const char* name);
const FileIndexEntry* file_index_entry(int i);
int file_index_count();
// Every distinct name in index order, each in the letter case of its
// lowest-source entry, then a null entry. Builds the index first.
const char* const* file_index_names();
// "<name> -> <container>" cut to fit size bytes; 0 when i is not an entry.
int file_index_describe(int i, char* buffer, int size);

// 1 when a name from outside (a data file, an archive header, the network)
// may stand for a file below a search folder: not empty, not absolute, no
// ".." part, no backslash, no ':' (drive letters), no control characters.
int data_name_valid(const char* name);

// For tests: forget the index so that the next open builds it again.
void file_index_reset_for_test();
