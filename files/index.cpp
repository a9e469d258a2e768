#include "files/index.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/paths.h"
#include "files/util.h"
#include "platform/folder.h"
#include "platform/log.h"
#include "platform/vector.h"

namespace {

enum { PATH_SIZE = 4096, LINE_SIZE = 1024 };

struct FileIndex {
  ZentVector entries;  // of FileIndexEntry
  int built;
  int names_ready;
  const char** names;  // null-terminated
};

FileIndex file_index;

FileIndexEntry* entries() { return static_cast<FileIndexEntry*>(file_index.entries.items); }

int lower(char c) {
  signed char s = static_cast<signed char>(c);
  return (s >= 'A' && s <= 'Z') ? s + 32 : s;
}

// Letter case ignored; bytes as signed values, so 128-255 come before ASCII;
// a name that ends first sorts first.
int name_compare(const char* a, const char* b) {
  for (; *a && *b; a++, b++) {
    int d = lower(*a) - lower(*b);
    if (d) return d;
  }
  if (*a) return 1;
  if (*b) return -1;
  return 0;
}

int entry_compare(const void* a, const void* b) {
  return file_index_compare(static_cast<const FileIndexEntry*>(a), static_cast<const FileIndexEntry*>(b));
}

void entry_add(const char* container, const char* name, int64_t offset, int64_t size, int source) {
  FileIndexEntry entry = {container, strdup(name), offset, size, source};
  if (!entry.name) return;
  if (!zent_vector_append(&file_index.entries, &entry)) free(const_cast<char*>(entry.name));
}

// One path buffer serves the whole scan: each level appends its entry's name
// and cuts it off again, so a deep tree costs no stack per level beyond the
// listing itself.
struct ScanContext {
  int prefix_length;
  int source;
  // Each file taken: its path and its data name (inside path).
  void (*found)(ScanContext* scan, const char* path, const char* name, int64_t size);
  void (*name_found)(void* context, const char* name);  // the names-only listing's
  void* context;
  char root[PATH_SIZE];    // the search folder with its links resolved, no trailing '/'
  char path[PATH_SIZE];    // the folder being listed, then each entry of it
  int length;              // of the folder in path
  char target[PATH_SIZE];  // where a link leads
};

void scan_visit(void* context, const ZentFolderEntry* item);

int scan_folder(ScanContext* scan) { return zent_folder_list(scan->path, scan_visit, scan); }

void scan_visit(void* context, const ZentFolderEntry* item) {
  ScanContext* scan = static_cast<ScanContext*>(context);
  int folder_length = scan->length;
  char* path = scan->path;
  size_t name_length = strlen(item->name);
  int length = folder_length + 1 + int(name_length);
  if (length >= PATH_SIZE) return;
  path[folder_length] = '/';
  memcpy(path + folder_length + 1, item->name, name_length + 1);
  bool take = true;
  if (item->link) {
    // A link is followed only to a file inside the same search folder; a
    // linked folder is never entered (it could lead out or round in a loop).
    int n = zent_path_resolve(path, scan->target, sizeof scan->target);
    size_t root = strlen(scan->root);
    take = item->kind == ZENT_ENTRY_FILE && n && strncmp(scan->target, scan->root, root) == 0 &&
           scan->target[root] == '/';
  }
  if (take && item->kind == ZENT_ENTRY_FOLDER) {
    scan->length = length;
    scan_folder(scan);
    scan->length = folder_length;
  } else if (take && item->kind == ZENT_ENTRY_FILE && length >= scan->prefix_length &&
             data_name_valid(path + scan->prefix_length)) {
    scan->found(scan, path, path + scan->prefix_length, item->size);
  }
  path[folder_length] = 0;
}

void loose_entry_add(ScanContext* scan, const char* path, const char* name, int64_t size) {
  char* container = strdup(path);
  int before = file_index.entries.count;
  if (container) entry_add(container, name, 0, size, scan->source);
  if (file_index.entries.count == before) free(container);
}

void name_pass_on(ScanContext* scan, const char* path, const char* name, int64_t size) {
  (void)path;
  (void)size;
  scan->name_found(scan->context, name);
}

// Lists every file below path as the index takes it, handing each to found.
int folder_scan(const char* path, int prefix_length, int source,
                void (*found)(ScanContext*, const char*, const char*, int64_t), ScanContext* scan) {
  scan->prefix_length = prefix_length;
  scan->source = source;
  scan->found = found;
  int length = snprintf(scan->path, sizeof scan->path, "%s", path);
  while (length > 1 && scan->path[length - 1] == '/') scan->path[--length] = 0;
  scan->length = length;
  int ok = length > 0 && length < PATH_SIZE;
  if (ok) {
    char root[PATH_SIZE];
    snprintf(root, sizeof root, "%.*s", prefix_length, path);
    ok = zent_path_resolve(root, scan->root, sizeof scan->root) > 0;
  }
  if (ok) ok = scan_folder(scan);
  return ok;
}

bool ends_in_saf(const char* name) {
  size_t n = strlen(name);
  return n >= 5 && name_compare(name + n - 4, ".saf") == 0;
}

// One header line with its line feed; its length in bytes, 0 at the end of
// the file, -1 for a line that is too long or not ended by a line feed.
int header_line(FILE* file, char* line, bool* has_nul) {
  int n = 0;
  *has_nul = false;
  for (;;) {
    int c = getc(file);
    if (c < 0) return n ? -1 : 0;
    if (n == LINE_SIZE - 1) return -1;
    line[n++] = char(c);
    if (c == 0) *has_nul = true;
    if (c == '\n') break;
  }
  line[n] = 0;
  return n;
}

// The member size at the start of a header line (leading white space and a
// sign allowed, as strtol reads it); -1 when there are no digits or it is
// negative or beyond max. *end is set after the digits.
int64_t size_parse(const char* line, const char** end, int64_t max) {
  const char* p = line;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  if (*p < '0' || *p > '9') return -1;
  int64_t value = 0;
  bool too_big = false;
  for (; *p >= '0' && *p <= '9'; p++) {
    if (value > max) too_big = true;
    else value = value * 10 + (*p - '0');
  }
  *end = p;
  if (too_big || value > max || (negative && value != 0)) return -1;
  return value;
}

// Reads one archive's header and appends its members; 0 (with the members
// removed again) when the header is malformed.
int archive_read(const FileIndexEntry* archive, int source) {
  FILE* file = fopen(archive->container, "rb");
  if (!file) return 0;
  int first = file_index.entries.count;
  int64_t header_length = 0, data_length = 0;
  const char* fault = nullptr;
  char line[LINE_SIZE];
  for (;;) {
    bool has_nul;
    int n = header_line(file, line, &has_nul);
    if (n <= 0) {
      fault = n < 0 ? "a header line is too long or not ended" : "no end line";
      break;
    }
    header_length += n;
    if (strcmp(line, "-\n") == 0) break;
    const char* after;
    int64_t size = size_parse(line, &after, archive->size);
    if (size < 0 || *after != ' ') {
      fault = "a line without a good size";
      break;
    }
    if (data_length + size > archive->size) {
      fault = "members beyond the end of the file";
      break;
    }
    // Runs of '/' collapse; a name the game could not safely open is
    // dropped, but its bytes still take their place among the members.
    line[n - 1] = 0;
    char name[LINE_SIZE];
    int k = 0;
    for (const char* p = after + 1; *p; p++) {
      if (*p == '/' && k > 0 && name[k - 1] == '/') continue;
      name[k++] = *p;
    }
    name[k] = 0;
    if (!has_nul && data_name_valid(name)) entry_add(archive->container, name, data_length, size, source);
    data_length += size;
  }
  fclose(file);
  if (!fault && header_length + data_length > archive->size) fault = "members beyond the end of the file";
  if (fault) {
    for (int i = first; i < file_index.entries.count; i++) free(const_cast<char*>(entries()[i].name));
    file_index.entries.count = first;
    zent_log("Archive %s ignored: %s\n", archive->container, fault);
    return 0;
  }
  for (int i = first; i < file_index.entries.count; i++) entries()[i].offset += header_length;
  return 1;
}

int names_build() {
  int count = file_index.entries.count;
  file_index.names = static_cast<const char**>(malloc(sizeof(char*) * size_t(count + 1)));
  if (!file_index.names) return 0;
  int n = 0;
  for (int i = 0; i < count; i++) {
    const char* name = entries()[i].name;
    if (n > 0 && name_compare(file_index.names[n - 1], name) == 0) continue;
    file_index.names[n++] = name;
  }
  file_index.names[n] = nullptr;
  return 1;
}

}  // namespace

