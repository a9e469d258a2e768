#include "app/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/main_loop.h"
#include "files/paths.h"
#include "terrain/pixel_spans.h"
#include "terrain/terrain.h"
#include "ui/settings.h"

int option_match(OptionCursor* cursor, const char* name, const char** value) {
  if (cursor->left <= 0 || cursor->ended) return 0;
  const char* word = cursor->words[0];
  if (!value) {
    if (strcmp(word, name) != 0) return 0;
    cursor->words++;
    cursor->left--;
    return 1;
  }
  if (strcmp(word, "--") == 0) {
    cursor->ended = 1;
    cursor->words++;
    cursor->left--;
    return 0;
  }
  size_t length = strlen(name);
  if (strcmp(word, name) == 0) {
    *value = cursor->left > 1 ? cursor->words[1] : nullptr;
    int taken = cursor->left > 1 ? 2 : 1;
    cursor->words += taken;
    cursor->left -= taken;
    return 1;
  }
  if (strncmp(word, name, length) == 0 && word[length] == '=') {
    *value = word + length + 1;
    cursor->words++;
    cursor->left--;
    return 1;
  }
  return 0;
}

namespace {

// "%d" values leave the target alone when they do not convert.
void integer_scan(const char* value, int* target) {
  int number;
  if (value && sscanf(value, "%d", &number) == 1) *target = number;
}

}  // namespace

int command_line_read(int argc, char** argv, CommandLine* line) {
  OptionCursor cursor = {argv + 1, argc - 1, 0};
  const char* value = nullptr;
  while (cursor.left > 0) {
    if (option_match(&cursor, "--nosound", nullptr)) {
      line->no_sound = 1;
    } else if (option_match(&cursor, "--debug", nullptr)) {
      main_loop.debug_level = 1;
    } else if (option_match(&cursor, "--super-debug", nullptr)) {
      main_loop.debug_level = 2;
    } else if (option_match(&cursor, "--width", &value)) {
      integer_scan(value, &xres);
    } else if (option_match(&cursor, "--height", &value)) {
      integer_scan(value, &yres);
    } else if (option_match(&cursor, "--depth", &value)) {
      if (value) line->colour_depth = atoi(value);
    } else if (option_match(&cursor, "--zdepth", &value)) {
      if (value) line->depth_bits = atoi(value);
    } else if (option_match(&cursor, "--nommx", nullptr)) {
      mmx_disable();
    } else if (option_match(&cursor, "--novertexarrays", nullptr)) {
      ground_detail.no_vertex_arrays = 1;
    } else if (option_match(&cursor, "--open-home", nullptr)) {
      home_folder_open();
      return 0;
    } else if (cursor.left > 0) {
      const char* word = cursor.words[0];
      cursor.words++;
      cursor.left--;
      if (word[0] == '-' && !cursor.ended) {
        fprintf(stderr, "bad option '%s'\n", word);
        return 1;
      }
      if (line->demo_path) {
        fprintf(stderr, "Too many files!\n");
        return 1;
      }
      line->demo_path = word;
    }
  }
  return -1;
}
