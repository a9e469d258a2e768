/*
 * Reads a track's flaggers from an open stream: one start flagger, one finish flagger, then
 * further flaggers until a record does not match. The readers share one convention: 0 means the
 * text did not fit and ends the reading, 1 means the record was consumed, even when it was dropped
 * for a bad number. Accepted records are added as billboards under the name of their first texture
 * and kept in the shared track record.
 */
#include <cstring>

#include "files/scanf.h"
#include "files/util.h"
#include "platform/log.h"
#include "platform/vector.h"
#include "race/text_lines.h"
#include "race/track.h"
#include "race/track_objects.h"

namespace {

// Reads count names, loading each as a texture; 0 when one is missing.
int textures_read(Stream* stream, unsigned* textures, int count, char first[1024]) {
  // The 1023 in the format leaves one byte for the terminator. The caller's first must be as large
  // as this buffer, because the whole of it is copied.
  char name[1024];
  for (int i = 0; i < count; i++) {
    if (stream_scanf(stream, " %1023s ", name) != 1) return 0;
    if (i == 0) memcpy(first, name, sizeof name);
    textures[i] = track_texture_load(name);
  }
  return 1;
}

// With 10 timing gates, 12 becomes 9 and -7 becomes -1. With no gates the upper bound is itself
// -1, so the result is -1 for any input; the gate count must be set before this runs.
int gate_clamp(int g) {
  int last = track.timing_gate_count - 1;
  if (g > last) g = last;
  return g < -1 ? -1 : g;
}

int start_flagger_read(Stream* stream) {
  StartFlagger& f = track.start_flagger;
  float v[9];
  char first[1024];
  unsigned textures[START_FLAGGER_TEXTURES];
  if (stream_scanf(stream, " [ %f %f %f ] [ %f %f %f ] %f %f %f ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                   &v[7], &v[8]) != 9 ||
      !textures_read(stream, textures, START_FLAGGER_TEXTURES, first)) {
    return 0;
  }
  // The textures of this record are already read here, so returning 1 leaves the stream at the
  // next record.
  if (!floats_finite(v, 9)) {
    zent_log("Start flagger with a bad number dropped\n");
    return 1;
  }
  memcpy(f.a, v, sizeof f.a);
  memcpy(f.b, v + 3, sizeof f.b);
  f.walk_seconds = v[8];
  memcpy(f.textures, textures, sizeof f.textures);
  f.billboard = billboard_add(f.a[0], f.a[1], f.a[2], v[6], v[7], first);
  return 1;
}

int finish_flagger_read(Stream* stream) {
  FinishFlagger& f = track.finish_flagger;
  float v[5];
  char first[1024];
  unsigned textures[FINISH_FLAGGER_TEXTURES];
  if (stream_scanf(stream, " [ %f %f %f ] %f %f ", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5 ||
      !textures_read(stream, textures, FINISH_FLAGGER_TEXTURES, first)) {
    return 0;
  }
  if (!floats_finite(v, 5)) {
    zent_log("Finish flagger with a bad number dropped\n");
    return 1;
  }
  memcpy(f.textures, textures, sizeof f.textures);
  f.billboard = billboard_add(v[0], v[1], v[2], v[3], v[4], first);
  return 1;
}

int flagger_read(Stream* stream) {
  Flagger f = {};
  float v[5];
  char first[1024];
  unsigned textures[2];
  if (stream_scanf(stream, " [ %f %f %f ] %f %f %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &f.gates[0],
                   &f.gates[1], &f.gates[2], &f.gates[3]) != 9 ||
      !textures_read(stream, textures, 2, first)) {
    return 0;
  }
  if (!floats_finite(v, 5)) {
    zent_log("Flagger with a bad number dropped\n");
    return 1;
  }
  for (int& g : f.gates) g = gate_clamp(g);
  f.resting = textures[0];
  f.waving = textures[1];
  f.billboard = billboard_add(v[0], v[1], v[2], v[3], v[4], first);
  zent_vector_append(&track.flaggers, &f);
  return 1;
}

}  // namespace

void flaggers_read(Stream* stream) {
  if (!start_flagger_read(stream) || !finish_flagger_read(stream)) return;
  while (flagger_read(stream)) {
  }
}
