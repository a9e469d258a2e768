// Listing folders for the file index: what each entry is, whether it is a
// symbolic link, and where a link really leads.
#pragma once

#include <cstdio>

enum ZentEntryKind { ZENT_ENTRY_OTHER, ZENT_ENTRY_FILE, ZENT_ENTRY_FOLDER };

struct ZentFolderEntry {
  const char* name;  // valid during the visit only
  int kind;          // of what the entry leads to, links followed
  int link;          // the entry itself is a symbolic link
  long long size;    // bytes, for a file
};

// Calls visit once for every entry of the folder except "." and "..", after
// the folder was read and closed (so a visit may list further folders).
// Entries whose attributes cannot be read are left out. 1 when the folder
// could be listed.
int zent_folder_list(const char* path, void (*visit)(void* context, const ZentFolderEntry* entry), void* context);

// The absolute path with every link resolved into buffer; its length, or 0
// when it cannot be resolved or does not fit.
int zent_path_resolve(const char* path, char* buffer, int size);

// 1 when an open file is a folder (the standard library opens folders for
// reading on some systems; the game treats them as not there).
int zent_file_is_folder(FILE* file);
