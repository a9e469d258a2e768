/*
 * Ranks the riders on each call of race_classify and, once none is still racing, turns the running
 * order into the final one. class_table is rebuilt first, because the lap target and the expected
 * times of cut spans are worked out from it. The penalties go into final_table alone, so
 * class_table and the riders' own gate times stay as they were ridden. A gate time of -1 marks a
 * missed gate throughout. results_final closes the process: after it is set, race_classify changes
 * nothing.
 */
#include "race/classify.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/race_state.h"
#include "files/paths.h"
#include "files/stream.h"
#include "files/util.h"
#include "net/client.h"
#include "physics/rider.h"
#include "race/history.h"
#include "race/series.h"
#include "race/track.h"

int final_best_lap[RACE_SLOTS];

namespace {

// halfway_lap must hold this value for race_classify to fix it; any other value counts as already
// fixed.
constexpr int NOT_FIXED = 1000000;
constexpr int DONE_SILENCE_TICKS = 1280;  // a replayed rider's states ended 10 s ago
constexpr int GRACE_TICKS = 128;

int first_count() { return track.timing_gate_count > 0 ? track.lap_layout.first_count : 0; }
int normal_count() { return track.timing_gate_count > 0 ? track.lap_layout.normal_count : 0; }
bool timed_track() { return first_count() > 0 && normal_count() > 0; }

bool online() { return net_client.online != 0; }
bool client_rides() { return net_client.start_position != NET_NO_START_POSITION; }

ClassEntry entry_of(int slot) {
  const Rider* rider = race_state.riders[slot];
  int g = rider->gates_passed;
  return ClassEntry{slot, g, g > 0 ? rider_gate_time(rider, g - 1) : 0};
}

int table_build(ClassEntry* table) {
  int n = 0;
  for (int s = 0; s < RACE_SLOTS; s++)
    if (race_state.riders[s]) table[n++] = entry_of(s);
  heap_sort(table, n, sizeof(ClassEntry), compare_classification);
  return n;
}

// The gate that ends lap j (1 for the first lap).
long long lap_end_gate(long long j) { return first_count() + (j - 1) * normal_count() - 1; }

// Agrees with lap_end_gate: with 5 gates in the first lap and 4 in later ones, the gates 4, 8 and
// 12 end laps.
bool gate_ends_lap(int r) {
  int n = first_count(), m = normal_count();
  if (n <= 0 || m <= 0) return false;
  return r == n - 1 || (r >= n && (r - (n - 1)) % m == 0);
}

// Walks lap by lap from just behind the leader, taking for each the earliest tick at which anyone
// ended it. A lap ended before time ran out can only raise the target, the first one ended at or
// after it can only lower it. With 2 extra laps, lap 5 ended in time and lap 6 late, lap 5 asks
// for at least 5 + 2 + 1 = 8 and lap 6 for at most 6 + 2 = 8.
void laps_to_complete_fix() {
  long long end = (long long)race_state.drop_tick + race_state.duration_ticks;
  if (race_state.duration_ticks == 0 || race_state.tick < end || !timed_track()) return;
  int leader_laps = race_state.class_count > 0 ? laps_of_gates(race_state.class_table[0].gates_passed) : 0;
  long long o = leader_laps - 1;
  if (o < 1) o = 1;
  if (o > race_state.laps_to_complete) o = race_state.laps_to_complete;
  for (;;) {
    long long gate = lap_end_gate(o);
    if (gate > INT_MAX) return;
    long long t = 0;
    for (int i = 0; i < race_state.class_count; i++) {
      int tick = rider_gate_time(race_state.riders[race_state.class_table[i].slot], (int)gate);
      if (tick != -1 && (t == 0 || tick < t)) t = tick;
    }
    // Nobody has ended this lap yet, so a later call has to settle the target.
    if (t == 0) return;
    if (t < end) {
      long long wanted = o + race_state.laps + 1;
      if (wanted > race_state.laps_to_complete) race_state.laps_to_complete = (int)(wanted < INT_MAX ? wanted : INT_MAX);
      o++;
    } else {
      long long wanted = o + race_state.laps;
      if (wanted < race_state.laps_to_complete) race_state.laps_to_complete = (int)wanted;
      return;
    }
  }
}

// Tells whether the race need not wait for this rider any longer. Off-line, an unfinished local
// rider or robot holds the end back for as long as it takes. On-line, another client's rider
// counts as done after 128 ticks without news, and so does the local rider of a client that only
// watches.
bool rider_done(int slot) {
  Rider* rider = race_state.riders[slot];
  if (rider_finished(rider)) return true;
  int kind = race_state.kinds[slot];
  if (!online()) return kind == RIDER_REPLAYED && (long long)race_state.tick - history_newest_tick(slot) > DONE_SILENCE_TICKS;
  if (slot != net_client.slot &&
      (long long)race_state.tick - net_client.riders[slot].newest_tick >= 128)
    return true;
  return kind == RIDER_LOCAL && !client_rides();
}

// Ticks the rider lost by cutting: every run of skipped gates costs what
// the field needed on average for the span, plus a second of grace, less
// the time the rider took for it.
long long cut_penalty(const Rider* rider) {
  long long penalty = 0, prev = 0;
  int missing = 0;
  for (int r = 0; r < rider->gates_passed; r++) {
    int t = rider_gate_time(rider, r);
    if (t == -1) {
      missing++;
      continue;
    }
    if (missing >= 1) {
      // The span runs from the last gate crossed before the gap to this one. With gate 3 at tick
      // 1000, gates 4 and 5 missed and gate 6 at 1300, a field average of 500 gives 628 - 300 =
      // 328 ticks. Gates missed at the very start give a start gate of -1, which
      // expected_span_ticks measures from tick 0, just as prev does.
      long long expected = (long long)expected_span_ticks(r - missing - 1, r) + GRACE_TICKS;
      if (expected > t - prev) penalty += expected - (t - prev);
    }
    missing = 0;
    prev = t;
  }
  return penalty;
}

int best_lap_of(Rider* rider) { return rider_best_lap(rider, laps_of_gates(rider->gates_passed)); }

void final_order_make() {
  ClassEntry* table = race_state.final_table;
  int count = table_build(table);
  int n = first_count(), m = normal_count();
  for (int i = 0; i < count; i++) {
    ClassEntry& e = table[i];
    Rider* rider = race_state.riders[e.slot];
    long long penalty = cut_penalty(rider);
    int best = best_lap_of(rider);
    final_best_lap[e.slot] = best;
    if (best > 0) {
      long long length = (long long)rider_gate_time(rider, (int)lap_end_gate(best)) -
                         rider_gate_time(rider, (int)lap_end_gate(best - 1));
      // A lap of no length (gate ticks from outside) converts nothing.
      if (length > 0 && penalty > length && e.gates_passed > n)
        while (penalty > length && e.gates_passed > n) {
          penalty -= length;
          e.gates_passed -= m;
        }
    }
    long long tick = (long long)e.last_gate_tick + penalty;
    e.last_gate_tick = (int)(tick > INT_MAX ? INT_MAX : tick);
  }
  // The penalties can change places, so the table is sorted again.
  heap_sort(table, count, sizeof(ClassEntry), compare_classification);
}

// A gate's seconds since the drop, ticks / 128, exactly as "%8.3f" prints
// them (the nearest thousandth, a tie to the even one), without the cost of
// the float formatter for every gate of every rider.
int gate_seconds_format(char* out, long long ticks) {
  bool negative = ticks < 0;
  // A tick is 1000 / 128 = 125 / 16 thousandths, so the remainder below is exact. 8 ticks give
  // 1000 / 16 = 62 and a tie of 8, which stays at the even 0.062; 24 ticks give 187 and a tie,
  // which goes up to 0.188.
  unsigned long long n = (unsigned long long)(negative ? -ticks : ticks) * 125;  // thousandths times 16
  unsigned long long q = n / 16, r = n % 16;
  if (r > 8 || (r == 8 && (q & 1))) q++;
  char digits[32];
  int len = 0;
  for (int k = 0; k < 3; k++, q /= 10) digits[len++] = (char)('0' + q % 10);
  digits[len++] = '.';
  do {
    digits[len++] = (char)('0' + q % 10);
    q /= 10;
  } while (q > 0);
  if (negative) digits[len++] = '-';
  int pad = len < 8 ? 8 - len : 0;
  for (int k = 0; k < pad; k++) out[k] = ' ';
  // The digits were made from the last to the first, so they are turned round here. No terminator
  // is written; the caller goes by the returned length.
  for (int k = 0; k < len; k++) out[pad + k] = digits[len - 1 - k];
  return pad + len;
}

void time_put(Stream* stream, double seconds) {
  // Cuts to whole milliseconds and does not round: 83.4567 seconds become 1:23.456.
  long long ms = (long long)(seconds * 1000);
  stream_printf(stream, "%3d:%02d.%03d", (int)(ms / 60000), (int)(ms / 1000 % 60), (int)(ms % 1000));
}

bool results_put(Stream* stream) {
  stream_printf(stream, "Time=%.2f|Laps=%d|Track=%s|Date=%ld\r\n", race_state.duration_ticks / 128.0, race_state.laps,
                track.folder_name ? track.folder_name : "", (long)time(nullptr));
  stream_printf(stream, "%4s | %12s | %4s | %10s | %4s | %10s\r\n", "No.", "Bike", "Laps", "Total Time", "BLap",
                "Best Time");
  // Laps and total time come from final_table and so include the penalties, while the gate lists
  // further down show the ticks as ridden. Both passes keep the same order and leave out
  // unfinished riders.
  for (int i = 0; i < race_state.class_count; i++) {
    const ClassEntry& e = race_state.final_table[i];
    Rider* rider = race_state.riders[e.slot];
    if (!rider_finished(rider)) continue;
    stream_printf(stream, "%4s | %12s | %4d | ", rider_number(rider), rider_bike_name(rider),
                  laps_of_gates(e.gates_passed));
    time_put(stream, ((double)e.last_gate_tick - race_state.drop_tick) / 128);
    int best = final_best_lap[e.slot];
    stream_printf(stream, " | %4d | ", best);
    time_put(stream, best > 0 ? rider_lap_time(rider, best) : 0.0);
    stream_puts(stream, "\r\n");
  }
  // Each rider's gates go out in one write.
  char* out = nullptr;
  size_t room = 0;
  for (int i = 0; i < race_state.class_count; i++) {
    Rider* rider = race_state.riders[race_state.final_table[i].slot];
    if (!rider_finished(rider)) continue;
    stream_printf(stream, "\r\n%d\r\n", rider->gates_passed);
    // 24 bytes hold one gate's number and its separator or line end. The buffer is kept from rider
    // to rider and replaced only when too small.
    size_t need = (size_t)rider->gates_passed * 24 + 1;
    if (room < need) {
      free(out);
      out = (char*)alloc_or_die(need);
      room = need;
    }
    int n = 0;
    for (int r = 0; r < rider->gates_passed; r++) {
      int t = rider_gate_time(rider, r);
      n += t == -1 ? snprintf(out + n, 16, "%8d", -1) : gate_seconds_format(out + n, (long long)t - race_state.drop_tick);
      if (gate_ends_lap(r) || r == rider->gates_passed - 1) {
        out[n++] = '\r';
        out[n++] = '\n';
      } else {
        out[n++] = ' ';
      }
    }
    stream_write(stream, out, n);
  }
  free(out);
  return stream_flush(stream) == 0;
}

}  // namespace

