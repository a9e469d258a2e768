#include "app/discovery.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app_state.h"
#include "app/detail.h"
#include "files/stream.h"
#include "files/util.h"
#include "platform/display.h"
#include "platform/log.h"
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

// Letter case ignored, bytes taken as unsigned; a prefix sorts first.
int long_name_compare(const char* a, const char* b) {
  for (;; a++, b++) {
    int ca = tolower(static_cast<unsigned char>(*a));
    int cb = tolower(static_cast<unsigned char>(*b));
    if (ca != cb || !ca) return ca - cb;
  }
}

// The first line of "@<folder>/desc", or the folder when it cannot be read.
const char* long_name_read(const char* folder) {
  char name[1100];
  snprintf(name, sizeof name, "@%s/desc", folder);
  Stream* desc = stream_open(name, "rb");
  if (!desc) return folder;
  char line[1024];  // the first 1023 bytes of the line at most
  const char* got = stream_gets(desc, line, sizeof line);
  stream_close(desc);
  if (!got) line[0] = '\0';
  line[strcspn(line, "\r\n")] = '\0';
  return string_intern(line);
}

}  // namespace

int tracks_discover(const char* const* names) {
  ZentVector folders, long_names;
  if (!zent_vector_init(&folders, sizeof(const char*)) || !zent_vector_init(&long_names, sizeof(const char*)))
    fatal_out_of_memory();
  for (int i = 0; names && names[i]; i++) {
    int length = terrain_folder_length(names[i]);
    if (length < 0) continue;
    char folder[1024];
    if (length >= static_cast<int>(sizeof folder)) continue;
    memcpy(folder, names[i], length);
    folder[length] = '\0';
    const char* interned = string_intern(folder);
    // One folder with its terrain in two packed forms is one track.
    int known = 0;
    for (int k = 0; k < folders.count && !known; k++) known = static_cast<const char**>(folders.items)[k] == interned;
    if (known) continue;
    const char* long_name = long_name_read(interned);
    if (!zent_vector_append(&folders, &interned)) continue;
    if (!zent_vector_append(&long_names, &long_name)) {
      folders.count--;
      continue;
    }
  }
  const char** f = static_cast<const char**>(folders.items);
  const char** n = static_cast<const char**>(long_names.items);
  int count = folders.count;
  // The exchange sort fixes the order of equal long names.
  for (int i = 0; i < count - 1; i++) {
    for (int j = i + 1; j < count; j++) {
      if (long_name_compare(n[i], n[j]) > 0) {
        const char* t = n[i];
        n[i] = n[j];
        n[j] = t;
        t = f[i];
        f[i] = f[j];
        f[j] = t;
      }
    }
  }
  if (detail_params.debug_level >= 1) {
    for (int i = 0; i < count; i++) zent_log("%s -> %s\n", f[i], n[i]);
  }
  free(track_list.track_folders);
  free(track_list.track_names);
  track_list = {f, n, count};
  track_choice.options = n;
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
    const char* file = string_intern(name);
    const char* interned = string_intern(title);
    if (!zent_vector_append(&files, &file)) continue;
    if (!zent_vector_append(&titles, &interned)) {
      files.count--;
      continue;
    }
    if (detail_params.debug_level >= 1) zent_log("%s -> %s\n", file, interned);
  }
  free(demo_list.demo_files);
  free(demo_list.demo_titles);
  demo_list = {static_cast<const char**>(files.items), static_cast<const char**>(titles.items), files.count};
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
  if (!name) return 0;
  for (int i = 0; i < track_list.count; i++) {
    if (strcmp(track_list.track_folders[i], name) == 0) {
      // By index: two tracks may share a long name.
      track_choice.selected = i;
      return 1;
    }
  }
  return 0;
}

void discovery_reset() {
  free(track_list.track_folders);
  free(track_list.track_names);
  free(demo_list.demo_files);
  free(demo_list.demo_titles);
  track_list = {};
  demo_list = {};
  track_choice.options = nullptr;
  track_choice.option_count = 0;
  track_choice.selected = 0;
  video_modes_build(nullptr);
}
