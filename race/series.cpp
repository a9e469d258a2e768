/*
 * Loads the points series named in the file index, joins each to its saved standings and ranks its
 * rounds, then enters race results into them. series_state holds the list and the event being
 * raced; series_record_result needs that event set beforehand and clears it on every way out.
 * Rankings are not saved: they are worked out again from the positions after a load or a new
 * result. Each Series owns its event array, so the arrays are freed before the list that holds
 * them.
 */
#include "race/series.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/detail.h"
#include "core/race_state.h"
#include "files/index.h"
#include "files/paths.h"
#include "files/scanf.h"
#include "files/stream.h"
#include "files/util.h"
#include "physics/rider.h"
#include "platform/log.h"
#include "platform/vector.h"
#include "race/classify.h"
#include "race/track.h"

// The list starts with a count of 0, so the unload at the start of the first series_load_all finds
// no series to free.
SeriesState series_state = {{nullptr, 0, 0, int(sizeof(Series))}, 0, -1, -1};

namespace {

enum { TEXT_SIZE = 1024 };

bool ends_with(const char* text, const char* tail) {
  size_t n = strlen(text), m = strlen(tail);
  // The length test comes first, since a tail longer than the text would put the pointer before
  // its start.
  return n >= m && strcmp(text + n - m, tail) == 0;
}

int skill_of(const char* word) {
  if (strcmp(word, "Novice") == 0) return SKILL_NOVICE;
  if (strcmp(word, "Amateur") == 0) return SKILL_AMATEUR;
  return SKILL_EXPERT;
}

// One "%d" within lo..hi; 0 when missing or outside.
bool int_read(Stream* stream, int* value, int lo, int hi) {
  // A number outside the range has already been stored when this returns false, so the caller must
  // discard it.
  return stream_scanf(stream, "%d", value) == 1 && *value >= lo && *value <= hi;
}

bool points_read(Stream* stream, int* points) {
  // The whole table is cleared because a finishing position, up to 159, indexes it later; places
  // past the 40 given then earn 0.
  memset(points, 0, sizeof(int) * SERIES_SLOTS);
  for (int i = 0; i < SERIES_POINTS_GIVEN; i++)
    if (stream_scanf(stream, "%d", &points[i]) != 1) return false;
  return true;
}

bool event_read(Stream* stream, SeriesEvent* event, int (*track_find)(const char*)) {
  char name[TEXT_SIZE], folder[TEXT_SIZE];
  if (stream_scan_name(stream, name, sizeof name) != 1) return false;
  if (stream_scan_name(stream, folder, sizeof folder) != 1) return false;
  if (detail_params.debug_level) zent_log("  event %s (%s)\n", folder, name);
  memset(event, 0, sizeof *event);
  // The name sits in a local buffer, so the event keeps the interned string instead.
  event->name = string_intern(name);
  event->track = track_find(folder);
  if (event->track < 0) return false;
  if (!int_read(stream, &event->race_minutes, 0, SERIES_MINUTES_MAX)) return false;
  if (!int_read(stream, &event->extra_laps, 0, SERIES_EXTRA_LAPS_MAX)) return false;
  return points_read(stream, event->moto_points) && points_read(stream, event->round_points);
}

struct RankEntry {
  long long total;
  int position;
  int index;
};

// A negative result puts x first. With equal totals of 47, position 0 goes ahead of position 2.
// The index settles what is left, so no two participants compare equal and the order does not hang
// on how heap_sort treats ties.
int compare_rank(const void* a, const void* b) {
  const RankEntry& x = *static_cast<const RankEntry*>(a);
  const RankEntry& y = *static_cast<const RankEntry*>(b);
  if (x.total != y.total) return x.total < y.total ? 1 : -1;
  if (x.position != y.position) return x.position > y.position ? 1 : -1;
  return x.index > y.index ? 1 : x.index < y.index ? -1 : 0;
}

}  // namespace

