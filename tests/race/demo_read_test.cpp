// The demo player against files made by hand: the header's checks, every
// kind of block, the read-ahead of each format and the time-trial ghost's
// offset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/app_state.h"
#include "files/util.h"
#include "net/client.h"
#include "race/demo.h"
#include "race/history.h"
#include "race/race_fixture.h"
#include "sound/engine_synth.h"
#include "support/demo_files.h"
#include "support/testing.h"

namespace {

const char* TRACKS[] = {"quarnridge", "smalltrack"};

// Runs the demo reader on files the tests put together as strings. SetUp gives the race settings
// values unlike those in the headers, so a check can tell whether the header or the old setting is
// in force. Replayed riders must be added before open, which binds demo riders to slots.
struct DemoReadTest : DemoFileTest {
  void SetUp() override {
    DemoFileTest::SetUp();
    demo_file_use("test.vldemo", TRACKS, 2);
    race_state.duration_ticks = 111;
    race_state.laps = 5;
    race_state.drop_tick = 777;
    race_state.time_trial = 0;
  }
  // Opens the file; the replayed riders of the first slots play the demo's
  // riders in order, as the race restart binds them.
  int open(const std::string& bytes) {
    file_write_all(path, bytes);
    int opened = demo_read_open();
    // A refused file leaves rider_count at 0, so nothing is bound. Where the slot is empty or
    // holds a robot, the demo rider of the same index stays at -1.
    for (int s = 0; s < demo.rider_count; s++)
      if (race_state.riders[s] && race_state.kinds[s] == RIDER_REPLAYED) demo.riders[s].slot = s;
    return opened;
  }
  void replayed_riders(int count) {
    for (int s = 0; s < count; s++) harness->add_rider(s, "crf450(2013)", 100 + 10.0f * s, 100, 0, RIDER_REPLAYED);
  }
  static std::string last_console_line() {
    return console_ring.lines[(console_ring.next + CONSOLE_LINES - 1) % CONSOLE_LINES];
  }
};

TEST_F(DemoReadTest, AGoodHeaderSetsTheRaceAndTheRiderTable) {
  // The bike line is split at '|' into the bike and its body, bike, wheels and head textures; an
  // empty or absent field becomes nullptr. The number is cut to three characters, so 123456
  // becomes 123.
  DemoFileRider a{"kx125|@rider_body-red.png||@wheels-gold.png|", "123456", "Ann"};
  DemoFileRider b{"yz250(2012)", "7", "Bob"};
  std::string header = demo_header(6, {2, 38400, 3, 1700}, "quarnridge", {a, b});
  ASSERT_EQ(open(header), 1);
  EXPECT_EQ(demo.version, 6);
  EXPECT_EQ(demo.rider_count, 2);
  EXPECT_STREQ(demo.track_name, "quarnridge");
  EXPECT_EQ(demo.header_length, (int64_t)header.size());
  EXPECT_EQ(demo.position, demo.header_length);
  EXPECT_EQ(race_state.duration_ticks, 38400);
  EXPECT_EQ(race_state.laps, 3);
  EXPECT_EQ(race_state.drop_tick, 1700);
  const DemoRider& r = demo.riders[0];
  EXPECT_STREQ(r.bike, "kx125");
  EXPECT_STREQ(r.body_texture, "@rider_body-red.png");
  EXPECT_EQ(r.bike_texture, nullptr);
  EXPECT_STREQ(r.wheels_texture, "@wheels-gold.png");
  EXPECT_EQ(r.head_texture, nullptr);
  EXPECT_STREQ(r.number, "123");
  EXPECT_STREQ(r.name, "Ann");
  EXPECT_EQ(r.slot, -1);
  EXPECT_STREQ(demo.riders[1].bike, "yz250(2012)");
  EXPECT_EQ(demo.riders[1].body_texture, nullptr);
  EXPECT_STREQ(demo.riders[1].name, "Bob");
}

TEST_F(DemoReadTest, ShortHeadersFillInTheDropAndKeepTheLaps) {
  // The three numbers are riders, duration and laps; the missing drop becomes 1792, which is 14 *
  // 128. The version 5 header below lacks the laps too, so the race keeps its own 5. It has no
  // name lines either, and its length is 11 + 11 + 6 + 2 = 30 bytes.
  ASSERT_EQ(open("VL06 2 0 3\nquarnridge\nkx125\n1\na\n\nkx125\n2\nb\n\n"), 1);
  EXPECT_EQ(race_state.drop_tick, 1792);
  EXPECT_EQ(race_state.laps, 3);
  race_state.laps = 5;
  ASSERT_EQ(open("VL05 1 640\nquarnridge\nkx125\n1\n"), 1);
  EXPECT_EQ(race_state.duration_ticks, 640);
  EXPECT_EQ(race_state.laps, 5);
  EXPECT_EQ(race_state.drop_tick, 1792);
  EXPECT_EQ(demo.header_length, 30);
}

TEST_F(DemoReadTest, BadHeadersAreRefusedAndTheRaceKeepsItsRules) {
  std::string rider = "kx125\n1\nname\n\n";
  std::string long_line(1024, 'x');
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"version 3", "VL03 1 0 2 100\nquarnridge\n" + rider},
      {"version 7", "VL07 1 0 2 100\nquarnridge\n" + rider},
      {"161 riders", "VL06 161 0 2 100\nquarnridge\n" + rider},
      {"-1 riders", "VL06 -1 0 2 100\nquarnridge\n" + rider},
      {"two numbers", "VL06 1\nquarnridge\n" + rider},
      {"a duration beyond the clock", "VL06 1 1073741824 2 100\nquarnridge\n" + rider},
      {"a number beyond an int", "VL06 1 0 2 99999999999\nquarnridge\n" + rider},
      {"laps beyond a million", "VL06 1 0 1000001 100\nquarnridge\n" + rider},
      {"a negative drop", "VL06 1 0 2 -5\nquarnridge\n" + rider},
      {"no VL", "XL06 1 0 2 100\nquarnridge\n" + rider},
      {"a missing final line feed", "VL06 1 0 2 100\nquarnridge\nkx125\n1\nname\n"},
      {"a missing rider", "VL06 2 0 2 100\nquarnridge\n" + rider},
      {"a line of 1024 characters", "VL06 1 0 2 100\nquarnridge\n" + long_line + "\n1\nname\n\n"},
      {"a track outside the list", "VL06 1 0 2 100\n../quarnridge\n" + rider},
      {"a track that is no track", "VL06 1 0 2 100\nnosuch\n" + rider},
      {"no track", "VL06 1 0 2 100\n\n" + rider},
      {"a track in a folder", "VL06 1 0 2 100\nquarnridge/x\n" + rider},
  };
  // A header must be accepted as a whole before it touches the race: the drop of -5, for one,
  // follows a valid duration and lap count, and those must not be stored either. A refusal also
  // leaves no open file and no rider entry behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    race_state.duration_ticks = 111;
    race_state.laps = 5;
    race_state.drop_tick = 777;
    EXPECT_EQ(open(c.bytes), 0);
    EXPECT_EQ(demo.read, nullptr);
    EXPECT_EQ(demo.track_name, nullptr);
    EXPECT_EQ(demo.rider_count, 0);
    EXPECT_EQ(demo.riders[0].bike, nullptr);
    EXPECT_EQ(race_state.duration_ticks, 111);
    EXPECT_EQ(race_state.laps, 5);
    EXPECT_EQ(race_state.drop_tick, 777);
  }
  // A line of 1023 characters is still a line.
  EXPECT_EQ(open("VL06 1 0 2 100\nquarnridge\n" + std::string(1023, 'x') + "\n1\nname\n\n"), 1);
  std::string missing = folder.file("missing.vldemo");
  // The path points into a local string, so demo_path has to return to the fixture's own path
  // before this test ends and the string is freed.
  app_state.demo_path = missing.c_str();
  EXPECT_EQ(demo_read_open(), 0);
  app_state.demo_path = path.c_str();
}

