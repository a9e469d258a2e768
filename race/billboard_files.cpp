/*
 * Reads billboards from text lines, adds them to the track and writes them back in the same form.
 * A line holds the height as an offset from the ground, and billboard_add works out the absolute y
 * from the terrain, which must therefore be in place first. A tint travels as a prefix of the
 * texture name.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "files/save_file.h"
#include "files/scanf.h"
#include "files/util.h"
#include "platform/log.h"
#include "platform/vector.h"
#include "race/text_lines.h"
#include "race/track.h"
#include "race/track_objects.h"
#include "terrain/terrain.h"

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int billboard_tint_parse(const char* name, unsigned char rgb[3], const char** rest) {
  if (!name || name[0] != '#' || strlen(name) <= 7 || name[7] != '#') return 0;
  // All six digits are checked before rgb is touched, so a refused name leaves the caller's white
  // tint whole. "#ff8000#sign" gives 255, 128, 0 and leaves "sign".
  for (int k = 0; k < 6; k++) {
    if (hex_digit(name[1 + k]) < 0) return 0;
  }
  for (int c = 0; c < 3; c++) rgb[c] = (unsigned char)(hex_digit(name[1 + 2 * c]) * 16 + hex_digit(name[2 + 2 * c]));
  *rest = name + 8;
  return 1;
}

int billboard_add(float x, float y_offset, float z, float width_factor, float height, const char* texture) {
  Billboard b = {};
  b.x = x;
  b.z = z;
  b.width_factor = width_factor;
  b.y_offset = y_offset;
  b.height = height;
  memset(b.tint, 255, sizeof b.tint);
  const char* name = texture;
  // A tint with nothing behind it leaves no texture name, and billboards_write skips such a
  // billboard.
  if (billboard_tint_parse(texture, b.tint, &name) && !*name) name = nullptr;
  b.texture = track_texture_load(name);
  b.texture_name = name ? string_intern(name) : nullptr;
  b.y = terrain_height(track_terrain(), x, z) + y_offset;
  zent_vector_append(&track.billboards, &b);
  // The sort buffer grows by two entries per billboard.
  zent_vector_append(&track.sort_buffer, nullptr);
  zent_vector_append(&track.sort_buffer, nullptr);
  return track.billboards.count - 1;
}

void billboards_read(Stream* stream) {
  for (;;) {
    float v[5];
    char name[1024];
    // The first record that does not yield all six fields ends the reading; a non-finite number
    // costs only its own record.
    if (stream_scanf(stream, " [ %f %f %f ] %f %f %1023s ", &v[0], &v[1], &v[2], &v[3], &v[4], name) != 6) return;
    if (!floats_finite(v, 5)) {
      zent_log("Billboard with a bad number dropped: %.900s\n", name);
      continue;
    }
    billboard_add(v[0], v[1], v[2], v[3], v[4], name);
  }
}

int billboards_write() {
  char* name = track_file_name("billboards");
  SaveFile f;
  int ok = save_file_begin(&f, name, "billboards");
  free(name);
  if (!ok) return 0;
  const Billboard* all = (const Billboard*)track.billboards.items;
  for (int i = track.first_file_billboard; i < track.billboards.count; i++) {
    const Billboard& b = all[i];
    if (!b.texture_name) continue;
    save_file_printf(&f, "[%f %f %f] %f %f ", b.x, b.y_offset, b.z, b.width_factor, b.height);
    // White is what billboard_add starts from, so it needs no prefix.
    if (b.tint[0] != 255 || b.tint[1] != 255 || b.tint[2] != 255) {
      save_file_printf(&f, "#%02x%02x%02x#%s\n", b.tint[0], b.tint[1], b.tint[2], b.texture_name);
    } else {
      save_file_printf(&f, "%s\n", b.texture_name);
    }
  }
  return save_file_end(&f);
}
