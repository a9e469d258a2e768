// The lines file: "ct03 <rows>", then per row its line count and each line
// as nine statistics and its samples "[x y z] speed lean". Files in the home
// folder come from anywhere, so nothing read here may stop the game or put
// a value into the store that the game itself could never have written.
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "core/track.h"
#include "files/paths.h"
#include "files/scanf.h"
#include "files/stream.h"
#include "files/util.h"
#include "platform/log.h"
#include "robots/lines.h"
#include "robots/robot_env.h"

namespace {

const char* const SKILL_FILES[3] = {"lines_novice", "lines_amateur", "lines_expert"};

enum { AGING_LIMIT_SUM = 100000000, AGING_LIMIT_COUNT = 65535, AGING_PASSES = 16 };

bool sample_sane(const LineSample& s) {
  const float pos = 1000000, speed = 1000, lean = 3.14159265f;
  if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.z) || !std::isfinite(s.speed) ||
      !std::isfinite(s.lean))
    return false;
  return std::fabs(s.x) <= pos && std::fabs(s.y) <= pos && std::fabs(s.z) <= pos && std::fabs(s.speed) <= speed &&
         std::fabs(s.lean) <= lean;
}

int scan_sample(Stream* stream, LineSample* s) {
  return stream_scanf(stream, " [ %f %f %f ] %f %f ", &s->x, &s->y, &s->z, &s->speed, &s->lean) == 5;
}

// Long-run statistics halve so that recent runs still move them.
void line_age(LineSlot* slot) {
  for (int pass = 0; pass < AGING_PASSES; pass++) {
    if (!(slot->sum_end > AGING_LIMIT_SUM || slot->tests > AGING_LIMIT_COUNT || slot->fails > AGING_LIMIT_COUNT))
      break;
    int h = slot->tests / 2;
    if (h != 0) {
      slot->sum_end = (int)((int64_t)h * (slot->sum_end / slot->tests));
      slot->sum_mid = (int)((int64_t)h * (slot->sum_mid / slot->tests));
      slot->tests = h;
    }
    slot->fails /= 2;
  }
  if (slot->sum_mid > AGING_LIMIT_SUM) slot->sum_mid = AGING_LIMIT_SUM;
  if (slot->sum_end > AGING_LIMIT_SUM) slot->sum_end = AGING_LIMIT_SUM;
  if (slot->tests > AGING_LIMIT_COUNT) slot->tests = AGING_LIMIT_COUNT;
  if (slot->fails > AGING_LIMIT_COUNT) slot->fails = AGING_LIMIT_COUNT;
}

int stats_write(Stream* out, const LineSlot& s) {
  if (stream_printf(out, LINES_STATS_FORMAT, s.count, s.mid_ticks, s.end_ticks, s.tests, s.best_mid,
                    s.best_end, s.sum_mid, s.sum_end, s.fails) < 0)
    return 0;
  for (int i = 0; i < s.count; i++) {
    const LineSample& p = s.samples[i];
    if (stream_printf(out, LINES_SAMPLE_FORMAT, p.x, p.y, p.z, p.speed, p.lean) < 0) return 0;
  }
  return 1;
}

int store_write(Stream* out) {
  if (stream_printf(out, LINES_HEADER_FORMAT, line_store_rows) < 0) return 0;
  for (int r = 0; r < line_store_rows; r++) {
    const LineSlot* row = line_row(r);
    int held = 0;
    for (int i = 0; i < LINE_SLOTS; i++) held += line_slot_held(row[i]);
    if (stream_printf(out, LINES_ROW_FORMAT, held) < 0) return 0;
    for (int i = 0; i < LINE_SLOTS; i++)
      if (line_slot_held(row[i]) && !stats_write(out, row[i])) return 0;
  }
  return stream_flush(out) == 0 && !ferror(out->file);
}

}  // namespace

const char* lines_file_name(const char* folder, int skill, char* buffer, int size) {
  if (!folder || skill < 0 || skill > 2) return nullptr;
  int n = snprintf(buffer, (size_t)size, "@%s/%s", folder, SKILL_FILES[skill]);
  return n > 0 && n < size ? buffer : nullptr;
}

