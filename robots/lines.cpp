/*
 * Owns the memory of the line store and the line plan, maps race segments to rows, and decides
 * which lines give up their slots. The store is one flat array, a block of LINE_SLOTS per row, and
 * its pointer, the plan and the three row counts are set and cleared together. Each slot owns its
 * sample array, so slots are emptied through line_slot_empty rather than overwritten. Eviction
 * ranks a row by robot_line_score, and pruning alternates that choice with the line that crosses
 * the most others.
 */
#include "robots/lines.h"

#include <cstdlib>
#include <cstring>

#include "files/util.h"
#include "robots/line_plan.h"

namespace {

// Whether two lines cross somewhere: a step of one and a step of the other
// straddle each other.
bool lines_cross(const LineSlot& a, const LineSlot& b) {
  for (int i = 0; i + 1 < a.count; i++) {
    const LineSample* a1 = &a.samples[i];
    const LineSample* a2 = &a.samples[i + 1];
    float ax0 = a1->x < a2->x ? a1->x : a2->x, ax1 = a1->x < a2->x ? a2->x : a1->x;
    float az0 = a1->z < a2->z ? a1->z : a2->z, az1 = a1->z < a2->z ? a2->z : a1->z;
    for (int j = 0; j + 1 < b.count; j++) {
      const LineSample* b1 = &b.samples[j];
      const LineSample* b2 = &b.samples[j + 1];
      // Steps whose boxes are apart cannot straddle each other.
      if ((b1->x < ax0 && b2->x < ax0) || (b1->x > ax1 && b2->x > ax1) || (b1->z < az0 && b2->z < az0) ||
          (b1->z > az1 && b2->z > az1))
        continue;
      // One test only shows that a step's ends lie on either side of the other's endless line; the
      // steps themselves meet only when both hold.
      if (points_straddle_xz(b1, b2, a1, a2) && points_straddle_xz(a1, a2, b1, b2)) return true;
    }
  }
  return false;
}

// Which of two equally crossing lines the prune takes: the faster, tested
// lines before untested ones.
bool crossing_prefers(const LineSlot& later, const LineSlot& current) {
  // Means are whole ticks, and an equal mean returns false, so the earlier slot stays chosen.
  if (later.tests > 0 && current.tests > 0) return later.sum_end / later.tests < current.sum_end / current.tests;
  if (later.tests > 0) return current.tests <= 0;
  if (current.tests > 0) return false;
  return later.end_ticks < current.end_ticks;
}

// The slot of the row whose line crosses the most others, or -1 when no
// line crosses another.
int crossing_choice(const LineSlot* row) {
  int choice = -1, most = 0;
  for (int i = 0; i < LINE_SLOTS; i++) {
    if (!row[i].samples || row[i].count < 2) continue;
    int crossings = 0;
    for (int j = 0; j < LINE_SLOTS; j++)
      if (j != i && row[j].samples && row[j].count >= 2 && lines_cross(row[i], row[j])) crossings++;
    if (crossings == 0) continue;
    // The first line with a crossing beats most = 0, so row[choice] is never read while choice is
    // still -1.
    if (crossings > most || (crossings == most && crossing_prefers(row[i], row[choice]))) {
      most = crossings;
      choice = i;
    }
  }
  return choice;
}

}  // namespace

void line_store_make(int first, int normal) {
  line_store_free();
  if (first <= 0 || normal <= 0) return;
  int rows = first + normal;
  line_store = (LineSlot*)alloc_or_die(sizeof(LineSlot) * (size_t)rows * LINE_SLOTS);
  // Zeroing must come before line_store_clear, which frees each slot's samples pointer; it also
  // gives last_picked its starting value, which emptying leaves alone.
  memset(line_store, 0, sizeof(LineSlot) * (size_t)rows * LINE_SLOTS);
  line_store_first = first;
  line_store_normal = normal;
  line_store_rows = rows;
  line_store_clear();
  // One block of rows per cost type, so the entry for a type and row sits at type * rows + row.
  line_plan = (int*)alloc_or_die(sizeof(int) * LINE_PLAN_CHOICES * (size_t)rows);
  memset(line_plan, 0, sizeof(int) * LINE_PLAN_CHOICES * (size_t)rows);
}

void line_store_free() {
  if (line_store) {
    for (int k = 0; k < line_store_rows * LINE_SLOTS; k++) free(line_store[k].samples);
    free(line_store);
  }
  free(line_plan);
  line_plan = nullptr;
  line_store = nullptr;
  line_store_first = line_store_normal = line_store_rows = 0;
}

