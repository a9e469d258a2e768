/*
 * Lists a folder in two passes: the first copies each entry's name, kind, link flag and size while
 * the directory stream is open, the second hands the copies to the callback once the stream is
 * closed. Two helpers give a path its link-free form and tell whether an open stream is a folder.
 * Nothing is kept between calls.
 */
#include "platform/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/vector.h"

namespace {

int entry_kind(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return ZENT_ENTRY_FILE;
  if (S_ISDIR(st.st_mode)) return ZENT_ENTRY_FOLDER;
  return ZENT_ENTRY_OTHER;
}

}  // namespace

int zent_folder_list(const char* path, void (*visit)(void* context, const ZentFolderEntry* entry), void* context) {
  DIR* dir = opendir(path);
  if (!dir) return 0;
  int fd = dirfd(dir);
  ZentVector entries;  // of ZentFolderEntry, names owned
  if (!zent_vector_init(&entries, sizeof(ZentFolderEntry))) {
    closedir(dir);
    return 0;
  }
  while (struct dirent* d = readdir(dir)) {
    if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0) continue;
    struct stat st;
    if (fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    ZentFolderEntry entry = {nullptr, entry_kind(st), 0, 0};
    if (S_ISLNK(st.st_mode)) {
      entry.link = 1;
      // This second look follows the link; one that leads nowhere fails here and is left out.
      if (fstatat(fd, d->d_name, &st, 0) != 0) continue;
      entry.kind = entry_kind(st);
    }
    entry.size = static_cast<long long>(st.st_size);
    // readdir may reuse its record on the next call, so the name is copied to outlive the loop.
    char* name = strdup(d->d_name);
    if (!name) continue;
    entry.name = name;
    if (!zent_vector_append(&entries, &entry)) free(name);
  }
  closedir(dir);
  ZentFolderEntry* list = static_cast<ZentFolderEntry*>(entries.items);
  for (int i = 0; i < entries.count; i++) visit(context, &list[i]);
  for (int i = 0; i < entries.count; i++) free(const_cast<char*>(list[i].name));
  zent_vector_free(&entries);
  return 1;
}

int zent_path_resolve(const char* path, char* buffer, int size) {
  char* resolved = realpath(path, nullptr);
  if (!resolved) return 0;
  int length = static_cast<int>(strlen(resolved));
  // Strictly less, so that the terminator fits: a path of 10 characters needs a size of 11.
  int fits = length < size;
  if (fits) memcpy(buffer, resolved, static_cast<size_t>(length) + 1);
  free(resolved);
  return fits ? length : 0;
}

int zent_file_is_folder(FILE* file) {
  struct stat st;
  return fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode);
}
