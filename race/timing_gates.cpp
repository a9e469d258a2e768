/*
 * Turns the timing_gates text into the track's start gates, checkpoints and lap lists, and writes
 * them back in the same form. Reading clears the old state, takes an optional start section line
 * by line and scans the rest as a stream. Checkpoints and lists are gathered in buffers and reach
 * the track only once they have passed the checks, so a file without usable timing can still leave
 * its start gates. The racing-line store is sized from the segment counts found here and is freed
 * together with the gates.
 */
#include "race/timing_gates.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/detail.h"
#include "files/save_file.h"
#include "files/scanf.h"
#include "files/stream.h"
#include "files/util.h"
#include "platform/log.h"
#include "race/text_lines.h"
#include "race/track.h"
#include "race/track_objects.h"
#include "robots/lines.h"

namespace {

const char* const GATE_MODEL = "@startgate.qm";
const char* const GATE_TEXTURE = "@startgate.ppm";
const char* const GATE_SHAPE = "@startgate.shp";

// An angle already within -pi to pi comes back unchanged. Others are counted in whole turns from
// -pi and keep only the fraction: 1.5 pi gives u = 1.25, the fraction 0.25 is half a pi, and the
// result is -0.5 pi.
float angle_wrap(float a) {
  const float pi = (float)M_PI;
  if (a >= -pi && a <= pi) return a;
  float u = (a + pi) / (2 * pi);
  return (u - std::floor(u)) * 2 * pi - pi;
}

const char* name_or_null(const char* name) { return strcmp(name, "null") != 0 ? name : nullptr; }

// Starts with the word, followed by white space or the end.
int begins_with_word(const char* line, const char* word) {
  while (*line == ' ' || *line == '\t') line++;
  size_t n = strlen(word);
  // Equal first n characters mean the line is at least n long, so reading line[n] stays within the
  // text.
  return strncmp(line, word, n) == 0 && (!line[n] || strchr(" \t\r\n\v\f", line[n]));
}

// The caller makes sure that a start gate slot is free. The count is the number of fields scanned:
// four numbers, then up to three names.
void start_gate_add(const float v[4], int count, const char* model, const char* texture, const char* shape) {
  if (!floats_finite(v, 4)) {
    zent_log("Start gate with a bad number dropped\n");
    return;
  }
  StartGate& g = track.start_gates[track.start_gate_count++];
  g.x = v[0];
  g.y = v[1];
  g.z = v[2];
  g.angle = angle_wrap(v[3]);
  g.swing = 1;
  // A name left out gets its default, while a written "null" means none. A line with only a model
  // has a count of 5, so its texture and shape are the defaults.
  const char* m = count >= 5 ? name_or_null(model) : GATE_MODEL;
  const char* t = count >= 6 ? name_or_null(texture) : GATE_TEXTURE;
  const char* s = count >= 7 ? name_or_null(shape) : GATE_SHAPE;
  // The statue stands 3 units behind the gate along its angle: at angle 0 it has the same x and a
  // z smaller by 3. Its index is kept so that the writer can find the names again.
  g.statue = statue_add(g.x - 3 * std::sin(g.angle), g.y, g.z - 3 * std::cos(g.angle), g.angle, m, t, s);
}

// The start lines after "startinggate:". 1 when the section ended at the
// line "checkpoints:".
int start_section_read(Stream* stream) {
  char line[TEXT_LINE_SIZE];
  int c;
  do c = stream_getc(stream);  // the rest of the "startinggate:" line
  while (c >= 0 && c != '\n');
  while (text_line_read(stream, line)) {
    if (begins_with_word(line, "checkpoints:")) return 1;
    // Past the last start gate the lines are read and dropped, so the
    // track keeps its timing.
    if (track.start_gate_count >= START_GATES_MAX) continue;
    float v[4];
    char names[3][1024];
    // The width 1023 leaves room for the closing zero. Names beyond the count stay unset, and
    // start_gate_add reads them only when the count covers them.
    int count = text_scan(line, " [ %f %f %f ] %f %1023s %1023s %1023s", &v[0], &v[1], &v[2], &v[3], names[0],
                          names[1], names[2]);
    // A line without four numbers ends the whole reading: the start gates so far stay, but the
    // track gets no timing.
    if (count < 4) return 0;
    start_gate_add(v, count, names[0], names[1], names[2]);
  }
  return 0;
}

// Entries after the list word: at most LAP_LIST_MAX kept.
int lap_list_read(Stream* stream, int* out) {
  int count = 0, value;
  while (stream_scanf(stream, " %d", &value) == 1) {
    // Numbers past the limit are still consumed, so the stream stands at the next word when the
    // loop ends.
    if (count < LAP_LIST_MAX) out[count++] = value;
  }
  return count;
}

// A written value as a lap entry; counts a segment boundary.
int entry_normalise(int value, int checkpoints, int* segments) {
  // With 10 checkpoints, 3 stays 3 and counts a segment, while 100012 splits into the flag and 12,
  // is limited to 9 and becomes 100009 without counting one. With no checkpoints the index would
  // be -1, but timing_read then keeps nothing.
  if (value < 0) value = 0;
  int flag = value >= LAP_ENTRY_NO_SEGMENT ? LAP_ENTRY_NO_SEGMENT : 0;
  int index = value % LAP_ENTRY_NO_SEGMENT;
  if (index > checkpoints - 1) index = checkpoints - 1;
  if (!flag) (*segments)++;
  return index + flag;
}

int word_read(Stream* stream, const char* word) {
  char text[1024];
  return stream_scanf(stream, " %1023s", text) == 1 && strcmp(text, word) == 0;
}

void timing_read(Stream* stream) {
  // Both buffers are static, so only one reading may run at a time. Gates below count are written
  // afresh in each call, and lap is cleared before it is filled.
  static TimingGate gates[TIMING_GATES_MAX];
  static LapLayout lap;
  int count = 0, finite = 1;
  for (;;) {
    TimingGate g = {};
    if (stream_scanf(stream, "%f [ %f %f %f ] [ %f %f %f ] ", &g.radius, &g.x, &g.y, &g.z, &g.dx, &g.dy, &g.dz) !=
        7) {
      break;
    }
    // Tests seven floats in a row from x on, so the seven fields of a TimingGate must lie together
    // with x first. Records past the limit are tested too, and one bad number costs the track its
    // timing.
    if (!floats_finite(&g.x, 7)) finite = 0;
    if (count < TIMING_GATES_MAX) gates[count++] = g;
  }
  int first[LAP_LIST_MAX], normal[LAP_LIST_MAX];
  int n = word_read(stream, "firstlap:") ? lap_list_read(stream, first) : 0;
  int m = n > 0 && word_read(stream, "normallap:") ? lap_list_read(stream, normal) : 0;
  lap = {};
  for (int k = 0; k < n; k++) lap.entries[k] = entry_normalise(first[k], count, &lap.first_segments);
  // The normal lap follows the first in the same array: with lists of 2 and 3, the first takes
  // entries 0 and 1 and the normal lap 2 to 4. The array must hold two full lists.
  for (int k = 0; k < m; k++) lap.entries[n + k] = entry_normalise(normal[k], count, &lap.normal_segments);
  if (!finite) {
    zent_log("Checkpoint with a bad number: the track has no timing\n");
    return;
  }
  if (count == 0 || n == 0 || m == 0 || lap.first_segments == 0 || lap.normal_segments == 0) return;
  lap.first_count = n;
  lap.normal_count = m;

  // The racing lines' rows of 45 slots and their plan, every slot empty.
  line_store_make(lap.first_segments, lap.normal_segments);
  memcpy(track.timing_gates, gates, sizeof(TimingGate) * count);
  track.lap_layout = lap;
  track.timing_gate_count = count;
  if (detail_params.debug_level) {
    zent_log("Found %d timing gates, first lap has %d gates, normal lap has %d\n", count, n, m);
  }
}

}  // namespace