int rider_best_lap(const Rider* rider, int laps) {
  if (laps <= 1) return 0;
  int best = 2;
  for (int k = 3; k <= laps; k++) {
    float b = rider_lap_time(rider, best), t = rider_lap_time(rider, k);
    // A best lap without a time gives way to the next lap, whatever that one holds, so if all
    // times are 0 the last lap is returned.
    if (b == 0 || (t != 0 && t < b)) best = k;
  }
  return best;
}

int laps_of_gates(int gates) {
  // With 5 and 4 gates, 8 gates passed are still one lap and 9 are two.
  int n = first_count(), m = normal_count();
  if (n <= 0 || m <= 0 || gates < n) return 0;
  return (gates - n) / m + 1;
}

int compare_classification(const void* a, const void* b) {
  const ClassEntry* x = (const ClassEntry*)a;
  const ClassEntry* y = (const ClassEntry*)b;
  if (x->gates_passed != y->gates_passed) return x->gates_passed > y->gates_passed ? -1 : 1;
  if (x->last_gate_tick != y->last_gate_tick) return x->last_gate_tick < y->last_gate_tick ? -1 : 1;
  // The slot settles full ties, which keeps the order the same from call to call although a heap
  // sort is not stable.
  return x->slot < y->slot ? -1 : x->slot > y->slot ? 1 : 0;
}