int robot_line_read(Stream* stream, LineSlot* slot) {
  int v[9];
  if (stream_scanf(stream, " %d %d %d %d %d %d %d %d %d ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                   &v[8]) != 9)
    return 0;
  // The game writes a count of 1 and up and never a negative time or
  // statistic; anything else is damage, and the loading ends with it.
  if (v[0] < 1 || v[0] > LINE_MAX_SAMPLES) return 0;
  for (int k = 1; k < 9; k++)
    if (v[k] < 0) return 0;
  int count = v[0];
  LineSample sample;
  if (!slot) {
    for (int i = 0; i < count; i++)
      if (!scan_sample(stream, &sample)) return 0;
    return 1;
  }
  // Samples are kept as they scan, so a count the file does not hold costs
  // only what it holds.
  LineSample* samples = nullptr;
  int room = 0, sane = 1;
  for (int i = 0; i < count; i++) {
    if (!scan_sample(stream, &sample)) {
      free(samples);
      return 0;
    }
    sane = sane && sample_sane(sample);
    if (i == room) {
      room = room ? (room > count / 2 ? count : room * 2) : (count < 64 ? count : 64);
      LineSample* grown = (LineSample*)realloc(samples, sizeof(LineSample) * (size_t)room);
      if (!grown) fatal_out_of_memory();
      samples = grown;
    }
    samples[i] = sample;
  }
  if (!sane) {
    free(samples);
    return 1;
  }
  free(slot->samples);
  slot->samples = samples;
  slot->count = v[0];
  slot->mid_ticks = v[1];
  slot->end_ticks = v[2];
  slot->tests = v[3];
  slot->best_mid = v[4];
  slot->best_end = v[5];
  slot->sum_mid = v[6];
  slot->sum_end = v[7];
  slot->fails = v[8];
  slot->id = ++line_id_counter;
  line_age(slot);
  return 1;
}

void robot_lines_load(const char* name) {
  if (!line_store || !name) return;
  Stream* in = stream_open(name, "rb");
  if (!in) return;
  robot_lines_load_stream(in);
  stream_close(in);
}

void robot_lines_load_stream(Stream* in) {
  if (!line_store) return;
  int rows = 0;
  if (stream_scanf(in, "ct03 %d ", &rows) != 1 || rows != line_store_rows) return;
  for (int r = 0; r < line_store_rows; r++) {
    int m = 0;
    if (stream_scanf(in, " %d ", &m) != 1) break;
    if (robot_debug_level()) zent_log("%d: %d\n", r, m);
    LineSlot* row = line_row(r);
    bool damaged = false;
    for (int i = 0; i < m && !damaged; i++) damaged = !robot_line_read(in, i < LINE_SLOTS ? &row[i] : nullptr);
    if (damaged) break;
  }
}

void robot_lines_save(const char* name) {
  if (!robot_line_learning() || !line_store || !name) return;
  char temporary[1100];
  if (snprintf(temporary, sizeof temporary, "%s.new", name) >= (int)sizeof temporary) return;
  Stream* out = stream_open(temporary, "wb");
  if (!out) return;
  // The numbers are read back by the game's own reader, which knows only
  // the "C" form of a decimal point.
  locale_t c_numbers = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
  locale_t previous = c_numbers ? uselocale(c_numbers) : (locale_t)0;
  int written = store_write(out);
  if (c_numbers) {
    uselocale(previous);
    freelocale(c_numbers);
  }
  stream_close(out);
  if (!written || !file_replace(temporary, name)) file_remove(temporary);
}

void robot_lines_release() {
  char name[1100];
  if (lines_skill_loaded != -1 && lines_file_name(track.folder_name, lines_skill_loaded, name, sizeof name))
    robot_lines_save(name);
  if (line_store) line_store_clear();
}

void robot_lines_read(int skill) {
  lines_skill_loaded = skill;
  char name[1100];
  if (lines_file_name(track.folder_name, skill, name, sizeof name)) robot_lines_load(name);
}
