// The recorder: header, blocks of new history entries, text blocks, backup
// rotation and the save name.
#include "race/demo.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/paths.h"
#include "files/stream.h"
#include "files/util.h"
#include "net/client.h"
#include "physics/rider.h"
#include "platform/log.h"
#include "race/history.h"
#include "race/track.h"

Demo demo;
int demo_backups = 0;

namespace {

struct RiderSlots {
  RiderSlots() {
    for (DemoRider& r : demo.riders) r.slot = -1;
  }
} rider_slots;

constexpr const char* DEFAULT_DEMO = "@demos/default.vldemo";
constexpr int BLOCK_HEAD = 9;

// The largest block: every slot with a full history.
uint8_t block_buffer[BLOCK_HEAD + (int)RACE_SLOTS * (int)HISTORY_SIZE * (int)DEMO_ENTRY_SIZE];

void put32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}

// A file name from a format; running out of memory ends the game.
char* name_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* name_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  char* out = (char*)alloc_or_die((size_t)(n < 0 ? 0 : n) + 1);
  va_start(args, format);
  vsnprintf(out, (size_t)(n < 0 ? 0 : n) + 1, format, args);
  va_end(args);
  return out;
}

bool online() { return net_client.online != 0; }

// The riders a recording carries, in slot order: off-line the local rider
// and the robots; on-line everyone when the client rides, else what it
// watches (replayed riders and robots).
int recorded_riders_choose(int* slots) {
  int n = 0;
  for (int s = 0; s < RACE_SLOTS; s++) {
    if (!race_state.riders[s]) continue;
    int kind = race_state.kinds[s];
    bool take;
    if (!online())
      take = kind == RIDER_LOCAL || kind == RIDER_ROBOT;
    else if (net_client.start_position != NET_NO_START_POSITION)
      take = true;
    else
      take = kind == RIDER_REPLAYED || kind == RIDER_ROBOT;
    if (take) slots[n++] = s;
  }
  return n;
}

// A header text as one line: a line feed would end it early, and a bar
// would split a look field.
bool text_put(Stream* stream, const char* text, bool look) {
  if (!text) return true;
  for (const char* p = text; *p; p++) {
    int c = (unsigned char)*p;
    if (c == '\n' || (look && c == '|')) c = ' ';
    if (stream_putc(stream, c) != 1) return false;
  }
  return true;
}

bool rider_header_put(Stream* stream, int slot) {
  const Rider* rider = race_state.riders[slot];
  const NetRiderInfo& info = net_client.riders[slot];
  const char* looks[4];  // in the file's order: body, bike, wheels, helmet
  if (online()) {
    looks[0] = info.looks[0];
    looks[1] = info.looks[2];
    looks[2] = info.looks[3];
    looks[3] = info.looks[1];
  } else {
    looks[0] = rider_body_texture_name(rider);
    looks[1] = rider_bike_texture_name(rider);
    looks[2] = rider_wheels_texture_name(rider);
    looks[3] = rider_head_texture_name(rider);
  }
  bool ok = text_put(stream, rider_bike_name(rider), true);
  for (const char* look : looks) ok = ok && stream_putc(stream, '|') == 1 && text_put(stream, look, true);
  ok = ok && stream_putc(stream, '\n') == 1 && text_put(stream, rider_number(rider), false);
  ok = ok && stream_putc(stream, '\n') == 1 && text_put(stream, info.name, false);
  return ok && stream_puts(stream, "\n\n") >= 0;
}

bool header_put(Stream* stream) {
  bool ok = stream_printf(stream, "VL%02d %d %d %d %d\n", DEMO_VERSION, demo.record_count, race_state.duration_ticks,
                          race_state.laps, race_state.drop_tick) > 0;
  ok = ok && text_put(stream, track.folder_name, false) && stream_putc(stream, '\n') == 1;
  for (int k = 0; ok && k < demo.record_count; k++) ok = rider_header_put(stream, demo.record_slots[k]);
  return ok && stream_flush(stream) == 0;
}

// A recording the player asked for that cannot be made says so on the
// console; the time trial's own lap recording only logs it.
void recording_failed() {
  if (race_state.time_trial) zent_log("Demo recording stopped: the file could not be written\n");
  else console_printf("Can't record demo %s", DEFAULT_DEMO + 1);
}

// A write that fell short ends the recording: a block after a torn one
// would be read as garbage.
bool block_write(const uint8_t* bytes, int length) {
  if (stream_write(demo.write, bytes, length) == length && stream_flush(demo.write) == 0) return true;
  stream_close(demo.write);
  demo.write = nullptr;
  recording_failed();
  return false;
}