int expected_span_ticks(int start, int end) {
  int n = first_count(), m = normal_count();
  long long sum = 0;
  int contributors = 0;
  for (int i = 0; i < race_state.class_count; i++) {
    int slot = race_state.class_table[i].slot;
    // A client that only watches has a local rider who is not racing, and its times must not enter
    // the mean.
    if (online() && !client_rides() && race_state.kinds[slot] == RIDER_LOCAL) continue;
    const Rider* rider = race_state.riders[slot];
    const int* times = (const int*)rider->gate_times.items;
    long long count = rider->gate_times.count;
    // One span fully recorded and not negative, or -1.
    auto span = [&](long long s, long long e) -> long long {
      if (e >= count) return -1;
      for (long long r = s < 0 ? 0 : s; r <= e; r++)
        if (times[r] == -1) return -1;
      long long d = (long long)times[e] - (s < 0 ? 0 : times[s]);
      return d < 0 ? -1 : d;
    };
    if (start < n || m <= 0) {
      long long d = span(start, end);
      if (d >= 0) {
        sum += d;
        contributors++;
      }
      continue;
    }
    // Moves the span back to the first lap of normal length, from where the loop steps on by whole
    // laps. With 5 and 4 gates, the span 14 to 16 becomes 6 to 8, then 10 to 12 and so on. Each
    // rider adds the mean of its own laps, so one with many laps weighs no more than another.
    long long s0 = n + (start - n) % m, e0 = s0 + end - start;
    long long own = 0;
    int spans = 0;
    for (long long j = 0; e0 + j * m < rider->gates_passed; j++) {
      long long d = span(s0 + j * m, e0 + j * m);
      if (d >= 0) {
        own += d;
        spans++;
      }
    }
    if (spans > 0) {
      sum += own / spans;
      contributors++;
    }
  }
  return contributors > 0 ? (int)(sum / contributors) : 60 * 128;
}