int series_read(Stream* stream, Series* series, int (*track_find)(const char* folder), const char* file_name) {
  memset(series, 0, sizeof *series);
  char text[TEXT_SIZE];
  if (stream_scan_name(stream, text, sizeof text) != 1) return 0;
  if (detail_params.debug_level && file_name) zent_log("series %s (%s)\n", file_name, text);
  series->title = string_intern(text);
  int robots = 0;
  // The title is already interned, so its buffer can be used again; 1023 characters leave room for
  // the closing zero.
  if (stream_scanf(stream, "%d %1023s", &robots, text) != 2) return 0;
  if (robots < 0 || robots > SERIES_ROBOTS_MAX) return 0;
  series->robot_count = robots;
  series->robot_skill = skill_of(text);
  for (int i = 0; i < robots; i++)
    if (!int_read(stream, &series->robot_numbers[i], 0, SERIES_NUMBER_MAX)) return 0;
  int count = 0;
  if (stream_scanf(stream, "%d", &count) != 1 || count < 0) return 0;
  // Events come one at a time into a growing block: the count is only a
  // claim, and a file that claims more than it holds is dropped when its
  // next event is missing.
  ZentVector events = {};
  if (!zent_vector_init(&events, int(sizeof(SeriesEvent)))) fatal_out_of_memory();
  for (int e = 0; e < count; e++) {
    // Appending makes room for one record. The items pointer is read again afterwards, because
    // growing may have moved the block.
    if (!zent_vector_append(&events, nullptr)) fatal_out_of_memory();
    if (!event_read(stream, static_cast<SeriesEvent*>(events.items) + e, track_find)) {
      // series->events is still null from the memset at the top, so the failed series is left
      // owning nothing.
      zent_vector_free(&events);
      return 0;
    }
  }
  series->event_count = count;
  // The vector's block now belongs to the series and is released by series_free, so the vector
  // itself must not be freed here.
  series->events = static_cast<SeriesEvent*>(events.items);
  return 1;
}

void series_free(Series* series) {
  free(series->events);
  // With the pointer cleared, a second call does no harm, as free accepts null.
  series->events = nullptr;
  series->event_count = 0;
  series->completed = 0;
}

void series_standings_read(Stream* stream, Series* series) {
  series->completed = 0;
  int participants = series->robot_count + 1;
  int positions[SERIES_SLOTS];
  for (int e = 0; e < series->event_count; e++) {
    for (int p = 0; p < participants; p++) {
      // With 3 robots there are 4 participants: 1 to 4 are accepted and stored as 0 to 3. The row
      // is built in a local array, so one that breaks off leaves the event's results untouched.
      if (!int_read(stream, &positions[p], 1, participants)) return;
      positions[p]--;
    }
    memcpy(series->events[e].results, positions, sizeof(int) * participants);
    series->completed = e + 1;
  }
}

int series_standings_write(Stream* stream, const Series* series) {
  int participants = series->robot_count + 1;
  for (int e = 0; e < series->completed && e < series->event_count; e++) {
    // Twelve characters hold the longest int with its sign and space; the other two are for the
    // newline and the zero snprintf writes.
    char line[SERIES_SLOTS * 12 + 2];
    int length = 0;
    for (int p = 0; p < participants; p++)
      length += snprintf(line + length, sizeof line - length, "%d ", series->events[e].results[p] + 1);
    line[length++] = '\n';
    if (stream_write(stream, line, length) != length) return 0;
  }
  // Buffered output may fail only when flushed, so the flush counts towards success.
  return stream_flush(stream) == 0;
}

void series_rankings_compute(Series* series) {
  int participants = series->robot_count + 1;
  long long totals[SERIES_SLOTS] = {};
  for (int e = 0; e < series->completed && e < series->event_count; e++) {
    SeriesEvent& event = series->events[e];
    for (int p = 0; p < participants; p++) totals[p] += event.moto_points[event.results[p]];
    memset(event.round_ranking, 0, sizeof event.round_ranking);
    // Skipping on without clearing the totals is what carries points across a round. First place
    // worth 25 and then second worth 22 give 47 at the round's end.
    if (!series_event_ends_round(&event)) continue;
    RankEntry entries[SERIES_SLOTS];
    for (int p = 0; p < participants; p++) entries[p] = {totals[p], event.results[p], p};
    heap_sort(entries, participants, sizeof(RankEntry), compare_rank);
    // The sorted table runs from rank to participant and is turned round here: if entries[0].index
    // is 3, participant 3 gets ranking 0.
    for (int rank = 0; rank < participants; rank++) event.round_ranking[entries[rank].index] = rank;
    for (int p = 0; p < participants; p++) totals[p] = 0;
  }
}

void series_unload_all() {
  for (int i = 0; i < series_count(); i++) series_free(series_at(i));
  zent_vector_free(&series_state.list);
  series_state.selected = 0;
  series_state.current_series = -1;
  series_state.current_event = -1;
}