TEST_F(DemoReadTest, RecordSizeByFormat) {
  EXPECT_EQ(demo_rider_record_size(4), 26);
  EXPECT_EQ(demo_rider_record_size(5), 39);
  EXPECT_EQ(demo_rider_record_size(6), 0);
  EXPECT_EQ(demo_rider_record_size(-1), 0);
}

// Builds the payload of a state block: one 44-byte entry per tick, all for the same rider. Each
// frame is marked with its tick, so a test can tell from the history which entry arrived.
std::string entries(int ordinal, std::initializer_list<uint32_t> ticks) {
  std::string out;
  for (uint32_t t : ticks) out += demo_entry(ordinal, t, demo_marked_frame(t).data());
  return out;
}

TEST_F(DemoReadTest, BlocksOfEveryKindKeepTheChain) {
  std::string header = demo_header(6, {2, 0, 2, 100}, "quarnridge", {{}, {}});
  DemoBlocks blocks;
  // The arguments are the tick, the type and the payload; type 1 carries states and type 2 chat.
  // The last block, at tick 16, arrives only if the reader found the start of the next block after
  // each flawed one.
  blocks.block(4, 1, entries(0, {1, 2, 3, 4}) + entries(1, {4}));
  std::string chat(2000, 'c');
  chat[3] = '\n';
  chat[4] = 0;
  chat[5] = 27;
  blocks.block(5, 2, chat);
  blocks.block(6, 9, std::string(70, 'u'));                     // a type nobody knows
  // The three stray bytes cost the entire block, so tick 5 is absent from the history. In the next
  // two blocks a bad entry costs only itself: rider 0's tick 7 and rider 1's tick 8 are kept.
  blocks.block(7, 1, entries(0, {5}) + "odd");                   // not a multiple of 44
  blocks.block(8, 1, entries(2, {6}) + entries(0, {7}));          // ordinal 2 is no rider
  blocks.block(9, 1, entries(0, {1u << 30}) + entries(1, {8}));  // a tick beyond the clock
  blocks.block(10, 2, "");                                        // an empty chat line
  blocks.block(16, 1, entries(0, {16}));
  replayed_riders(2);
  ASSERT_EQ(open(header + blocks.bytes), 1);
  race_state.tick = 0;
  demo_read_blocks();
  EXPECT_EQ(race_state.tick, 4);  // the first state block sets the clock
  EXPECT_EQ(demo.first_tick, 4);
  EXPECT_EQ(demo.position, (int64_t)(header.size() + blocks.bytes.size()));
  EXPECT_EQ(demo.read_length, 44u);
  EXPECT_EQ(demo.next_tick, 16);

  const StateHistory& h0 = state_history[0];
  EXPECT_EQ(history_newest_tick(0), 16);
  EXPECT_EQ(h0.unwritten, 6);  // 1 2 3 4 7 16
  EXPECT_EQ(demo_frame_marker(h0.frames[h0.newest]), 16u);
  EXPECT_EQ(history_newest_tick(1), 8);

  // The chat line: its first 1023 bytes on one line, control bytes as
  // spaces, and the ESC too (ESC "c" would reset a terminal).
  bool shown = false;
  for (const auto& line : console_ring.lines)
    if (!strncmp(line, "ccc   c", 7)) shown = true;
  EXPECT_TRUE(shown);
}

