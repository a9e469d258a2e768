/*
 * Fills the track's light, sky, fog and flare records from a text file, one key a line, over
 * defaults set beforehand. Flares are built up in a local record: element lines add to it, and a
 * source line appends it to the list and starts afresh. After the last line, or at an unknown key,
 * the values are brought into range, missing sky textures filled in and the fog passed on. The
 * flare list is owned here and freed before each new read.
 */
#include "race/lighting.h"

#include <cmath>
#include <cstring>

#include "files/scanf.h"
#include "files/stream.h"
#include "files/util.h"
#include "platform/log.h"
#include "platform/vector.h"
#include "race/text_lines.h"
#include "race/track.h"

namespace {

const char* const SKY_DEFAULTS[SKY_FACES] = {"@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm", "@sky-w.ppm", "@sky-u.ppm"};
const char* const SKY_KEYS[SKY_FACES] = {"sky_n", "sky_e", "sky_s", "sky_w", "sky_u"};

// Every element gets neutral values, though only the first element_count are filled from the file.
Flare flare_begun() {
  Flare f = {};
  for (FlareElement& e : f.elements) e = {{0, 0}, {1, 1, 1}, 1, 0};
  f.kind = 1;
  return f;
}

// " [ x y z ] " into v: each component read and finite replaces the old
// one, so a partly read vector keeps what was read.
void vector_read(const char* text, float v[3]) {
  float read[3] = {NAN, NAN, NAN};  // a component not read stays NaN
  text_scan(text, " [ %f %f %f ] ", &read[0], &read[1], &read[2]);
  for (int k = 0; k < 3; k++) {
    if (std::isfinite(read[k])) v[k] = read[k];
  }
}

// Text that is no number, or a number that is not finite, leaves the old value in place.
void number_read(const char* text, float* v) {
  float read;
  if (text_scan(text, "%f", &read) == 1 && std::isfinite(read)) *v = read;
}

void flare_element_add(Flare* flare, const char* value) {
  FlareElement e = {};
  char name[1024];
  // The width 1023 leaves room for the terminator in name. All seven fields must be read; a
  // shorter line, or one beyond FLARE_ELEMENTS_MAX, is dropped without a message.
  int count = text_scan(value, " [ %f %f ] [ %f %f %f ] %f %1023s", &e.offset[0], &e.offset[1], &e.colour[0],
                        &e.colour[1], &e.colour[2], &e.size, name);
  if (count != 7 || flare->element_count >= FLARE_ELEMENTS_MAX) return;
  if (!floats_finite(e.offset, 2) || !floats_finite(e.colour, 3) || !std::isfinite(e.size)) {
    zent_log("Bad flare element in lighting: %.900s\n", value);
    return;
  }
  e.texture = track_texture_load(name);
  flare->elements[flare->element_count++] = e;
}

// The flare being built is finished with its source and a new one begun.
void flare_end(Flare* flare, const char* value, int kind) {
  vector_read(value, flare->source);
  flare->kind = kind;
  // Only this append keeps a flare, so elements with no flare_point or flare_vector after them are
  // lost when the reading ends.
  zent_vector_append(&track_sky.flares, flare);
  *flare = flare_begun();
}

// One line: 1 to go on, 0 when an unknown key ends the reading.
int lighting_line(char* line, Flare* flare) {
  char* key;
  char* value;
  if (!text_line_split(line, &key, &value)) return 1;
  Lighting& l = track_lighting;
  if (strcmp(key, "sun_vector") == 0) {
    vector_read(value, l.sun_vector);
  } else if (strcmp(key, "sun_color") == 0) {
    vector_read(value, l.sun_color);
  } else if (strcmp(key, "ambient") == 0) {
    vector_read(value, l.ambient);
  } else if (strcmp(key, "global_ambient") == 0) {
    vector_read(value, l.global_ambient);
  } else if (strcmp(key, "sky_env") == 0) {
    track_sky.environment = track_texture_load(value);
  } else if (strcmp(key, "flare_element") == 0) {
    flare_element_add(flare, value);
  } else if (strcmp(key, "flare_point") == 0) {
    flare_end(flare, value, 0);
  } else if (strcmp(key, "flare_vector") == 0) {
    flare_end(flare, value, 1);
  } else if (strcmp(key, "fog") == 0) {
    float fog[4];
    // Read into a local array first, so a partial or non-finite line changes neither colour nor
    // density.
    if (text_scan(value, " [ %f %f %f ] %f ", &fog[0], &fog[1], &fog[2], &fog[3]) == 4 && floats_finite(fog, 4)) {
      memcpy(track_sky.fog_colour, fog, sizeof(float) * 3);
      track_sky.fog_density = fog[3];
    }
  } else if (strcmp(key, "dynamic_lighting") == 0) {
    int flag;
    if (text_scan(value, "%d", &flag) == 1) l.dynamic_lighting = flag > 0;
  } else if (strcmp(key, "near_plane") == 0) {
    number_read(value, &l.near_plane);
  } else if (strcmp(key, "far_plane") == 0) {
    number_read(value, &l.far_plane);
  } else {
    // The index of the matching key is also the face's index, so SKY_KEYS and SKY_DEFAULTS must
    // keep the same order.
    for (int f = 0; f < SKY_FACES; f++) {
      if (strcmp(key, SKY_KEYS[f]) == 0) {
        track_sky.faces[f] = track_texture_load(value);
        return 1;
      }
    }
    console_printf("Error reading lighting: Unknown identifier '%.950s'\n", key);
    return 0;
  }
  return 1;
}

// NaN fails both comparisons and comes back unchanged; number_read keeps it from being read into
// the planes.
float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

void lighting_read(const char* name) {
  // The old flares go first, since the init below starts a new list in the same record.
  lighting_free();
  if (!zent_vector_init(&track_sky.flares, sizeof(Flare))) fatal_out_of_memory();
  track_lighting = LIGHTING_DEFAULTS;
  memset(track_sky.faces, 0, sizeof track_sky.faces);
  track_sky.environment = 0;
  track_sky.fog_density = 0;
  for (float& c : track_sky.fog_colour) c = 1;
  Stream* stream = stream_open(name, "rb");
  if (!stream) return;
  lighting_read_stream(stream);
  stream_close(stream);
}

void lighting_read_stream(Stream* stream) {
  // Lets a caller come here without lighting_read: the list is made only when there is none.
  if (!track_sky.flares.items && !zent_vector_init(&track_sky.flares, sizeof(Flare))) fatal_out_of_memory();
  Flare flare = flare_begun();
  char line[TEXT_LINE_SIZE];
  while (text_line_read(stream, line)) {
    if (!lighting_line(line, &flare)) break;
  }

  Lighting& l = track_lighting;
  // Near is settled first because it is the lower bound of far: a file with near 2 and far 0.5
  // ends with both at 0.875.
  l.near_plane = clampf(l.near_plane, 1.0f / 1024, 0.875f);
  l.far_plane = clampf(l.far_plane, l.near_plane, 1048576.0f);
  float* s = l.sun_vector;
  float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  // The negated test catches NaN as well as zero. Finite components can still give an infinite
  // length, as 1e30 overflows when squared.
  if (!(length > 0) || !std::isfinite(length)) {
    // No direction to keep: the default one, made unit length.
    for (int k = 0; k < 3; k++) s[k] = LIGHTING_DEFAULTS.sun_vector[k];
    // The length of the default (1, 1, 1), so each component becomes about 0.577.
    length = std::sqrt(3.0f);
  }
  for (int k = 0; k < 3; k++) s[k] /= length;
  for (int f = 0; f < SKY_FACES; f++) {
    // Zero means no texture yet, so a face whose load gave 0 gets the default too.
    if (!track_sky.faces[f]) track_sky.faces[f] = track_texture_load(SKY_DEFAULTS[f]);
  }
  if (!track_sky.environment) track_sky.environment = track_texture_load("@sky-env.ppm");
  if (track_assets.fog_set) track_assets.fog_set(track_sky.fog_colour, track_sky.fog_density);
}

void lighting_free() {
  if (track_sky.flares.items) zent_vector_free(&track_sky.flares);
  // With items null again, a second call frees nothing and lighting_read_stream knows to make a
  // new list.
  track_sky.flares = {nullptr, 0, 0, 0};
}
