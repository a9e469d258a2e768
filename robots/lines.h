// The racing-line store: per segment of the lap a row of 45 recorded lines.
// Row r < F is segment r of the first lap, row F + k segment k of every
// later lap (F and N are the lap layout's segment counts). Lines come from
// the track's lines file of the robots' skill, grow from human laps and are
// graded by robot runs; the restart saves them back when learning is on.
//
// Times are ticks of 1/128 s. A slot without samples is empty: its times
// and bests read 1000000, its counts 0 and its id 0.
#pragma once

#include <cstdint>

#include "core/line_store.h"

struct Stream;

// The lines file as the game writes it: the header with the row count, each
// row's line count, each line's nine statistics (count, mid_ticks,
// end_ticks, tests, best_mid, best_end, sum_mid, sum_end, fails) and its
// samples "[x y z] speed lean".
#define LINES_HEADER_FORMAT "ct03 %d\n"
#define LINES_ROW_FORMAT "%d\n"
#define LINES_STATS_FORMAT "%d %d %d %d %d %d %d %d %d\n"
#define LINES_SAMPLE_FORMAT "[%f %f %f] %f %f\n"

// Whether the slot holds a line.
inline bool line_slot_held(const LineSlot& slot) { return slot.samples && slot.count > 0; }

// The squared distance between two samples.
inline float line_samples_distance2(const LineSample& a, const LineSample& b) {
  float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// Makes the store for F first-lap and N normal-lap rows (the lap layout's
// segment counts) with every slot empty (the id counter runs on) and a line
// plan of zeros, freeing older ones; without rows of both kinds there is
// neither. The timing-gate reader calls it, track_free frees the store.
// Failure is fatal.
void line_store_make(int first, int normal);
void line_store_free();

// Row r of the store, null outside it or without a store.
LineSlot* line_row(int r);
// The row of segment s counted from the race start: s in the first lap,
// then around the normal lap.
int line_fold(int s);
// The row after row r along the lap: the next first-lap row, then round the
// normal lap (the last first-lap row leads into row F).
int line_row_next(int r);

// Releases the samples and puts the slot into its empty state; last_picked
// stays as it was.
void line_slot_empty(LineSlot* slot);
// Every slot of every row emptied.
void line_store_clear();
// Every slot's last_picked set to the tick.
void line_store_last_picked(int tick);

// The line's score, lower is better: its mean end time plus its failure
// share of 5 s when tested, else 5/4 of its recorded end time (plus 5 s
// after a failure). An empty slot scores 1250000.
int64_t robot_line_score(const LineSlot* slot);
// The slot of a full row that a new line should replace, or -1: the first
// with the highest score, isolated starts counting 3/4, and lines that
// succeed more than they fail are spared while fewer than 23 of them exist.
int robot_line_evict_choice(const LineSlot* row);
// 1 when b1 and b2 lie strictly on opposite sides of the line through a1
// and a2 in the x, z plane.
int points_straddle_xz(const LineSample* a1, const LineSample* a2, const LineSample* b1, const LineSample* b2);
// The first-lap rows thinned below 44 lines, two slots a pass: the line
// that crosses most others (the fastest of equals) and the eviction choice.
void robot_lines_prune();

// The lines file of a skill for the current track: "@<folder>/lines_novice",
// "lines_amateur" or "lines_expert". Null without a track folder or for a
// skill outside 0..2.
const char* lines_file_name(const char* folder, int skill, char* buffer, int size);

// Reads one line of a lines file into the slot, or reads and drops it with
// no slot. 0 when the loading must end there: the statistics do not scan or
// hold a value the game never writes, or a sample does not scan.
int robot_line_read(Stream* stream, LineSlot* slot);
// Reads the named lines file into the emptied store when its header holds
// the store's row count; a damaged file keeps the lines before the damage.
void robot_lines_load(const char* name);
// The same from an open stream, which stays open.
void robot_lines_load_stream(Stream* stream);
// Writes the store to the named lines file when learning is on: the whole
// store goes to a file beside it, which then replaces it. Nothing else is
// touched when that fails.
void robot_lines_save(const char* name);

// The restart's first lines step, also the shut-down's: the lines file of
// the loaded skill of the current track saved (it writes only with learning
// on), then every slot emptied.
void robot_lines_release();
// The restart's load: the skill becomes the loaded one, whether or not the
// current track has its file, and the file is read into the store.
void robot_lines_read(int skill);