TEST_F(DemoReadTest, AHugeLengthOnAShortFileEndsAtOnce) {
  std::string header = demo_header(6, {1, 0, 2, 100}, "quarnridge", {{}});
  DemoBlocks blocks;
  blocks.block(4, 1, entries(0, {4}));
  // The length claims almost 4 GB where 60 bytes follow. The reader has to give up at the end of
  // the file, and a second call must get no further.
  blocks.block_claiming(0xFFFFFFF0u, 8, 7, std::string(60, 'z'));
  replayed_riders(1);
  ASSERT_EQ(open(header + blocks.bytes), 1);
  demo_read_blocks();
  demo_read_blocks();
  EXPECT_EQ(history_newest_tick(0), 4);

  // A block tick beyond the clock ends the reading for good.
  DemoBlocks bad;
  bad.block(4, 1, entries(0, {4}));
  // A bad tick inside an entry loses that entry, but a bad tick on the block itself stops the
  // reader: the valid block at 12 stays unread even on the second call.
  bad.block(1u << 31, 1, entries(0, {8}));
  bad.block(12, 1, entries(0, {12}));
  history_clear_all();
  ASSERT_EQ(open(header + bad.bytes), 1);
  race_state.tick = 0;
  demo_read_blocks();
  demo_read_blocks();
  EXPECT_EQ(history_newest_tick(0), 4);
  EXPECT_EQ(demo.ended, 1);
}

TEST_F(DemoReadTest, Format6ReadsUpTo64TicksAheadAndAtMost128BlocksACall) {
  std::string header = demo_header(6, {1, 0, 2, 100}, "quarnridge", {{}});
  DemoBlocks blocks;
  for (uint32_t t = 0; t <= 4000; t += 16) blocks.block(t, 1, entries(0, {t}));
  replayed_riders(1);
  ASSERT_EQ(open(header + blocks.bytes), 1);
  demo_read_blocks();
  EXPECT_EQ(race_state.tick, 0);
  EXPECT_EQ(history_newest_tick(0), 80);  // 80 - 64 > 0 stops it
  // Reading stops after the first block more than 64 ticks ahead: 1056 - 64 = 992 goes on, 1072 -
  // 64 = 1008 stops. At 3900 that block would be 3968, 181 blocks further, so the limit of 128
  // ends the call at 3120.
  race_state.tick = 1000;
  demo_read_blocks();
  EXPECT_EQ(history_newest_tick(0), 1072);
  race_state.tick = 3900;
  demo_read_blocks();
  EXPECT_EQ(history_newest_tick(0), 1072 + 128 * 16);
}

