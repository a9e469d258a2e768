// The player: the header, reading ahead into the histories, and seeking.
// Demo files are shared between players, so every number read is checked
// before it is used: counts against the tables, ticks against the clock's
// range, lengths against what the file still holds.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app_state.h"
#include "core/run_options.h"
#include "files/stream.h"
#include "files/util.h"
#include "net/client.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "race/classify.h"
#include "race/demo.h"
#include "race/history.h"
#include "race/race_step.h"
#include "race/track.h"
#include "sound/engine_synth.h"

namespace {

constexpr int BLOCK_HEAD = 9;
constexpr int BLOCKS_PER_CALL = 128;
constexpr int READ_AHEAD_BLOCKS = 64;
constexpr int READ_AHEAD_RECORDS = 8;
constexpr int TEXT_SHOWN = 1023;
constexpr int ENTRY_BATCH = 256;
constexpr int DEFAULT_DROP_TICK = 1792;  // 14 s

uint32_t get32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// One header line, counted byte by byte: 1 when it ends in a line feed
// within 1023 characters (the feed is dropped from the text).
int header_line(Stream* stream, char* line, int64_t* count) {
  int n = 0;
  for (;;) {
    int c = stream_getc(stream);
    if (c < 0) return 0;
    (*count)++;
    if (c == '\n') break;
    if (n >= DEMO_LINE_SIZE - 1) return 0;
    line[n++] = (char)c;
  }
  line[n] = 0;
  return 1;
}

// A decimal number as the formatted reader takes it (white space, a sign,
// digits): 1 with the number, 0 when there is none, -1 when it does not fit
// an int.
int number_read(const char** text, long long* out) {
  const char* p = *text;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\v' || *p == '\f') p++;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  if (*p < '0' || *p > '9') return 0;
  long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    if (v > 2147483648LL) return -1;
  }
  v = negative ? -v : v;
  if (v > 2147483647LL) return -1;
  *out = v;
  *text = p;
  return 1;
}

bool in_range(long long v, long long lo, long long hi) { return v >= lo && v <= hi; }

const char* text_or_null(const char* text) { return text && text[0] ? string_intern(text) : nullptr; }

// The looks line: up to five fields split at '|'; an empty one is missing.
void looks_split(DemoRider* rider, char* line) {
  const char** fields[5] = {&rider->bike, &rider->body_texture, &rider->bike_texture, &rider->wheels_texture,
                            &rider->head_texture};
  char* p = line;
  for (int i = 0; i < 5 && p; i++) {
    char* bar = strchr(p, '|');
    if (bar) *bar = 0;
    *fields[i] = text_or_null(p);
    p = bar ? bar + 1 : nullptr;
  }
}

void rider_table_clear() {
  for (DemoRider& r : demo.riders) {
    r = DemoRider{};
    r.slot = -1;
  }
  demo.rider_count = 0;
  demo.track_name = nullptr;
}

// Reads the header into the demo record; the race fields are only changed
// by the caller once all of it has been read.
bool header_read(Stream* stream, long long numbers[5], int* given) {
  char line[DEMO_LINE_SIZE];
  int64_t count = 0;
  if (!header_line(stream, line, &count) || line[0] != 'V' || line[1] != 'L') return false;
  const char* p = line + 2;
  *given = 0;
  int got;
  while (*given < 5 && (got = number_read(&p, &numbers[*given])) > 0) ++*given;
  if (got < 0) return false;
  if (*given < 3) return false;
  int version = (int)numbers[0];
  if (!in_range(version, 4, 6) || !in_range(numbers[1], 0, DEMO_RIDERS_MAX) || !in_range(numbers[2], 0, DEMO_TICK_MAX))
    return false;
  if (*given >= 4 && !in_range(numbers[3], 0, 1000000)) return false;
  if (*given >= 5 && !in_range(numbers[4], 0, DEMO_TICK_MAX)) return false;

  // The race loads this track: only a folder of the track list may open.
  if (!header_line(stream, line, &count) || track_list_find(line) < 0) return false;
  demo.track_name = string_intern(line);

  int riders = (int)numbers[1];
  for (int k = 0; k < riders; k++) {
    DemoRider& r = demo.riders[k];
    if (!header_line(stream, line, &count)) return false;
    looks_split(&r, line);
    if (!header_line(stream, line, &count)) return false;
    for (int i = 0; i < 3 && line[i]; i++) r.number[i] = line[i];
    if (version != 6) continue;
    if (!header_line(stream, line, &count)) return false;
    r.name = text_or_null(line);
    do {
      if (!header_line(stream, line, &count)) return false;
    } while (line[0]);
  }
  demo.version = version;
  demo.rider_count = riders;
  demo.header_length = count;
  return true;
}