int file_index_compare(const FileIndexEntry* a, const FileIndexEntry* b) {
  int d = name_compare(a->name, b->name);
  if (d) return d;
  return a->source < b->source ? -1 : a->source > b->source ? 1 : 0;
}

int file_index_scan_folder(const char* path, int prefix_length, int source) {
  ScanContext* scan = static_cast<ScanContext*>(malloc(sizeof(ScanContext)));
  if (!scan) return 0;
  int ok = folder_scan(path, prefix_length, source, loose_entry_add, scan);
  free(scan);
  return ok;
}

int file_index_scan_names(const char* path, int prefix_length, void (*found)(void* context, const char* name),
                          void* context) {
  ScanContext* scan = static_cast<ScanContext*>(malloc(sizeof(ScanContext)));
  if (!scan) return 0;
  scan->name_found = found;
  scan->context = context;
  int ok = folder_scan(path, prefix_length, 0, name_pass_on, scan);
  free(scan);
  return ok;
}

int file_index_build() {
  if (file_index.built) return file_index.names_ready;
  file_index.built = 1;
  if (!zent_vector_init(&file_index.entries, sizeof(FileIndexEntry))) return 0;
  int folders = 0;
  for (; search_folder(folders); folders++) {
    const char* folder = search_folder(folders);
    file_index_scan_folder(folder, int(strlen(folder)), folders);
  }
  heap_sort(file_index.entries.items, file_index.entries.count, sizeof(FileIndexEntry), entry_compare);
  // Archives are only the loose files found by the scan: members of an
  // archive are never read as archives themselves.
  int loose = file_index.entries.count;
  int archives = 0;
  for (int i = 0; i < loose; i++) {
    if (!ends_in_saf(entries()[i].name)) continue;
    FileIndexEntry archive = entries()[i];
    archive_read(&archive, folders + archives++);
  }
  heap_sort(file_index.entries.items, file_index.entries.count, sizeof(FileIndexEntry), entry_compare);
  file_index.names_ready = names_build();
  return file_index.names_ready;
}