void backups_rotate() {
  int b = demo_backups < 0 ? 0 : demo_backups > 100 ? 100 : demo_backups;
  for (int i = b - 2; i >= 0; i--) {
    char* from = name_printf("@demos/default%02d.vldemo", i);
    char* to = name_printf("@demos/default%02d.vldemo", i + 1);
    file_replace(from, to);
    free(from);
    free(to);
  }
  if (b > 0) file_replace(DEFAULT_DEMO, "@demos/default00.vldemo");
}

}  // namespace

int demo_rider_record_size(int version) { return version == 4 ? 26 : version == 5 ? 39 : 0; }

int demo_play_version() { return demo.read ? demo.version : 5; }

void demo_write_open() {
  if (demo.write) {
    stream_close(demo.write);
    demo.write = nullptr;
  }
  char* name;
  if (race_state.time_trial) {
    if (!track.folder_name) return;
    name = track_file_name("lastlap.vldemo");
  } else {
    backups_rotate();
    name = name_printf("%s", DEFAULT_DEMO);
  }
  Stream* stream = stream_open(name, "wb");
  free(name);
  if (!stream) {
    if (!race_state.time_trial) recording_failed();
    return;
  }
  demo.record_count = recorded_riders_choose(demo.record_slots);
  if (!header_put(stream)) {
    stream_close(stream);
    recording_failed();
    return;
  }
  demo.write = stream;
  demo.written_length = 0;
}

void demo_write_block(int force) {
  if (!demo.write) return;
  int tick = race_state.tick;
  if (force || tick % 4 == 0) {
    for (int s = 0; s < RACE_SLOTS; s++) {
      Rider* rider = race_state.riders[s];
      if (!rider || (race_state.kinds[s] != RIDER_LOCAL && race_state.kinds[s] != RIDER_ROBOT)) continue;
      uint8_t frame[STATE_FRAME_SIZE];
      state_frame_pack(rider, frame);
      add_state_to_history(s, frame, tick);
    }
  }
  if (!force && tick % 16 != 0) return;
  int sum = 0;
  for (int k = 0; k < demo.record_count; k++)
    if (race_state.riders[demo.record_slots[k]]) sum += state_history[demo.record_slots[k]].unwritten;
  if (sum == 0) return;

  uint32_t length = (uint32_t)sum * DEMO_ENTRY_SIZE;
  put32(block_buffer, length ^ demo.written_length);
  put32(block_buffer + 4, (uint32_t)tick);
  block_buffer[8] = 1;
  uint8_t* out = block_buffer + BLOCK_HEAD;
  for (int k = 0; k < demo.record_count; k++) {
    int s = demo.record_slots[k];
    if (!race_state.riders[s]) continue;
    StateHistory& h = state_history[s];
    int i = (h.newest - h.unwritten + 1 + HISTORY_SIZE) % HISTORY_SIZE;
    for (int j = 0; j < h.unwritten; j++) {
      out[0] = (uint8_t)k;
      put32(out + 1, (uint32_t)h.ticks[i]);
      memcpy(out + 5, h.frames[i], STATE_FRAME_SIZE);
      out += DEMO_ENTRY_SIZE;
      i = (i + 1) % HISTORY_SIZE;
    }
    h.unwritten = 0;
  }
  if (block_write(block_buffer, (int)(out - block_buffer))) demo.written_length = length;
}

void demo_write_text(const char* text, int length, int tick) {
  if (!demo.write || !text || length < 0 || length > (int)sizeof block_buffer - BLOCK_HEAD) return;
  put32(block_buffer, (uint32_t)length ^ demo.written_length);
  put32(block_buffer + 4, (uint32_t)tick);
  block_buffer[8] = 2;
  memcpy(block_buffer + BLOCK_HEAD, text, (size_t)length);
  if (block_write(block_buffer, BLOCK_HEAD + length)) demo.written_length = (uint32_t)length;
}

int demo_save_name_valid(const char* name) { return file_name_plain(name); }

void demo_set_save_name(const char* name) {
  snprintf(demo.save_name, sizeof demo.save_name, "%s", name ? name : "");
}

void demo_write_close() {
  if (demo.write) {
    stream_close(demo.write);
    demo.write = nullptr;
  }
  if (!demo.save_name[0]) return;
  // The default name would be replaced by itself and lost.
  if (demo_save_name_valid(demo.save_name) && strcmp(demo.save_name, "default.vldemo") != 0) {
    char* to = name_printf("@demos/%s", demo.save_name);
    file_replace(DEFAULT_DEMO, to);
    free(to);
  }
  demo.save_name[0] = 0;
}
