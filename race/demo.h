// Demo files: the recorder, the player and seeking. A demo is a text header
// (format, race rules, track, the riders' bikes and looks) followed by the
// riders' state frames.
//
//   VL06 <riders> <duration ticks> <laps> <gate-drop tick>\n
//   <track folder>\n
//   per rider: <bike>|<body>|<bike skin>|<wheels>|<helmet>\n<number>\n<name>\n\n
//
// Format 6, the one written, then holds blocks: u32 payload length XORed
// with the previous block's (0 before the first), u32 tick, u8 type, the
// payload. Type 1 carries entries of 44 bytes (u8 rider ordinal, u32 tick,
// 39-byte state frame), type 2 a chat line; other types are skipped. The
// XOR chain lets playback walk backwards. Formats 4 and 5 (read only) hold
// one fixed record per rider per tick: the 26- or 39-byte frame.
//
// Recording packs the local rider and the robots into their histories every
// 4th tick and writes what is new every 16th; playback reads ahead of the
// race clock into the histories of the replayed riders. A time trial writes
// its lap to "lastlap.vldemo" while it plays the best one as its ghost.
// Every byte read may come from anyone: the reader checks every number.
#pragma once

#include <cstdint>

#include "core/race_state.h"

struct Stream;

enum { DEMO_RIDERS_MAX = 160, DEMO_LINE_SIZE = 1024, DEMO_ENTRY_SIZE = 44, DEMO_SAVE_NAME_SIZE = 1024 };

// The largest tick a demo may carry, and the version this game writes.
constexpr int64_t DEMO_TICK_MAX = (1 << 30) - 1;
enum { DEMO_VERSION = 6 };

struct DemoRider {
  const char* bike;  // interned; null when missing
  const char* body_texture;
  const char* bike_texture;
  const char* wheels_texture;
  const char* head_texture;
  char number[4];
  const char* name;
  int slot;  // the race slot that plays it, -1 until placed
};

struct Demo {
  // Recording.
  Stream* write;            // null when not recording
  uint32_t written_length;  // payload length of the last block written
  char save_name[DEMO_SAVE_NAME_SIZE];
  int record_slots[RACE_SLOTS];  // the recorded slots, by ordinal
  int record_count;
  // Playback.
  Stream* read;           // null when not playing
  int version;
  int rider_count;
  const char* track_name;  // interned
  DemoRider riders[DEMO_RIDERS_MAX];
  int64_t header_length;
  int64_t position;      // offset of the next block
  uint32_t read_length;  // payload length of the last block read
  int64_t next_tick;
  int64_t first_tick;   // -1 until the first state block is read
  int64_t tick_offset;  // time trial: the ghost's start against the race clock
  int started;          // formats 4 and 5: the first read has fixed the start
  int ended;            // the reading has stopped for good (until a seek)
};

extern Demo demo;

// Record size of the fixed-record formats: 26 (4), 39 (5), else 0.
int demo_rider_record_size(int version);
// The format of the demo being read, or 5 (network replay) when none is.
int demo_play_version();

// Rotating demo recordings kept ("@demos/default00.vldemo" on, at most
// 100); a setting ("demo_backups").
extern int demo_backups;

// Starts a recording: the time trial's "lastlap.vldemo", or after rotating
// the backups "@demos/default.vldemo". A file that cannot be made or
// written leaves recording off; for "@demos/default.vldemo" the console
// says "Can't record demo demos/default.vldemo".
void demo_write_open();
// Every tick after the clock advanced; force packs and writes at once.
void demo_write_block(int force);
// Ends the recording; a save name given meanwhile takes the file.
void demo_write_close();
// A chat line into the recording as a text block of the tick.
void demo_write_text(const char* text, int length, int tick);
// The name the next closed recording is saved under in "@demos/"; applied
// only when it is one plain file name.
void demo_set_save_name(const char* name);
// 1 when the name may take a recording: not empty, no '/', '\', ':' or
// control bytes, not starting with '.'.
int demo_save_name_valid(const char* name);

// Opens the demo to play (app_state.demo_path; without one the time trial's
// "fastlap.vldemo", else "@demos/default.vldemo") and reads its header. On
// success the race takes
// the demo's duration, laps and gate-drop tick; on failure it keeps its own
// and 0 is returned.
int demo_read_open();
// Tells the player that the demo chosen for playback (app_state.demo_path,
// else "@demos/default.vldemo") cannot be played: "Can't play demo <name>"
// on the console and in the log.
void demo_play_refused();
// Every tick after demo_write_block: reads ahead into the histories.
void demo_read_blocks();
// Stops the playback; the rider table stays for the next restart.
void demo_read_close();
// The demo rider count becomes 0 (the rider table itself is kept).
void demo_riders_clear();

// The race tick a seek runs: race_step (tests put a lighter one here).
extern void (*demo_race_step)();

// Moves playback by whole seconds (the rewind and skip keys give -1 and +1):
// forward by running the race, backward by walking the file back.
void demo_seek(double seconds);
