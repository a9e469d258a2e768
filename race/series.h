// Points series: championships of motos on the discovered tracks against a
// fixed field of numbered robots. Each ".series" data file describes one;
// the results raced so far live beside it in the home folder, in
// "@<file>_standings", so that a series carries on from run to run.
//
// A series file (read with the game's scanf; a text is a double-quoted
// name of up to 1023 characters, or one word):
//   title
//   R skill            R robots (0..159), "Novice", "Amateur" or "Expert"
//                      (any other word: Expert)
//   R robot numbers    the roster plates, 0..9999999
//   event count
//   per event: name, track folder, race minutes, extra laps,
//              40 moto points, 40 round points
// Any missing or out-of-range item, or a track that is not installed,
// drops the whole series without a word: it is a modder's file.
//
// The standings file holds one line per completed event, in event order:
// the 1-based position of every participant ("%d " each), then a newline.
// Participants 0..R-1 are the robots in series order, R is the player.
//
// Round rankings: an event whose first round point is not 0 ends a round.
// At each round end every participant is ranked by the moto points it took
// in the events of that round (more first; then the better position in
// the round-ending event; then the lower index).
#pragma once

#include <cstdint>

#include "platform/vector.h"

struct Stream;

enum {
  SERIES_SLOTS = 160,       // participants at most: 159 robots and the player
  SERIES_ROBOTS_MAX = 159,
  SERIES_POINTS_GIVEN = 40, // points the file gives per table; the others are 0
  SERIES_NUMBER_MAX = 9999999,        // a plate holds seven digits
  SERIES_MINUTES_MAX = 279620,        // minutes x 7680 ticks stays an int
  SERIES_EXTRA_LAPS_MAX = 1000000,
};

struct SeriesEvent {
  const char* name;  // interned
  int track;         // index into track_list
  int race_minutes;
  int extra_laps;
  int moto_points[SERIES_SLOTS];   // by finishing position, first first
  int round_points[SERIES_SLOTS];  // by round ranking
  int results[SERIES_SLOTS];       // per participant: position, 0 = first; R unplaced
  int round_ranking[SERIES_SLOTS]; // per participant, round-ending events only
};

struct Series {
  const char* title;           // interned
  const char* standings_name;  // interned: "@" + file name + "_standings"
  int event_count;
  SeriesEvent* events;  // event_count records
  int completed;        // events with a result; the next to race is this one
  int robot_skill;      // RobotSkill
  int robot_count;      // R
  int robot_numbers[SERIES_ROBOTS_MAX];
};

struct SeriesState {
  ZentVector list;  // Series, in file index order
  int selected;     // the series the standings screen shows
  // The series event being raced, both -1 when none: set by the standings
  // screen's "Enter Next Event", cleared once the result is recorded.
  int current_series;
  int current_event;
};

extern SeriesState series_state;

inline int series_count() { return series_state.list.count; }
inline Series* series_at(int i) { return static_cast<Series*>(series_state.list.items) + i; }

// 1 when the event ends a round.
inline int series_event_ends_round(const SeriesEvent* event) { return event->round_points[0] != 0; }

// Reads one series file from the stream into series (its events allocated
// with malloc; free them with series_free). track_find gives the track
// list index of a folder name, or -1; file_name (or null) names the file in
// the debug log. 0 when the file is malformed; nothing is kept then.
int series_read(Stream* stream, Series* series, int (*track_find)(const char* folder), const char* file_name);
// Reads a standings file: the completed events. Stops at the first missing
// or out-of-range position (not in 1..R+1); whole lines only count.
void series_standings_read(Stream* stream, Series* series);
// Writes every completed event's line; 1 when all was written.
int series_standings_write(Stream* stream, const Series* series);
// The round rankings of the completed events, from their results.
void series_rankings_compute(Series* series);
void series_free(Series* series);

// Every ".series" of the file index with its standings, at start-up: the
// list refilled, the selected series 0 and no current event. 1.
int series_load_all();
// Drops every loaded series (shut-down and tests).
void series_unload_all();

// Records the result of the current series event from the race's table:
// the running order when the race is not over, the final order once it is.
// The player is placed when the results are final, or when it finished
// without a cut-track penalty; a robot or replayed rider whose plate is a
// series robot's number places that robot. The standings file is written
// through a temporary file and a rename; when that fails the result stays
// in memory only. Then no event is current.
void series_record_result();