// Skips up to count bytes in pieces; 0 once a read falls short.
int bytes_skip(Stream* stream, uint64_t count, int piece) {
  uint8_t buffer[1024];
  while (count > 0) {
    int n = count < (uint64_t)piece ? (int)count : piece;
    if (stream_read(stream, buffer, n) < n) return 0;
    count -= (uint64_t)n;
  }
  return 1;
}

// A chat line as one console line: control bytes other than the colour
// escape become spaces, so nothing can split or cut it.
void text_block_show(Stream* stream, uint32_t length) {
  char text[TEXT_SHOWN + 1];
  int n = length < (uint32_t)TEXT_SHOWN ? (int)length : TEXT_SHOWN;
  int got = stream_read(stream, text, n);
  if (got < 0) got = 0;
  for (int i = 0; i < got; i++) {
    unsigned char c = (unsigned char)text[i];
    if (c < 32 && c != 27) text[i] = ' ';
  }
  text[got] = 0;
  console_print(text);
  if (got == n) bytes_skip(stream, length - (uint32_t)n, 1024);
}

void state_block_read(Stream* stream, uint32_t length, int64_t tick) {
  if (demo.first_tick < 0) {
    demo.first_tick = tick;
    if (race_state.time_trial)
      demo.tick_offset = (int64_t)race_state.tick - tick;
    else
      race_state.tick = (int)tick;
  }
  // The entries come in batches: one read per batch, not per entry.
  static uint8_t batch[ENTRY_BATCH * DEMO_ENTRY_SIZE];
  uint32_t left = length / DEMO_ENTRY_SIZE;
  while (left > 0) {
    int want = left < (uint32_t)ENTRY_BATCH ? (int)left : ENTRY_BATCH;
    int got = stream_read(stream, batch, want * DEMO_ENTRY_SIZE);
    int entries = got > 0 ? got / DEMO_ENTRY_SIZE : 0;
    for (int e = 0; e < entries; e++) {
      const uint8_t* entry = batch + e * DEMO_ENTRY_SIZE;
      int ordinal = entry[0];
      int64_t t = (int64_t)get32(entry + 1) + demo.tick_offset;
      if (ordinal >= demo.rider_count || t < 0 || t > DEMO_TICK_MAX) continue;
      add_state_to_history(demo.riders[ordinal].slot, entry + 5, (int)t);
    }
    if (entries < want) return;  // a short read ends the entries
    left -= (uint32_t)want;
  }
}

void blocks_read() {
  Stream* stream = demo.read;
  for (int blocks = 0; blocks < BLOCKS_PER_CALL && demo.next_tick - READ_AHEAD_BLOCKS <= race_state.tick; blocks++) {
    uint8_t head[BLOCK_HEAD];
    if (stream_read(stream, head, BLOCK_HEAD) < BLOCK_HEAD) return;
    uint32_t length = get32(head) ^ demo.read_length;
    int64_t tick = get32(head + 4);
    int type = head[8];
    // A tick beyond the clock's range ends the reading as the file's end does.
    if (tick > DEMO_TICK_MAX) {
      demo.ended = 1;
      return;
    }
    if (type == 1 && length % DEMO_ENTRY_SIZE == 0)
      state_block_read(stream, length, tick);
    else if (type == 2)
      text_block_show(stream, length);
    else
      bytes_skip(stream, length, 32);
    demo.read_length = length;
    demo.position += (int64_t)length + BLOCK_HEAD;
    if (demo.first_tick >= 0) demo.next_tick = tick + demo.tick_offset;
  }
}

// Formats 4 and 5: the j-th replayed slot plays the j-th record of a tick;
// its engine falls silent while its records are missing.
void records_read() {
  Stream* stream = demo.read;
  int size = demo_rider_record_size(demo.version);
  if (!demo.started) {
    demo.next_tick = race_state.tick;
    demo.started = 1;
  }
  while (demo.next_tick - READ_AHEAD_RECORDS <= race_state.tick) {
    int j = 0;
    for (int s = 0; s < RACE_SLOTS && j < demo.rider_count; s++) {
      if (!race_state.riders[s] || race_state.kinds[s] != RIDER_REPLAYED) continue;
      uint8_t frame[STATE_FRAME_SIZE] = {};
      if (stream_read(stream, frame, size) == size) {
        add_state_to_history(s, frame, (int)demo.next_tick);
        engine_synths[s].gain = 1;
      } else {
        engine_synths[s].gain = 0;
      }
      j++;
    }
    uint8_t spare[STATE_FRAME_SIZE];
    for (; j < demo.rider_count; j++) stream_read(stream, spare, size);
    demo.next_tick++;
  }
}

