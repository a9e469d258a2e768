#include "app/discovery.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app_state.h"
#include "core/detail.h"
#include "files/index.h"
#include "files/paths.h"
#include "files/stream.h"
#include "files/util.h"
#include "platform/display.h"
#include "platform/log.h"
#include "platform/vector.h"
#include "race/track.h"
#include "ui/settings.h"

namespace {

const char* const TERRAIN_SUFFIXES[] = {"/terrain.hf", "/terrain.hf.gz", "/terrain.hf.scram",
                                        "/terrain.hf.gz.scram"};

int ends_with(const char* text, size_t length, const char* suffix) {
  size_t n = strlen(suffix);
  return length >= n && memcmp(text + length - n, suffix, n) == 0;
}

// The length of the folder of a track's terrain name, or -1 when the name
// is no track's terrain.
int terrain_folder_length(const char* name) {
  size_t length = strlen(name);
  for (const char* suffix : TERRAIN_SUFFIXES) {
    if (ends_with(name, length, suffix)) return static_cast<int>(length - strlen(suffix));
  }
  return -1;
}

// A copy for the lists, freed when its list is built again.
char* text_copy(const char* text, size_t length) {
  char* copy = static_cast<char*>(alloc_or_die(length + 1));
  memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// The first line of "@<folder>/desc", or the folder when it cannot be read.
char* long_name_read(const char* folder) {
  char name[1100];
  snprintf(name, sizeof name, "@%s/desc", folder);
  Stream* desc = stream_open(name, "rb");
  if (!desc) return text_copy(folder, strlen(folder));
  char line[1024];  // the first 1023 bytes of the line at most
  const char* got = stream_gets(desc, line, sizeof line);
  stream_close(desc);
  if (!got) line[0] = '\0';
  return text_copy(line, strcspn(line, "\r\n"));
}

struct FoundTrack {
  char* folder;
  char* long_name;
  char* key;  // the long name in lower case, bytes taken as unsigned
};

// Letter case ignored: compared on the lowered keys, where a prefix sorts
// first (strcmp compares bytes as unsigned).
char* sort_key_make(const char* text) {
  size_t length = strlen(text);
  char* key = text_copy(text, length);
  for (size_t i = 0; i < length; i++) key[i] = static_cast<char>(tolower(static_cast<unsigned char>(key[i])));
  return key;
}

void list_free(const char** texts, int count) {
  for (int i = 0; i < count; i++) free(const_cast<char*>(texts[i]));
  free(texts);
}

}  // namespace

int tracks_discover(const char* const* names) {
  ZentVector found;
  if (!zent_vector_init(&found, sizeof(FoundTrack))) fatal_out_of_memory();
  for (int i = 0; names && names[i]; i++) {
    int length = terrain_folder_length(names[i]);
    if (length < 0) continue;
    FoundTrack* tracks = static_cast<FoundTrack*>(found.items);
    // One folder with its terrain in two packed forms is one track.
    int known = 0;
    for (int k = 0; k < found.count && !known; k++)
      known = strncmp(tracks[k].folder, names[i], length) == 0 && tracks[k].folder[length] == '\0';
    if (known) continue;
    FoundTrack track = {text_copy(names[i], length), nullptr, nullptr};
    track.long_name = long_name_read(track.folder);
    track.key = sort_key_make(track.long_name);
    if (!zent_vector_append(&found, &track)) {
      free(track.folder);
      free(track.long_name);
      free(track.key);
    }
  }
  FoundTrack* tracks = static_cast<FoundTrack*>(found.items);
  int count = found.count;
  // The exchange sort fixes the order of equal long names.
  for (int i = 0; i < count - 1; i++) {
    for (int j = i + 1; j < count; j++) {
      if (strcmp(tracks[i].key, tracks[j].key) > 0) {
        FoundTrack t = tracks[i];
        tracks[i] = tracks[j];
        tracks[j] = t;
      }
    }
  }
  const char** folders = static_cast<const char**>(alloc_or_die((count + 1) * sizeof(const char*)));
  const char** long_names = static_cast<const char**>(alloc_or_die((count + 1) * sizeof(const char*)));
  for (int i = 0; i < count; i++) {
    folders[i] = tracks[i].folder;
    long_names[i] = tracks[i].long_name;
    free(tracks[i].key);
    if (detail_params.debug_level >= 1) zent_log("%s -> %s\n", folders[i], long_names[i]);
  }
  zent_vector_free(&found);
  list_free(track_list.track_folders, track_list.count);
  list_free(track_list.track_names, track_list.count);
  track_list = {folders, long_names, count};
  track_choice.options = long_names;
  track_choice.option_count = count;
  if (track_choice.selected >= count) track_choice.selected = 0;
  return count;
}

void demo_title(const char* name, char* buffer, int size) {
  const char* start = strrchr(name, '/');
  start = start ? start + 1 : name;
  const char* dot = strrchr(start, '.');
  int length = dot ? static_cast<int>(dot - start) : 0;
  if (length >= size) length = size - 1;
  memcpy(buffer, start, length);
  buffer[length] = '\0';
}

void demos_discover(const char* const* names) {
  ZentVector files, titles;
  if (!zent_vector_init(&files, sizeof(const char*)) || !zent_vector_init(&titles, sizeof(const char*)))
    fatal_out_of_memory();
  for (int i = 0; names && names[i]; i++) {
    const char* name = names[i];
    if (strncmp(name, "demos/", 6) != 0 || !ends_with(name, strlen(name), ".vldemo")) continue;
    char title[1024];
    demo_title(name, title, sizeof title);
    const char* file = text_copy(name, strlen(name));
    const char* copy = text_copy(title, strlen(title));
    if (!zent_vector_append(&files, &file) || !zent_vector_append(&titles, &copy)) {
      files.count = titles.count;
      free(const_cast<char*>(file));
      free(const_cast<char*>(copy));
      continue;
    }
    if (detail_params.debug_level >= 1) zent_log("%s -> %s\n", file, copy);
  }
  list_free(demo_list.demo_files, demo_list.count);
  list_free(demo_list.demo_titles, demo_list.count);
  demo_list = {static_cast<const char**>(files.items), static_cast<const char**>(titles.items), files.count};
}

namespace {

// The index's order of names: letter case ignored.
int index_order(const char* a, const char* b) {
  FileIndexEntry x = {nullptr, a, 0, 0, 0}, y = {nullptr, b, 0, 0, 0};
  return file_index_compare(&x, &y);
}

int name_order(const void* a, const void* b) {
  return index_order(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

void name_keep(void* context, const char* name) {
  char* copy = text_copy(name, strlen(name));
  if (!zent_vector_append(static_cast<ZentVector*>(context), &copy)) free(copy);
}

// 1 when the index has the name from somewhere other than the home folder:
// another search folder or an archive.
int held_beyond_home(const char* name) {
  for (int i = file_index_find(name); i >= 0; i++) {
    const FileIndexEntry* e = file_index_entry(i);
    if (!e || index_order(e->name, name) != 0) return 0;
    if (e->source != 0) return 1;
  }
  return 0;
}

}  // namespace

void demos_find() {
  const char* const* index = file_index_names();
  ZentVector names;
  if (!zent_vector_init(&names, sizeof(char*))) fatal_out_of_memory();
  // The home folder is where demos are recorded: its "demos/" as it is now.
  if (const char* home = search_folder(0)) {
    char* folder = path_join(home, "demos");
    if (folder) file_index_scan_names(folder, int(strlen(home)), name_keep, &names);
    free(folder);
  }
  int fresh = names.count;
  for (int i = 0; index[i]; i++) {
    if (strncmp(index[i], "demos/", 6) != 0 || !held_beyond_home(index[i])) continue;
    char** listed = static_cast<char**>(names.items);
    int seen = 0;
    for (int k = 0; k < fresh && !seen; k++) seen = index_order(listed[k], index[i]) == 0;
    if (!seen) name_keep(&names, index[i]);
  }
  heap_sort(names.items, names.count, sizeof(char*), name_order);
  // One name for each, as in the index; then the end of the list.
  char** list = static_cast<char**>(names.items);
  int n = 0;
  for (int i = 0; i < names.count; i++) {
    if (n > 0 && index_order(list[n - 1], list[i]) == 0) free(list[i]);
    else list[n++] = list[i];
  }
  names.count = n;
  char* end = nullptr;
  if (!zent_vector_append(&names, &end)) fatal_out_of_memory();
  demos_discover(static_cast<const char* const*>(names.items));
  for (int i = 0; i < n; i++) free(static_cast<char**>(names.items)[i]);
  zent_vector_free(&names);
}

void video_modes_build(const ZentDisplayMode* modes) {
  int n = 2;
  for (int i = 0; modes && modes[i].width; i++) n += modes[i].bits_per_pixel == modes[0].bits_per_pixel;
  // One block: the sizes, the option pointers, then the option texts.
  size_t texts = static_cast<size_t>(n) * 24;
  char* block = static_cast<char*>(alloc_or_die(n * sizeof(int[2]) + n * sizeof(const char*) + texts));
  int(*sizes)[2] = reinterpret_cast<int(*)[2]>(block);
  const char** options = reinterpret_cast<const char**>(block + n * sizeof(int[2]));
  char* text = block + n * sizeof(int[2]) + n * sizeof(const char*);
  options[0] = "Default Fullscreen";
  options[1] = "Windowed";
  sizes[0][0] = sizes[0][1] = sizes[1][0] = sizes[1][1] = 0;
  int k = 2;
  for (int i = 0; modes && modes[i].width; i++) {
    if (modes[i].bits_per_pixel != modes[0].bits_per_pixel) continue;
    snprintf(text, 24, "%dx%d", modes[i].width, modes[i].height);
    options[k] = text;
    sizes[k][0] = modes[i].width;
    sizes[k][1] = modes[i].height;
    text += 24;
    k++;
  }
  free(video_modes.sizes);
  video_modes = {options, sizes, n};
  video_mode_choice.options = options;
  video_mode_choice.option_count = n;
}

int track_select(const char* name) {
  // By index: two tracks may share a long name.
  int i = track_list_find(name);
  if (i < 0) return 0;
  track_choice.selected = i;
  return 1;
}

void discovery_reset() {
  list_free(track_list.track_folders, track_list.count);
  list_free(track_list.track_names, track_list.count);
  list_free(demo_list.demo_files, demo_list.count);
  list_free(demo_list.demo_titles, demo_list.count);
  track_list = {};
  demo_list = {};
  track_choice.options = nullptr;
  track_choice.option_count = 0;
  track_choice.selected = 0;
  video_modes_build(nullptr);
}
