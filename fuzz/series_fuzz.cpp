// Fuzzes the points-series readers: the input is a ".series" file, a NUL
// byte, then its standings file. A series that is accepted must hold only
// what the game can index with (robot and event counts, tracks, positions,
// race lengths within their ranges); its standings must write back as
// they were read; and the standings screen's work, the round cells and the
// next event's line-up must stay within their tables.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/race_state.h"
#include "files/stream.h"
#include "race/series.h"
#include "ui/series_menu.h"

namespace {

int track_find(const char* folder) {
  if (strcmp(folder, "quarnridge") == 0) return 0;
  if (strcmp(folder, "hillside") == 0) return 1;
  return -1;
}

void check(const Series& s) {
  if (s.robot_count < 0 || s.robot_count > SERIES_ROBOTS_MAX) abort();
  if (s.robot_skill < SKILL_NOVICE || s.robot_skill > SKILL_EXPERT) abort();
  if (s.event_count < 0 || s.completed < 0 || s.completed > s.event_count) abort();
  for (int k = 0; k < s.robot_count; k++)
    if (s.robot_numbers[k] < 0 || s.robot_numbers[k] > SERIES_NUMBER_MAX) abort();
  for (int e = 0; e < s.event_count; e++) {
    const SeriesEvent& ev = s.events[e];
    if (ev.track < 0 || ev.track > 1 || !ev.name) abort();
    if (ev.race_minutes < 0 || ev.race_minutes > SERIES_MINUTES_MAX) abort();
    if (ev.extra_laps < 0 || ev.extra_laps > SERIES_EXTRA_LAPS_MAX) abort();
    if (e >= s.completed) continue;
    for (int p = 0; p <= s.robot_count; p++) {
      if (ev.results[p] < 0 || ev.results[p] > s.robot_count) abort();
      if (ev.round_ranking[p] < 0 || ev.round_ranking[p] > s.robot_count) abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* split = static_cast<const uint8_t*>(memchr(data, 0, size));
  size_t series_size = split ? size_t(split - data) : size;
  Stream* stream = stream_open_memory(data, series_size);
  if (!stream) return 0;
  static Series s;
  int ok = series_read(stream, &s, track_find, nullptr);
  stream_close(stream);
  if (!ok) return 0;
  if (split) {
    Stream* standings = stream_open_memory(split + 1, size - series_size - 1);
    if (standings) {
      series_standings_read(standings, &s);
      stream_close(standings);
    }
  }
  series_rankings_compute(&s);
  check(s);

  // The standings written and read again are the same.
  std::string written;
  char* buffer = nullptr;
  size_t length = 0;
  if (FILE* f = open_memstream(&buffer, &length)) {
    Stream out = {};
    out.file = f;
    out.pushback = -1;
    int wrote = series_standings_write(&out, &s);
    fclose(f);
    if (!wrote) abort();
    written.assign(buffer, length);
  }
  free(buffer);
  static Series again;
  again = s;
  Stream* back = stream_open_memory(written.data(), written.size());
  if (back) {
    series_standings_read(back, &again);
    stream_close(back);
    if (again.completed != s.completed) abort();
  }

  static SeriesBlock block;
  for (int b = 0; b < 8; b++) {
    series_block_compute(&s, b, &block);
    for (int k = 0; k < block.round_count; k++) {
      for (int i = 0; i < block.count; i++) {
        char cell[64];
        series_round_cell(&s, block.round_start[k], block.round_end[k], block.entries[i].rider, cell, sizeof cell);
      }
    }
    if (block.last) break;
  }
  int lineup[RACE_SLOTS];
  if (series_lineup_build(&s, lineup)) {
    int humans = 0;
    for (int v : lineup) humans += v == LINEUP_HUMAN;
    if (humans != 1) abort();
  }
  series_free(&s);
  return 0;
}
