#include "files/paths.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/index.h"
#include "files/ripemd160.h"
#include "platform/log.h"
#include "platform/system.h"

const char* game_data_digest = nullptr;

namespace {

struct SearchFolders {
  int count;  // -1 until built
  char* folders[3];  // null after the last
};

SearchFolders search_folders = {-1, {nullptr, nullptr, nullptr}};

enum { PATH_SIZE = 4096 };

void search_folder_add(char* folder) {
  if (folder) search_folders.folders[search_folders.count++] = folder;
}

void search_folders_build() {
  search_folders.count = 0;
  char path[PATH_SIZE];
  if (zent_user_data_folder(path, sizeof path)) search_folder_add(path_join(path, "/Velmora/"));
  // An empty value counts as unset: joined with "/" it would make the root
  // of the file system a search folder.
  const char* vl_home = getenv("VL_HOME");
  int before = search_folders.count;
  if (vl_home && vl_home[0]) search_folder_add(path_join(vl_home, "/"));
  if (search_folders.count == before && zent_program_path(path, sizeof path)) {
    char* slash = strrchr(path, '/');
    if (slash) {
      slash[0] = '\0';
      search_folder_add(path_join(path, "/"));
    }
  }
  search_folders.folders[search_folders.count] = nullptr;
}

// The path for a name: "@" names lie in the home folder. 0 when an "@"
// name has no home folder, or when the path does not fit: a path cut to
// fit would name another file.
int name_resolve(const char* name, char* path, int size) {
  int length;
  if (name[0] == '@') {
    const char* home = search_folder(0);
    if (!home || !data_name_valid(name + 1)) return 0;
    length = snprintf(path, static_cast<size_t>(size), "%s%s", home, name + 1);
  } else {
    length = snprintf(path, static_cast<size_t>(size), "%s", name);
  }
  return length >= 0 && length < size;
}

}  // namespace

const char* search_folder(int i) {
  if (search_folders.count < 0) search_folders_build();
  if (i < 0 || i >= search_folders.count) return nullptr;
  return search_folders.folders[i];
}

void search_folders_reset_for_test() {
  for (char*& folder : search_folders.folders) {
    free(folder);
    folder = nullptr;
  }
  search_folders.count = -1;
}

char* path_join(const char* a, const char* b) {
  if (!a || !b) return nullptr;
  size_t a_length = strlen(a);
  size_t b_length = strlen(b);
  char* joined = static_cast<char*>(malloc(a_length + b_length + 1));
  if (!joined) return nullptr;
  memcpy(joined, a, a_length);
  memcpy(joined + a_length, b, b_length + 1);
  char* out = joined;
  for (const char* in = joined; *in; in++) {
    char c = *in == '\\' ? '/' : *in;
    if (c == '/' && out > joined && out[-1] == '/') continue;
    *out++ = c;
  }
  *out = '\0';
  return joined;
}

void folder_path_create(const char* path) {
  size_t length = strlen(path);
  if (length + 1 > 1024) return;
  char prefix[1024];
  for (size_t i = 0; i < length; i++) {
    if (path[i] != '/' || (i > 0 && path[i - 1] == '/')) continue;
    if (i == 0) continue;  // the root
    memcpy(prefix, path, i);
    prefix[i] = '\0';
    mkdir(prefix, 0777);
  }
}

void home_folder_open() {
  const char* home = search_folder(0);
  if (!home) return;
  folder_path_create(home);
  char path[1024];
  snprintf(path, sizeof path, "%s", home);
  size_t length = strlen(path);
  while (length > 1 && path[length - 1] == '/') path[--length] = '\0';
  zent_folder_show(path);
}

int file_name_plain(const char* name) {
  // A data name already refuses control bytes, '\\' and ':'.
  return name && name[0] != '.' && !strchr(name, '/') && data_name_valid(name);
}

int file_replace(const char* from, const char* to) {
  char from_path[512];
  char to_path[512];
  if (!name_resolve(from, from_path, sizeof from_path) || !name_resolve(to, to_path, sizeof to_path)) return 0;
  // rename replaces the target in one step: when it fails, the old file is
  // still there instead of being deleted first and lost.
  return rename(from_path, to_path) == 0 ? 1 : 0;
}

int file_remove(const char* name) {
  char path[512];
  if (!name_resolve(name, path, sizeof path)) return 0;
  return remove(path) == 0 ? 1 : 0;
}

namespace {

// 1 when the file's first 1 MiB (or all of a shorter file) has the digest.
int data_file_matches(const char* path, const char* expected_hex) {
  FILE* file = fopen(path, "rb");
  if (!file) return 0;
  Ripemd160Context context;
  ripemd160_init(&context);
  unsigned char block[256];
  for (int left = 1048576 / 256; left > 0; left--) {
    size_t got = fread(block, 1, sizeof block, file);
    ripemd160_update(&context, block, got);
    if (got < sizeof block) break;
  }
  ripemd160_final(&context);
  fclose(file);
  return digest_matches_hex(expected_hex, context.digest);
}

}  // namespace

int game_data_check() {
  const char* home = search_folder(0);
  if (home) {
    folder_path_create(home);
    // A log path cut to fit would be another file: such a home gets no log
    // directive.
    char directive[1024];
    int length = snprintf(directive, sizeof directive, "ZENT_LOGFILE=%slastlog.txt", home);
    if (length > 0 && length < int(sizeof directive)) zent_log_text(directive);
  }
  if (!game_data_digest) return 0;
  for (int i = 0; search_folder(i); i++) {
    char path[1024];
    int length = snprintf(path, sizeof path, "%szzzz.saf", search_folder(i));
    if (length > 0 && length < int(sizeof path) && data_file_matches(path, game_data_digest)) return 1;
  }
  return 0;
}

int working_set_range(unsigned long long physical, unsigned* lower, unsigned* upper) {
  if (physical < 67108864ull) return 0;
  unsigned long long top = (physical < 2147483648ull ? physical : 2147483648ull) - 33554432ull;
  *upper = static_cast<unsigned>(top);
  *lower = static_cast<unsigned>(top < 1073741824ull ? top : 1073741824ull);
  return 1;
}

void working_set_adjust() {
  unsigned lower, upper;
  if (!working_set_range(zent_physical_memory(), &lower, &upper)) {
    zent_log("Working set left alone - less than 64 MB physical memory\n");
    return;
  }
  zent_log("Setting working set range to %u - %u\n", lower, upper);
  int granted = zent_working_set_request(lower, upper);
  if (granted > 0) zent_log("Working set successfully updated\n");
  else if (granted == 0) zent_log("Working set update failed\n");
}