int results_write() {
  const char* temporary = "@results.txt.part";
  Stream* stream = stream_open(temporary, "wb");
  if (!stream) return 0;
  bool ok = results_put(stream);
  stream_close(stream);
  // The old results are replaced only after a complete write; a failure of either step leads to
  // the removal of the temporary file.
  if (ok && file_replace(temporary, "@results.txt")) return 1;
  file_remove(temporary);
  return 0;
}

long long race_cut_penalty(const Rider* rider) { return cut_penalty(rider); }

void race_classify() {
  if (race_state.results_final) return;
  race_state.class_count = table_build(race_state.class_table);
  int leader_laps = race_state.class_count > 0 ? laps_of_gates(race_state.class_table[0].gates_passed) : 0;
  if (race_state.duration_ticks != 0 && race_state.halfway_lap == NOT_FIXED &&
      race_state.tick >= (long long)race_state.drop_tick + race_state.duration_ticks / 2)
    race_state.halfway_lap = leader_laps + 1;
  laps_to_complete_fix();
  // One rider still racing puts off the end until a later call. With no riders at all the loop
  // falls through, and the race becomes final without a results file.
  for (int i = 0; i < race_state.class_count; i++)
    if (!rider_done(race_state.class_table[i].slot)) return;
  final_order_make();
  // If even the winner did not finish, there is nothing to list. The outcome of the write is not
  // looked at, so a full disk does not keep the race open.
  if (race_state.class_count > 0 && rider_finished(race_state.riders[race_state.final_table[0].slot]))
    results_write();
  race_state.results_final = 1;
  series_record_result();
}