TEST_F(DemoReadTest, FixedRecordFormatsReadEightTicksAheadPerReplayedSlot) {
  // Format 4: two riders, 26 bytes each per tick; three replayed slots with
  // a robot between them.
  std::string header = demo_header(4, {2, 0, 2, 100}, "quarnridge", {{}, {}});
  std::string records;
  for (uint32_t t = 0; t < 20; t++)
    for (uint32_t r = 0; r < 2; r++) {
      // The marker t * 10 + r names tick and rider, so 81 is rider 1 at tick 8. Records go to the
      // replayed slots in slot order: rider 1's land in slot 2, past the robot, although open
      // binds no demo rider to that slot.
      std::vector<uint8_t> f = demo_marked_frame(t * 10 + r, 26);
      records.append((const char*)f.data(), 26);
    }
  records.append(10, 'x');  // a short record at the end
  replayed_riders(1);
  harness->add_rider(1, "crf450(2013)", 200, 100, 0, RIDER_ROBOT);
  harness->add_rider(2, "crf450(2013)", 220, 100, 0, RIDER_REPLAYED);
  harness->add_rider(3, "crf450(2013)", 240, 100, 0, RIDER_REPLAYED);
  ASSERT_EQ(open(header + records), 1);
  race_state.tick = 0;
  demo_read_blocks();
  EXPECT_EQ(demo.next_tick, 9);
  EXPECT_EQ(history_newest_tick(0), 8);
  EXPECT_EQ(history_newest_tick(2), 8);
  EXPECT_EQ(history_newest_tick(3), -1);  // a third replayed slot has no record
  const StateHistory& h = state_history[2];
  EXPECT_EQ(demo_frame_marker(h.frames[h.newest]), 81u);
  EXPECT_EQ(h.frames[h.newest][30], 0);  // the rest of the 39 bytes is zero
  // 11 + 8 = 19 is the last whole tick in the file. One tick later the reader meets 10 bytes where
  // 26 are due, so it sets the engine gain of the replayed slots to 0 and the history stays at 19.
  race_state.tick = 11;
  demo_read_blocks();
  EXPECT_EQ(history_newest_tick(0), 19);
  EXPECT_EQ(engine_synths[0].gain, 1);
  EXPECT_EQ(engine_synths[2].gain, 1);
  race_state.tick = 12;
  demo_read_blocks();  // tick 20: a short record, then nothing
  EXPECT_EQ(engine_synths[0].gain, 0);
  EXPECT_EQ(engine_synths[2].gain, 0);
  EXPECT_EQ(history_newest_tick(0), 19);

  // Format 5, more riders than replayed slots: the spare records are dropped.
  std::string header5 = demo_header(5, {3, 0, 2, 100}, "quarnridge", {{}, {}, {}});
  std::string records5;
  for (uint32_t t = 0; t < 12; t++)
    for (uint32_t r = 0; r < 3; r++) {
      std::vector<uint8_t> f = demo_marked_frame(t * 10 + r, 39);
      records5.append((const char*)f.data(), 39);
    }
  // The format 4 part leaves riders in slots 0 to 3 and a newest tick of 19, which would upset
  // both the slot order and the checks below.
  riders_remove_all(harness.get());
  history_clear_all();
  replayed_riders(1);
  ASSERT_EQ(open(header5 + records5), 1);
  race_state.tick = 0;
  demo_read_blocks();
  race_state.tick = 3;
  demo_read_blocks();
  // Marker 110 is rider 0 at tick 3 + 8 = 11. The two spare records of each tick must be read
  // past, or slot 0 would take another rider's record for its next tick.
  const StateHistory& h5 = state_history[0];
  EXPECT_EQ(history_newest_tick(0), 11);
  EXPECT_EQ(demo_frame_marker(h5.frames[h5.newest]), 110u);
}

TEST_F(DemoReadTest, TheTimeTrialGhostRunsFromTheLapStart) {
  std::string header = demo_header(6, {1, 0, 0, 100}, "quarnridge", {{}});
  DemoBlocks blocks;
  blocks.block(40000, 1, entries(0, {40000}));
  blocks.block(40016, 1, entries(0, {40004, 40008, 40012, 40016}));
  replayed_riders(1);
  race_state.time_trial = 1;
  // The ghost's first block is at 40000 and the clock at 50000, so the offset of 10000 is added to
  // the entries' ticks and to next_tick: 40016 becomes 50016. The clock is left alone, because the
  // player's own lap runs on it.
  race_state.tick = 50000;
  ASSERT_EQ(open(header + blocks.bytes), 1);
  demo_read_blocks();
  EXPECT_EQ(race_state.tick, 50000);
  EXPECT_EQ(demo.tick_offset, 10000);
  EXPECT_EQ(history_newest_tick(0), 50016);
  EXPECT_EQ(demo.next_tick, 50016);

  race_state.time_trial = 0;
  race_state.tick = 50000;
  // The ghost's states leave a newest tick of 50016, which must not carry over. Outside a time
  // trial the same file moves the clock back to its first block, and its ticks are stored without
  // an offset.
  history_clear_all();
  ASSERT_EQ(open(header + blocks.bytes), 1);
  demo_read_blocks();
  EXPECT_EQ(race_state.tick, 40000);
  EXPECT_EQ(history_newest_tick(0), 40016);
}

}  // namespace