int series_load_all() {
  series_unload_all();
  if (!zent_vector_init(&series_state.list, int(sizeof(Series)))) fatal_out_of_memory();
  const char* const* names = file_index_names();
  for (int i = 0; names && names[i]; i++) {
    if (!ends_with(names[i], ".series")) continue;
    char path[TEXT_SIZE];
    // A path that would be cut short is skipped, as it would name another file.
    if (snprintf(path, sizeof path, "@%s", names[i]) >= int(sizeof path)) continue;
    Stream* stream = stream_open(path, "rb");
    if (!stream) continue;
    Series series;
    int ok = series_read(stream, &series, track_list_find, names[i]);
    stream_close(stream);
    // A failed series_read has already freed its events, so there is nothing to release.
    if (!ok) continue;
    char standings[TEXT_SIZE + 16];
    snprintf(standings, sizeof standings, "%s_standings", path);
    series.standings_name = string_intern(standings);
    // Without a standings file the series keeps the completed count of 0 that series_read gave it.
    if (Stream* file = stream_open(standings, "rb")) {
      series_standings_read(file, &series);
      stream_close(file);
    }
    series_rankings_compute(&series);
    if (!zent_vector_append(&series_state.list, &series)) fatal_out_of_memory();
  }
  series_state.selected = 0;
  series_state.current_series = -1;
  series_state.current_event = -1;
  return 1;
}

namespace {

// Writes the standings beside the old file, then puts them in its place, so
// that a failed write never costs the results raced so far.
void standings_save(const Series* series) {
  char temporary[TEXT_SIZE + 32];
  snprintf(temporary, sizeof temporary, "%s.tmp", series->standings_name);
  Stream* stream = stream_open(temporary, "wb");
  if (!stream) return;
  int ok = series_standings_write(stream, series);
  // The stream is closed before the replacement, so the file is complete when it takes the old
  // one's place.
  stream_close(stream);
  // After a failed write the replacement is not even tried. Either failure removes the temporary
  // file and leaves the old standings.
  if (!ok || !file_replace(temporary, series->standings_name)) file_remove(temporary);
}

// The participant whose robot number the plate shows, or -1.
int robot_of_plate(const Series* series, const char* plate) {
  if (!plate) return -1;
  for (int b = 0; b < series->robot_count; b++) {
    char number[16];
    snprintf(number, sizeof number, "%d", series->robot_numbers[b]);
    // Plates are compared as text: number 7 matches "7" but not "07".
    if (strcmp(number, plate) == 0) return b;
  }
  return -1;
}

}  // namespace

void series_record_result() {
  SeriesState& s = series_state;
  if (s.current_series < 0 || s.current_series >= series_count()) {
    s.current_series = s.current_event = -1;
    return;
  }
  Series* series = series_at(s.current_series);
  // Results must follow one another without gaps: with 2 events completed, only event 2 is
  // accepted, so a second result for event 1 is dropped.
  if (series->completed != s.current_event || s.current_event >= series->event_count) {
    s.current_series = s.current_event = -1;
    return;
  }
  SeriesEvent& event = series->events[s.current_event];
  const int robots = series->robot_count;
  const bool final = race_state.results_final != 0;
  const ClassEntry* table = final ? race_state.final_table : race_state.class_table;
  int count = race_state.class_count < 0 ? 0 : race_state.class_count > RACE_SLOTS ? RACE_SLOTS : race_state.class_count;
  // Everyone starts as unplaced, which is the last position: 20 in a field of 20 robots.
  for (int p = 0; p <= robots; p++) event.results[p] = robots;
  // Places are handed out only to participants of the series. If the table holds a series robot, a
  // stranger and a qualifying player, the robot gets 0 and the player 1.
  int next = 0;
  for (int i = 0; i < count && next <= robots; i++) {
    int slot = table[i].slot;
    if (slot < 0 || slot >= RACE_SLOTS || !race_state.riders[slot]) continue;
    Rider* rider = race_state.riders[slot];
    // A player who does not qualify keeps the unplaced value and uses up no place, so the robots
    // behind move up.
    if (race_state.kinds[slot] == RIDER_LOCAL) {
      // The local rider places only the player, whatever its plate.
      if (final || (rider_finished(rider) && race_cut_penalty(rider) == 0)) event.results[robots] = next++;
      continue;
    }
    int b = robot_of_plate(series, rider_number(rider));
    if (b >= 0) event.results[b] = next++;
  }
  // The count goes up first, because the rankings and the saved file cover completed events only.
  series->completed++;
  series_rankings_compute(series);
  standings_save(series);
  s.current_series = s.current_event = -1;
}