bool only_replayed_riders() {
  for (int s = 0; s < RACE_SLOTS; s++)
    if (race_state.riders[s] && race_state.kinds[s] != RIDER_REPLAYED) return false;
  return true;
}

// Walks format-6 blocks back through the length chain until a block at or
// before the floor tick, or the first block. Every step moves strictly
// backward and stays after the header; a failed step leaves the reader at
// the last block reached.
void blocks_walk_back(int64_t floor) {
  Stream* stream = demo.read;
  bool moved = false;
  while (demo.position > demo.header_length) {
    int64_t start = demo.position - (int64_t)demo.read_length - BLOCK_HEAD;
    if (start < demo.header_length) break;
    if (!stream_seek(stream, start)) break;
    moved = true;
    uint8_t head[8];
    if (stream_read(stream, head, 8) < 8) break;
    demo.position = start;
    demo.read_length ^= get32(head);
    if ((int64_t)get32(head + 4) <= floor) break;
  }
  if (stream_seek(stream, demo.position))
    demo.ended = 0;
  else if (moved)
    demo.ended = 1;
}

}  // namespace

void (*demo_race_step)() = race_step;

int demo_read_open() {
  rider_table_clear();
  demo_read_close();
  char* owned = nullptr;
  const char* path = app_state.demo_path;
  if (!path && race_state.time_trial && track.folder_name) path = owned = track_file_name("fastlap.vldemo");
  if (!path) path = "@demos/default.vldemo";
  Stream* stream = stream_open(path, "rb");
  free(owned);
  if (!stream) return 0;
  long long numbers[5];
  int given = 0;
  if (!header_read(stream, numbers, &given)) {
    rider_table_clear();
    stream_close(stream);
    return 0;
  }
  demo.read = stream;
  demo.position = demo.header_length;
  demo.read_length = 0;
  demo.next_tick = 1;
  demo.first_tick = -1;
  demo.tick_offset = 0;
  demo.started = 0;
  demo.ended = 0;
  race_state.duration_ticks = (int)numbers[2];
  if (given >= 4) race_state.laps = (int)numbers[3];
  race_state.drop_tick = given >= 5 ? (int)numbers[4] : DEFAULT_DROP_TICK;
  return 1;
}

void demo_play_refused() {
  const char* name = app_state.demo_path ? app_state.demo_path : "@demos/default.vldemo";
  console_printf("Can't play demo %.900s", name[0] == '@' ? name + 1 : name);
}

void demo_read_close() {
  if (demo.read) stream_close(demo.read);
  demo.read = nullptr;
}

void demo_riders_clear() { demo.rider_count = 0; }

void demo_read_blocks() {
  if (!demo.read || demo.ended) return;
  if (demo.version == 6)
    blocks_read();
  else
    records_read();
}

void demo_seek(double seconds) {
  if (!demo.read || demo.write || !only_replayed_riders()) return;
  double moved = race_state.tick + seconds * 128;
  if ((demo.version == 6 || run_options.accurate_skip) && seconds > 0) {
    long long target = (long long)moved;
    int roost = physics_world.roost_frequency;
    physics_world.roost_frequency = 0;
    while (race_state.tick < target) {
      int before = race_state.tick;
      demo_race_step();
      if (race_state.tick <= before) break;
    }
    physics_world.roost_frequency = roost;
    return;
  }
  long long target = (long long)(moved - 1);
  if (target < 0) target = 0;
  if (target > DEMO_TICK_MAX) target = DEMO_TICK_MAX;
  if (demo.version == 6) {
    blocks_walk_back(target - READ_AHEAD_BLOCKS > 0 ? target - READ_AHEAD_BLOCKS : 0);
  } else {
    int64_t size = demo_rider_record_size(demo.version);
    if (!stream_seek(demo.read, demo.header_length + target * demo.rider_count * size)) return;
  }
  demo.next_tick = target;
  if (race_state.tick > target) {
    for (int s = 0; s < RACE_SLOTS; s++) {
      Rider* rider = race_state.riders[s];
      if (!rider) continue;
      while (rider->gates_passed >= 1) {
        int t = rider_gate_time(rider, rider->gates_passed - 1);
        if (t >= 0 && t <= target) break;
        rider_truncate_gates(rider, rider->gates_passed - 1);
        race_state.results_final = 0;
      }
    }
    race_classify();
  }
  race_state.tick = (int)target;
  history_clear_all();
  demo_read_blocks();
  demo_race_step();
}