// The statues of the start gates belong to the track's statue list and are not released here.
void timing_gates_free() {
  line_store_free();
  track.timing_gate_count = 0;
  track.lap_layout = {};
  track.start_gate_count = 0;
}

void timing_gates_read(const char* name) {
  // Cleared here as well as in the stream reader, so a file that does not open leaves no timing of
  // an earlier track.
  timing_gates_free();
  Stream* stream = stream_open(name, "rb");
  if (!stream) return;
  timing_gates_read_stream(stream);
  stream_close(stream);
}

void timing_gates_read_stream(Stream* stream) {
  timing_gates_free();
  char word[1024];
  // The file opens with either section word. A start section must itself run into "checkpoints:"
  // before any timing is read.
  int timed = stream_scanf(stream, " %1023s", word) == 1;
  if (timed && strcmp(word, "startinggate:") == 0) {
    timed = start_section_read(stream);
  } else {
    timed = timed && strcmp(word, "checkpoints:") == 0;
  }
  if (timed) timing_read(stream);
}

int timing_gates_write() {
  char* name = track_file_name("timing_gates");
  SaveFile f;
  int ok = save_file_begin(&f, name, "timing_gates");
  free(name);
  if (!ok) return 0;
  auto shown = [](const char* n) { return n ? n : "null"; };
  if (track.start_gate_count > 0) save_file_printf(&f, "startinggate:\n");
  for (int i = 0; i < track.start_gate_count; i++) {
    const StartGate& g = track.start_gates[i];
    save_file_printf(&f, "[%f %f %f] %f", g.x, g.y, g.z, g.angle);
    const Statue* s = g.statue >= 0 && g.statue < track.statues.count ? &((const Statue*)track.statues.items)[g.statue]
                                                                       : nullptr;
    // The names are positional, so one that differs from its default brings out all three. A gate
    // without a statue gets a bare line, which reads back with the default names.
    if (s && !(s->model_name && strcmp(s->model_name, GATE_MODEL) == 0 && s->texture_name &&
               strcmp(s->texture_name, GATE_TEXTURE) == 0 && s->shape_name && strcmp(s->shape_name, GATE_SHAPE) == 0)) {
      save_file_printf(&f, " %s %s %s\n", shown(s->model_name), shown(s->texture_name), shown(s->shape_name));
    } else {
      save_file_printf(&f, "\n");
    }
  }
  const LapLayout& lap = track.lap_layout;
  if (track.timing_gate_count > 0) save_file_printf(&f, "checkpoints:\n");
  for (int i = 0; i < track.timing_gate_count; i++) {
    const TimingGate& g = track.timing_gates[i];
    save_file_printf(&f, "%f [%f %f %f] [%f %f %f]\n", g.radius, g.x, g.y, g.z, g.dx, g.dy, g.dz);
  }
  if (lap.first_count > 0) {
    save_file_printf(&f, "firstlap:\n");
    // Entries go out as stored, flag included, so 100009 reads back as index 9 without a segment.
    for (int k = 0; k < lap.first_count; k++) save_file_printf(&f, "%d ", lap.entries[k]);
    save_file_printf(&f, "\n");
  }
  if (lap.normal_count > 0) {
    save_file_printf(&f, "normallap:\n");
    for (int k = 0; k < lap.normal_count; k++) save_file_printf(&f, "%d ", lap.entries[lap.first_count + k]);
    save_file_printf(&f, "\n");
  }
  return save_file_end(&f);
}