int file_index_find(const char* name) {
  int count = file_index.entries.count;
  int lo = 0, hi = count;
  while (lo + 1 < hi) {
    int mid = lo + (hi - lo) / 2;
    if (name_compare(name, entries()[mid].name) > 0) lo = mid;
    else hi = mid;
  }
  if (lo < count && name_compare(name, entries()[lo].name) > 0) lo++;
  if (lo < count && name_compare(name, entries()[lo].name) == 0) return lo;
  return -1;
}

const FileIndexEntry* file_index_entry(int i) {
  if (i < 0 || i >= file_index.entries.count) return nullptr;
  return &entries()[i];
}

int file_index_count() { return file_index.entries.count; }

const char* const* file_index_names() {
  file_index_build();
  static const char* const empty[1] = {nullptr};
  return file_index.names ? file_index.names : empty;
}

int file_index_describe(int i, char* buffer, int size) {
  const FileIndexEntry* entry = file_index_entry(i);
  if (!entry || size <= 0) return 0;
  snprintf(buffer, size_t(size), "%s -> %s", entry->name, entry->container);
  return 1;
}

int data_name_valid(const char* name) {
  if (!name || !name[0] || name[0] == '/') return 0;
  const char* part = name;
  for (const char* p = name;; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == 0 || c == '/') {
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return 0;
      if (c == 0) return 1;
      part = p + 1;
    } else if (c < 32 || c == 127 || c == '\\' || c == ':') {
      return 0;
    }
  }
}

void file_index_reset_for_test() {
  // A loose file (offset 0; members lie after a header) owns its container
  // path, which its archive's members share.
  for (int i = 0; i < file_index.entries.count; i++) {
    FileIndexEntry& e = entries()[i];
    free(const_cast<char*>(e.name));
    if (e.offset == 0) free(const_cast<char*>(e.container));
  }
  zent_vector_free(&file_index.entries);
  free(file_index.names);
  file_index = FileIndex{};
}
