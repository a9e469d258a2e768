/*
 * Loads, places and saves the statues of a track. statues_read parses one entry at a time and
 * hands it to statue_add, which loads the model, textures and shape and seats the statue on the
 * terrain before appending it to track.statues; statues_write puts the same seven fields back.
 * None of this touches the statue grid, so statue_grid_add or statue_grid_rebuild has to follow
 * before riders can hit a new statue.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "files/save_file.h"
#include "files/scanf.h"
#include "files/util.h"
#include "gfx/gl_caps.h"
#include "physics/shape.h"
#include "platform/log.h"
#include "platform/vector.h"
#include "race/statue_grid.h"
#include "race/text_lines.h"
#include "race/track.h"
#include "race/track_objects.h"
#include "terrain/terrain.h"

namespace {

int ends_with(const char* name, const char* tail) {
  size_t a = strlen(name), b = strlen(tail);
  return a >= b && strcmp(name + a - b, tail) == 0;
}

// The tail of a name from its last occurrence of c (the whole name's end
// when there is none).
const char* tail_from(const char* name, char c) {
  const char* at = strrchr(name, c);
  return at ? at : name + strlen(name);
}

// A statue's normal map ("_norm") or specular map ("_spec"): beside its
// texture first, then beside its model.
unsigned statue_map_load(const char* texture, const char* model, const char* suffix) {
  static const char* const FORMS[] = {".seq", ".png", ".ppm"};
  char replacement[32];
  // A repeating texture keeps its mark at the end: wall-repeat.png looks for wall_norm-repeat.seq,
  // then .png, then .ppm, while a plain wall.png looks for wall_norm.seq first.
  int repeating = ends_with(texture, "-repeat.png") || ends_with(texture, "-repeat.ppm") || ends_with(texture, "-repeat.seq");
  const char* tail = tail_from(texture, repeating ? '-' : '.');
  for (const char* form : FORMS) {
    snprintf(replacement, sizeof replacement, "%s%s%s", suffix, repeating ? "-repeat" : "", form);
    if (unsigned id = texture_load_with_suffix(texture, tail, replacement)) return id;
  }
  if (!model) return 0;
  for (const char* form : FORMS) {
    snprintf(replacement, sizeof replacement, "%s%s", suffix, form);
    if (unsigned id = texture_load_with_suffix(model, tail_from(model, '.'), replacement)) return id;
  }
  return 0;
}

const char* name_or_null(const char* name) { return name && strcmp(name, "null") != 0 ? name : nullptr; }

}  // namespace

// Swaps the ending of a name and loads the result; gives 0 when name does not end in tail. An
// empty tail makes it a plain append.
unsigned texture_load_with_suffix(const char* name, const char* tail, const char* replacement) {
  if (!ends_with(name, tail)) return 0;
  size_t keep = strlen(name) - strlen(tail), more = strlen(replacement);
  char* changed = (char*)alloc_or_die(keep + more + 1);
  memcpy(changed, name, keep);
  memcpy(changed + keep, replacement, more + 1);
  unsigned id = track_texture_load(changed);
  free(changed);
  return id;
}

int statue_add(float x, float y_offset, float z, float angle, const char* model, const char* texture,
               const char* shape) {
  Statue s = {};
  s.x = x;
  s.z = z;
  s.y_offset = y_offset;
  s.angle = angle;
  // An angle of 3.25 or more is not a yaw but the exponent of a distance: 5 gives 32. Zero marks
  // an ordinary statue.
  s.facing_distance = angle >= 3.25f ? std::pow(2.0f, angle) : 0;
  s.model_name = model ? string_intern(model) : nullptr;
  s.texture_name = texture ? string_intern(texture) : nullptr;
  s.shape_name = shape ? string_intern(shape) : nullptr;
  s.model = track_model_get(model);
  if (s.model && texture) {
    s.texture = track_texture_load(texture);
    if (gl_caps.shaders_usable) {
      s.normal_map = statue_map_load(texture, model, "_norm");
      s.specular_map = statue_map_load(texture, model, "_spec");
    }
  }
  if (shape) {
    s.shape = shape_get(shape);
    if (!s.shape) console_printf("Warning: missing shape file %.900s", shape);
  }
  s.y = terrain_height(track_terrain(), x, z) + y_offset;
  ground_orientation(s.orientation, x, z, angle);
  if (!zent_vector_append(&track.statues, &s)) free(s.shape);
  return track.statues.count - 1;
}

// Takes height and tilt from the terrain again. x and z stay put, so the statue's grid cells
// remain right.
void statue_reseat(int i) {
  if (i < 0 || i >= track.statues.count) return;
  Statue& s = ((Statue*)track.statues.items)[i];
  s.y = terrain_height(track_terrain(), s.x, s.z) + s.y_offset;
  ground_orientation(s.orientation, s.x, s.z, s.angle);
}

void statues_read(Stream* stream) {
  for (;;) {
    float v[4];
    char model[1024], texture[1024], shape[1024];
    // Reading ends at the first entry that does not yield seven fields, be it the end of the file
    // or a malformed line. The width of 1023 leaves room for the terminator.
    if (stream_scanf(stream, " [ %f %f %f ] %f %1023s %1023s %1023s ", &v[0], &v[1], &v[2], &v[3], model, texture,
                     shape) != 7) {
      return;
    }
    if (!floats_finite(v, 4)) {
      zent_log("Statue with a bad number dropped: %.900s\n", model);
      continue;
    }
    statue_add(v[0], v[1], v[2], v[3], name_or_null(model), name_or_null(texture), name_or_null(shape));
  }
}

int statues_write() {
  char* name = track_file_name("statues");
  SaveFile f;
  int ok = save_file_begin(&f, name, "statues");
  free(name);
  if (!ok) return 0;
  const Statue* all = (const Statue*)track.statues.items;
  // An absent name is written as null, since an empty field would leave the reader one short of
  // seven; name_or_null turns it back.
  auto shown = [](const char* n) { return n ? n : "null"; };
  // Statues below first_file_statue are left out of the file.
  for (int i = track.first_file_statue; i < track.statues.count; i++) {
    const Statue& s = all[i];
    // y_offset is saved instead of y, so the height follows the terrain at the next load.
    save_file_printf(&f, "[%f %f %f] %f %s %s %s\n", s.x, s.y_offset, s.z, s.angle, shown(s.model_name),
                     shown(s.texture_name), shown(s.shape_name));
  }
  return save_file_end(&f);
}