LineSlot* line_row(int r) {
  if (!line_store || r < 0 || r >= line_store_rows) return nullptr;
  return &line_store[r * LINE_SLOTS];
}

int line_fold(int s) {
  if (s < line_store_first || line_store_normal <= 0) return s;
  // With 3 first-lap and 4 normal rows, segment 9 gives 3 + 6 % 4 = row 5.
  return line_store_first + (s - line_store_first) % line_store_normal;
}

int line_row_next(int r) {
  if (r + 1 < line_store_first) return r + 1;
  if (line_store_normal <= 0) return r + 1;
  // With the same 3 and 4 rows, row 2 leads to row 3, and row 6 wraps back to row 3.
  return line_store_first + (r - line_store_first + 1) % line_store_normal;
}

void line_slot_empty(LineSlot* slot) {
  free(slot->samples);
  slot->samples = nullptr;
  slot->count = 0;
  slot->mid_ticks = slot->end_ticks = LINE_NO_TIME;
  slot->best_mid = slot->best_end = LINE_NO_TIME;
  slot->tests = slot->sum_mid = slot->sum_end = slot->fails = 0;
  slot->id = 0;
}

void line_store_clear() {
  for (int k = 0; k < line_store_rows * LINE_SLOTS; k++) line_slot_empty(&line_store[k]);
}

void line_store_last_picked(int tick) {
  for (int k = 0; k < line_store_rows * LINE_SLOTS; k++) line_store[k].last_picked = tick;
}

int64_t robot_line_score(const LineSlot* slot) {
  int64_t tests = slot->tests, fails = slot->fails;
  // Runs are tests plus fails. Four tests summing to 4000 ticks and one failure score 1000 + 640 /
  // 5 = 1128.
  if (tests > 0) return slot->sum_end / tests + (LINE_FAIL_PENALTY * fails) / (tests + fails);
  return (5 * (int64_t)slot->end_ticks) / 4 + (fails > 0 ? LINE_FAIL_PENALTY : 0);
}

int robot_line_evict_choice(const LineSlot* row) {
  int64_t score[LINE_SLOTS];
  int succeeding = 0;
  for (int i = 0; i < LINE_SLOTS; i++) {
    score[i] = robot_line_score(&row[i]);
    // Untested and empty slots have 0 of both and do not count as succeeding.
    succeeding += row[i].fails < row[i].tests;
  }
  // A line that starts where no other does is the only way into its part of
  // the track: it is kept a little longer.
  for (int i = 0; i < LINE_SLOTS; i++) {
    if (!line_slot_held(row[i])) continue;
    bool isolated = true;
    for (int j = 0; j < LINE_SLOTS && isolated; j++)
      if (j != i && line_slot_held(row[j]) && line_samples_distance2(row[i].samples[0], row[j].samples[0]) < 4)
        isolated = false;
    // A score of 1200 becomes 900, so an isolated line goes only when no other candidate scores
    // above that.
    if (isolated) score[i] = (3 * score[i]) / 4;
  }
  int choice = -1;
  for (int i = 0; i < LINE_SLOTS; i++) {
    if (!line_slot_held(row[i])) continue;
    // The result is -1 when this spares every held line.
    if (succeeding < 23 && row[i].fails < row[i].tests) continue;
    if (choice < 0 || score[i] > score[choice]) choice = i;
  }
  return choice;
}

int points_straddle_xz(const LineSample* a1, const LineSample* a2, const LineSample* b1, const LineSample* b2) {
  // (nx, nz) is perpendicular to a1-a2, so the sign of the dot product tells the side. A point
  // exactly on the line counts with the non-negative side.
  float nx = a1->z - a2->z, nz = a2->x - a1->x;
  bool side2 = (b2->x - a2->x) * nx + (b2->z - a2->z) * nz >= 0;
  bool side1 = (b1->x - a1->x) * nx + (b1->z - a1->z) * nz >= 0;
  return side2 != side1;
}

void robot_lines_prune() {
  for (int r = 0; r < line_store_first; r++) {
    LineSlot* row = line_row(r);
    int held = 0;
    for (int i = 0; i < LINE_SLOTS; i++) held += line_slot_held(row[i]);
    // held drops by two a pass even if fewer slots were emptied, so the loop always ends.
    for (; held > LINE_ROW_PRUNE_ABOVE; held -= 2) {
      int crossing = crossing_choice(row);
      if (crossing >= 0) line_slot_empty(&row[crossing]);
      // Chosen after the crossing line is gone, so the same slot is not picked twice and isolation
      // is judged on the lines that remain.
      int victim = robot_line_evict_choice(row);
      if (victim >= 0) line_slot_empty(&row[victim]);
    }
  }
}
