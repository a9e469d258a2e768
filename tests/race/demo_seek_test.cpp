// Seeking in demos made by hand: the walk back through the length chain,
// the fixed-record offset, the gates rolled back, and the cases where a
// seek must change nothing.
#include <gtest/gtest.h>

#include <string>

#include "core/app_state.h"
#include "files/stream.h"
#include "net/client.h"
#include "physics/world.h"
#include "race/classify.h"
#include "race/demo.h"
#include "race/history.h"
#include "race/race_fixture.h"
#include "support/demo_files.h"
#include "support/testing.h"
#include "tools/pack/gzip_write.h"

namespace {

// Builds small demo files in memory, plays them through the demo reader and checks what demo_seek
// leaves behind. play() writes the bytes to the fixture's path, opens them, puts replayed riders
// into their slots and reads the first blocks; run_to() then steps the race to a known tick. The
// outcome is read from shared globals: race_state.tick, state_history and the gate results. One
// seek step is 128 ticks.
const char* TRACKS[] = {"quarnridge"};

// One rider's entries every 4 ticks in blocks of 16, as the recorder writes
// them, with a chat line of no length at tick 200.
std::string recorded_blocks(uint32_t last, bool empty_text = true) {
  // Each block after the first carries the four entries that end at its own tick, so the block of
  // tick 96 holds 84, 88, 92 and 96. The oldest tick in the history therefore tells which block a
  // seek landed on. The empty text goes in between the blocks of 192 and 208, which keeps the
  // block ticks rising.
  DemoBlocks blocks;
  std::string first = demo_entry(0, 0, demo_marked_frame(0).data());
  blocks.block(0, 1, first);
  for (uint32_t t = 16; t <= last; t += 16) {
    std::string payload;
    for (uint32_t e = t - 12; e <= t; e += 4) payload += demo_entry(0, e, demo_marked_frame(e).data());
    blocks.block(t, 1, payload);
    if (empty_text && t == 192) blocks.block(200, 2, "");
  }
  return blocks.bytes;
}

struct DemoSeekTest : DemoFileTest {
  Rider* rider = nullptr;
  void SetUp() override {
    DemoFileTest::SetUp();
    demo_file_use("seek.vldemo", TRACKS, 1);
    race_state.time_trial = 0;
    race_state.results_final = 0;
  }
  // Riders must stand in their slots, and demo.riders must name those slots, before
  // demo_read_blocks runs. A failed ASSERT in here leaves only this helper, not the test that
  // called it.
  void play(const std::string& bytes, int riders = 1) {
    file_write_all(path, bytes);
    ASSERT_EQ(demo_read_open(), 1);
    for (int s = 0; s < riders; s++) {
      Rider* r = harness->add_rider(s, "crf450(2013)", 100 + 10.0f * s, 100, 0, RIDER_REPLAYED);
      if (s == 0) rider = r;
      demo.riders[s].slot = s;
    }
    race_state.tick = 0;
    demo_read_blocks();
  }
  void run_to(int tick) {
    while (race_state.tick < tick) demo_race_step();
  }
  // Negative ticks mark entries without a state and are passed over; the result is -1 when no
  // entry is filled.
  static int oldest_tick(int slot) {
    int lowest = -1;
    for (int t : state_history[slot].ticks)
      if (t >= 0 && (lowest < 0 || t < lowest)) lowest = t;
    return lowest;
  }
};

TEST_F(DemoSeekTest, BackOneSecondRefillsFromABlockBeforeTheTarget) {
  play(demo_header(6, {1, 0, 2, 100}, "quarnridge", {{}}) + recorded_blocks(2000));
  run_to(300);
  EXPECT_GE(history_newest_tick(0), 300);
  demo_seek(-1);
  // 300 - 128 = 172. The last tick already played is then 171, and 64 ticks before it give the
  // floor of 107 used below.
  EXPECT_EQ(race_state.tick, 172);
  EXPECT_EQ(oldest_tick(0), 84);  // the block of tick 96, the last at or before 107
  EXPECT_GE(history_newest_tick(0), 171 + 64);
  // Playback goes on from there.
  run_to(400);
  EXPECT_GE(history_newest_tick(0), 400);
}

TEST_F(DemoSeekTest, TheWalkGoesPastAnEmptyChatLine) {
  play(demo_header(6, {1, 0, 2, 100}, "quarnridge", {{}}) + recorded_blocks(2000));
  run_to(420);
  demo_seek(-1);
  // 420 - 128 = 292, so the floor is 291 - 64 = 227. The last block at or before it is that of
  // tick 224, whose oldest entry is 212.
  EXPECT_EQ(race_state.tick, 292);
  // Floor 227: the walk passes the chat line of tick 200 to reach tick 224.
  EXPECT_EQ(oldest_tick(0), 212);
}

TEST_F(DemoSeekTest, BackPastTheStartStopsAtTheFirstBlock) {
  play(demo_header(6, {1, 0, 2, 100}, "quarnridge", {{}}) + recorded_blocks(2000));
  run_to(60);
  // 60 - 128 would be negative, so the target is held at tick 0 and the race stands at 1.
  // Repeating the seek from there must give the same result each time.
  for (int i = 0; i < 3; i++) {
    demo_seek(-1);
    EXPECT_EQ(race_state.tick, 1);
    EXPECT_EQ(oldest_tick(0), 0);
  }
}

TEST_F(DemoSeekTest, ForwardRunsTheRaceWithoutRoost) {
  play(demo_header(6, {1, 0, 2, 100}, "quarnridge", {{}}) + recorded_blocks(2000));
  run_to(1000);
  // An unusual value, so that the check below can tell a restored setting from one merely set to a
  // constant.
  physics_world.roost_frequency = 700;
  demo_seek(1);
  EXPECT_EQ(race_state.tick, 1128);
  EXPECT_EQ(physics_world.roost_frequency, 700);
  physics_world.roost_frequency = 1000;
}

TEST_F(DemoSeekTest, FixedRecordsAreFoundByTheirOffset) {
  // A header of exactly 200 bytes: the name pads it.
  std::vector<DemoFileRider> riders(3);
  std::string header = demo_header(4, {3, 0, 2, 100}, "quarnridge", riders);
  // The first header is built only to be measured. Each added character makes it one byte longer,
  // so the records start at exactly byte 200.
  riders[0].looks += std::string(200 - header.size(), 'p');
  header = demo_header(4, {3, 0, 2, 100}, "quarnridge", riders);
  ASSERT_EQ(header.size(), 200u);
  std::string records;
  for (uint32_t t = 0; t < 400; t++)
    for (uint32_t r = 0; r < 3; r++) records.append((const char*)demo_marked_frame(t * 4 + r, 26).data(), 26);
  play(header + records, 3);
  run_to(179);
  demo_seek(-1);  // target 50: byte 200 + 50 * 3 * 26 = 4100
  EXPECT_EQ(race_state.tick, 51);
  const StateHistory& h = state_history[1];
  int oldest = oldest_tick(1);
  EXPECT_EQ(oldest, 50);
  for (int i = 0; i < HISTORY_SIZE; i++)
    if (h.ticks[i] == 50) {
      // Each record is marked tick * 4 + rider, here 50 * 4 + 1 = 201. A wrong offset, by a tick
      // or by a rider, would bring up another marker.
      EXPECT_EQ(demo_frame_marker(h.frames[i]), 50u * 4 + 1);
    }
  // Forward in a fixed-record format repositions as well.
  demo_seek(1);
  EXPECT_EQ(race_state.tick, 51 + 128);
  // The oldest state is now 178, the tick before the new one, so the history was filled afresh and
  // kept nothing from around tick 50.
  EXPECT_EQ(oldest_tick(1), 51 + 127);
}

TEST_F(DemoSeekTest, GatesAfterTheTargetAreDroppedAndTheResultsReopened) {
  play(demo_header(6, {1, 0, 2, 100}, "quarnridge", {{}}) + recorded_blocks(2000));
  run_to(300);
  // The seek goes back to tick 172. Gates 0 and 1 lie before it and stay; gate 3 at 250 goes, and
  // the skipped gate 2 goes with it, so the count falls from 4 to 2.
  rider_set_gate_time(rider, 0, 100);
  rider_set_gate_time(rider, 1, 150);
  rider_set_gate_time(rider, 2, -1);
  rider_set_gate_time(rider, 3, 250);
  rider->gates_passed = 4;
  race_state.results_final = 1;
  demo_seek(-1);
  EXPECT_EQ(rider->gates_passed, 2);
  EXPECT_EQ(race_state.results_final, 0);
  EXPECT_EQ(race_state.class_table[0].gates_passed, 2);
  EXPECT_EQ(race_state.class_table[0].last_gate_tick, 150);
}

TEST_F(DemoSeekTest, APackedDemoCannotWalkBackButPlaysOn) {
  std::string bytes = demo_header(6, {1, 0, 2, 100}, "quarnridge", {{}}) + recorded_blocks(2000);
  // Only the .gz file is written, so play() is not used here and demo_read_open has to find the
  // packed file itself.
  file_write_all(path + ".gz", gzip_bytes(bytes));
  ASSERT_EQ(demo_read_open(), 1);
  rider = harness->add_rider(0, "crf450(2013)", 100, 100, 0, RIDER_REPLAYED);
  demo.riders[0].slot = 0;
  demo_read_blocks();
  run_to(300);
  demo_seek(-1);
  // The clock still goes back although the file cannot, and the demo must not count as ended, or
  // the later blocks would not arrive.
  EXPECT_EQ(race_state.tick, 172);
  EXPECT_EQ(demo.ended, 0);
  run_to(500);
  EXPECT_GE(history_newest_tick(0), 500);
  demo_seek(1);
  EXPECT_EQ(race_state.tick, 628);
}

TEST_F(DemoSeekTest, NothingMovesWhileRecordingOrWithLiveRiders) {
  play(demo_header(6, {1, 0, 2, 100}, "quarnridge", {{}}) + recorded_blocks(2000));
  run_to(300);
  // Each live rider is removed before the next case, so that every refusal has a single cause: a
  // robot, a local rider, a running recording and at last no open demo.
  Rider* robot = harness->add_rider(5, "kx125", 200, 200, 0, RIDER_ROBOT);
  demo_seek(-1);
  demo_seek(1);
  EXPECT_EQ(race_state.tick, 300);
  harness->remove_rider(5);
  (void)robot;
  harness->add_rider(6, "kx125", 200, 200, 0, RIDER_LOCAL);
  demo_seek(-1);
  EXPECT_EQ(race_state.tick, 300);
  harness->remove_rider(6);
  Stream* recording = stream_open(folder.file("rec.vldemo").c_str(), "wb");
  demo.write = recording;
  demo_seek(-1);
  EXPECT_EQ(race_state.tick, 300);
  demo_write_close();
  demo_read_close();
  demo_seek(-1);
  EXPECT_EQ(race_state.tick, 300);
}

}  // namespace
