// The demo recorder: the header and blocks byte by byte, the backups, the
// save name and a recording that cannot be written.
#include "race/demo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/paths.h"
#include "files/stream.h"
#include "files/util.h"
#include "net/client.h"
#include "race/history.h"
#include "race/race_fixture.h"
#include "race/track.h"
#include "support/demo_files.h"
#include "support/testing.h"

namespace {

// Records short races of standing riders and compares the files with expected bytes. SetUp puts a
// local, a robot and a replayed rider into slots 0, 3 and 5, and the tests drive the recorder in
// its own order: demo_write_open for the header, demo_write_block or demo_write_text for the
// chained blocks, demo_write_close to finish. The recorder takes its input from race_state, track
// and net_client, which TearDown puts back after closing the recording. Both ends empty the demos
// folder, so no test sees another's files.
struct DemoWriteTest : FlatGroundTest {
  std::string demos;
  Rider* local = nullptr;
  Rider* robot = nullptr;
  void SetUp() override {
    FlatGroundTest::SetUp();
    demos = std::string(search_folder(0)) + "demos/";
    std::filesystem::remove_all(demos);
    track.folder_name = "quarnridge";
    race_state.duration_ticks = 0;
    race_state.laps = 2;
    race_state.drop_tick = 1792;
    race_state.time_trial = 0;
    demo_backups = 0;
    local = harness->add_rider(0, "crf450(2013)", 100, 100, 0, RIDER_LOCAL);
    robot = harness->add_rider(3, "kx125", 120, 100, 0, RIDER_ROBOT);
    snprintf(robot->number, sizeof robot->number, "42");
    harness->add_rider(5, "kx125", 140, 100, 0, RIDER_REPLAYED);  // not recorded off-line
    net_client.riders[0].name = "Ann";
    net_client.riders[3].name = "Roborider";
  }
  void TearDown() override {
    demo_write_close();
    net_client.riders[0] = NetRiderInfo{};
    net_client.riders[3] = NetRiderInfo{};
    net_client.riders[5] = NetRiderInfo{};
    net_set_offline();
    track.folder_name = nullptr;
    demo_backups = 0;
    std::filesystem::remove_all(demos);
    FlatGroundTest::TearDown();
  }
  std::string recorded() const { return file_read_all(demos + "default.vldemo"); }
  // The loop counts with race_state.tick itself, because that is the tick demo_write_block
  // records. The loop leaves it one too high, hence the last assignment.
  void ticks(int from, int to) {
    for (race_state.tick = from; race_state.tick <= to; race_state.tick++) demo_write_block(0);
    race_state.tick = to;
  }
};

// Reads a little-endian number. Each char goes through uint8_t first, as a negative char would
// otherwise spread its sign over the higher bytes.
uint32_t get32(const std::string& s, size_t at) {
  return (uint32_t)(uint8_t)s[at] | (uint32_t)(uint8_t)s[at + 1] << 8 | (uint32_t)(uint8_t)s[at + 2] << 16 |
         (uint32_t)(uint8_t)s[at + 3] << 24;
}

TEST_F(DemoWriteTest, HeaderAndBlocksByteByByte) {
  race_state.tick = 0;
  demo_write_open();
  ASSERT_NE(demo.write, nullptr);
  // The argument 1 forces a block out at once; with 0 the entries are gathered and go out at tick
  // 16.
  demo_write_block(1);
  ticks(1, 16);
  std::string file = recorded();
  // After the version come the rider count, the duration, the laps and the drop tick. The riders
  // follow in slot order, and blocks name them by that position: the robot of slot 3 is rider 1.
  const std::string header =
      "VL06 2 0 2 1792\nquarnridge\n"
      "crf450(2013)||||\n1\nAnn\n\n"
      "kx125||||\n42\nRoborider\n\n";
  ASSERT_GE(file.size(), header.size());
  EXPECT_EQ(file.substr(0, header.size()), header);

  // The forced block of tick 0: both riders once.
  size_t at = header.size();
  // Two riders at 44 bytes each: one byte for the rider, four for the tick and 39 of frame. No
  // block comes before this one, so its length is stored as it is.
  EXPECT_EQ(get32(file, at), 88u);
  EXPECT_EQ(get32(file, at + 4), 0u);
  EXPECT_EQ(file[at + 8], 1);
  EXPECT_EQ(file[at + 9], 0);
  EXPECT_EQ(get32(file, at + 10), 0u);
  EXPECT_EQ(file[at + 9 + 44], 1);
  at += 9 + 88;
  // The block of tick 16: 352 bytes stored as 352 ^ 88, rider 0's four
  // entries first, each rider's oldest first.
  ASSERT_EQ(file.size(), at + 9 + 352);
  // The stored value is 312. Whoever knows this block's length of 352 gets the length before it
  // from 312 ^ 352 = 88, which is what makes walking back possible.
  EXPECT_EQ(get32(file, at), 352u ^ 88u);
  EXPECT_EQ(get32(file, at + 4), 16u);
  const int order[8][2] = {{0, 4}, {0, 8}, {0, 12}, {0, 16}, {1, 4}, {1, 8}, {1, 12}, {1, 16}};
  for (int e = 0; e < 8; e++) {
    size_t p = at + 9 + 44 * (size_t)e;
    EXPECT_EQ(file[p], order[e][0]) << e;
    EXPECT_EQ(get32(file, p + 1), (uint32_t)order[e][1]) << e;
  }
  // The frames are the riders' own.
  uint8_t frame[STATE_FRAME_SIZE];
  state_frame_pack(robot, frame);
  // Entry 7 is the robot's at tick 16, and the 5 skips its rider and tick. No physics has run
  // since, so packing the robot now gives the same frame.
  EXPECT_EQ(file.substr(at + 9 + 44 * 7 + 5, 39), std::string((const char*)frame, 39));

  // A forced write right after the normal one of the same tick: one entry each.
  race_state.tick = 20;
  demo_write_block(0);
  demo_write_block(1);
  file = recorded();
  // The unforced call of tick 20 wrote nothing to the file, and the forced one did not add a
  // second entry for that tick: the file grew by one block of 88 bytes.
  at += 9 + 352;
  ASSERT_EQ(file.size(), at + 9 + 88);
  EXPECT_EQ(get32(file, at), 88u ^ 352u);
  EXPECT_EQ(get32(file, at + 4), 20u);
}

TEST_F(DemoWriteTest, OnlineTextsAreKeptToTheirLinesAndFields) {
  net_set_online(3, 0);
  // A bar or a line break inside a text would split a field or a line of the header, so both are
  // written as spaces. The looks also change places: looks[1], the helmet, goes into the last
  // field.
  net_client.riders[0].looks[0] = "@a|b.png";
  net_client.riders[0].looks[1] = "@helmet.png";
  net_client.riders[0].name = "Ann\nBoleyn";
  net_client.riders[5].looks[2] = "@blue.png";
  snprintf(local->number, sizeof local->number, "1\n2");
  race_state.tick = 0;
  demo_write_open();
  demo_write_close();
  const std::string header =
      "VL06 3 0 2 1792\nquarnridge\n"
      "crf450(2013)|@a b.png|||@helmet.png\n1 2\nAnn Boleyn\n\n"
      "kx125||||\n42\nRoborider\n\n"
      "kx125||@blue.png||\n1\n\n\n";
  EXPECT_EQ(recorded(), header);

  // Watching without a start position of one's own: the replayed riders and
  // the robots.
  net_set_online(160, NET_NO_START_POSITION);
  demo_write_open();
  // The local rider of slot 0 is left out this time, which leaves slots 3 and 5.
  EXPECT_EQ(demo.record_count, 2);
  EXPECT_EQ(demo.record_slots[0], 3);
  EXPECT_EQ(demo.record_slots[1], 5);
}

TEST_F(DemoWriteTest, BackupsRotateAndTheirCountIsClamped) {
  std::filesystem::create_directories(demos);
  auto put = [&](const char* name, const char* text) { file_write_all(demos + name, text); };
  put("default.vldemo", "newest");
  put("default00.vldemo", "older");
  put("default01.vldemo", "oldest");
  // Three backups use the names 00 to 02. Each file must move up before the next newer one takes
  // its name, or the older text would be lost.
  demo_backups = 3;
  demo_write_open();
  demo_write_close();
  EXPECT_EQ(file_read_all(demos + "default02.vldemo"), "oldest");
  EXPECT_EQ(file_read_all(demos + "default01.vldemo"), "older");
  EXPECT_EQ(file_read_all(demos + "default00.vldemo"), "newest");
  EXPECT_EQ(recorded().substr(0, 4), "VL06");

  demo_backups = 0;
  put("default.vldemo", "overwritten");
  demo_write_open();
  demo_write_close();
  EXPECT_EQ(recorded().substr(0, 4), "VL06");
  EXPECT_EQ(file_read_all(demos + "default00.vldemo"), "newest");

  // The names have two digits, so the count stops at 100 and 99 is the last name. What was in 98
  // replaces the old 99.
  demo_backups = 150;
  put("default98.vldemo", "98");
  put("default99.vldemo", "99");
  demo_write_open();
  demo_write_close();
  EXPECT_EQ(file_read_all(demos + "default99.vldemo"), "98");
  EXPECT_FALSE(std::filesystem::exists(demos + "default100.vldemo"));
}

TEST_F(DemoWriteTest, ASaveNameTakesTheRecordingOnlyWhenItIsOnePlainName) {
  const struct {
    const char* name;
    int valid;
  } cases[] = {
      {"race.vldemo", 1}, {"my race 2.vldemo", 1}, {"", 0},         {"../x.vldemo", 0}, {"a/b.vldemo", 0},
      {"a\\b.vldemo", 0}, {"c:x.vldemo", 0},       {".hidden", 0},  {"tab\there", 0},   {"del\x7f", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(demo_save_name_valid(c.name), c.valid) << c.name;

  // The name is given while the recording runs and takes effect at close, which moves the file and
  // clears the name so that the next recording does not inherit it.
  demo_write_open();
  demo_set_save_name("race.vldemo");
  demo_write_close();
  EXPECT_FALSE(std::filesystem::exists(demos + "default.vldemo"));
  EXPECT_EQ(file_read_all(demos + "race.vldemo").substr(0, 4), "VL06");
  EXPECT_EQ(demo.save_name[0], 0);

  // The default name itself and names that lead out of the folder or into another leave the
  // recording where it was.
  for (const char* name : {"default.vldemo", "../escape.vldemo", "sub/x.vldemo"}) {
    demo_write_open();
    demo_set_save_name(name);
    demo_write_close();
    EXPECT_EQ(recorded().substr(0, 4), "VL06") << name;
  }
  EXPECT_FALSE(std::filesystem::exists(std::string(search_folder(0)) + "escape.vldemo"));
}

TEST_F(DemoWriteTest, TimeTrialsRecordTheLapIntoTheTrackFolder) {
  race_state.time_trial = 1;
  demo_write_open();
  demo_write_block(1);
  demo_write_close();
  std::string lap = file_read_all(std::string(search_folder(0)) + "quarnridge/lastlap.vldemo");
  EXPECT_EQ(lap.substr(0, 16), "VL06 2 0 2 1792\n");
  EXPECT_FALSE(std::filesystem::exists(demos + "default.vldemo"));
  // TearDown empties only the demos folder, so the track folder is removed here.
  std::filesystem::remove_all(std::string(search_folder(0)) + "quarnridge");
}

TEST_F(DemoWriteTest, AFailedWriteEndsTheRecording) {
  // On Linux this device opens normally and fails each write for lack of space. The recorder's
  // fields are set by hand because demo_write_open would open its own file.
  Stream* full = stream_open("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full";
  demo.write = full;
  demo.record_count = 1;
  demo.record_slots[0] = 0;
  int mark = console_ring.next;
  demo_write_block(1);
  EXPECT_EQ(demo.write, nullptr);
  demo_write_block(1);  // and stays off
  EXPECT_EQ(demo.write, nullptr);
  // Two calls, one message: the first failure clears demo.write, and the second call finds nothing
  // to write to.
  ASSERT_EQ(console_ring.next, mark + 1);
  EXPECT_STREQ(console_ring.lines[mark], "Can't record demo demos/default.vldemo");
}

// A recording asked for that cannot be made says so, once: the file's place
// is a folder, or the disk is full when the header goes out.
TEST_F(DemoWriteTest, ARecordingThatCannotBeMadeSaysSo) {
  // A folder in the file's place makes opening fail; a link to the full device lets it open and
  // fails the header. demo_backups is 0, so no rotation moves the obstacle away first.
  for (bool full_disk : {false, true}) {
    std::filesystem::create_directories(demos);
    if (full_disk) ASSERT_EQ(symlink("/dev/full", (demos + "default.vldemo").c_str()), 0);
    else std::filesystem::create_directories(demos + "default.vldemo");
    int mark = console_ring.next;
    demo_write_open();
    EXPECT_EQ(demo.write, nullptr);
    ASSERT_EQ(console_ring.next, mark + 1) << full_disk;
    EXPECT_STREQ(console_ring.lines[mark], "Can't record demo demos/default.vldemo");
    // Plain remove is enough for both cases: the folder is empty, and for a link it takes the link
    // and not the device.
    std::filesystem::remove(demos + "default.vldemo");
  }
  // The time trial's own lap recording only logs it.
  race_state.time_trial = 1;
  std::string lap = std::string(search_folder(0)) + "quarnridge/lastlap.vldemo";
  std::filesystem::create_directories(lap);
  int mark = console_ring.next;
  demo_write_open();
  EXPECT_EQ(demo.write, nullptr);
  EXPECT_EQ(console_ring.next, mark);
  std::filesystem::remove_all(std::string(search_folder(0)) + "quarnridge");
}

TEST_F(DemoWriteTest, ChatLinesGoIntoTheChainAsTextBlocks) {
  race_state.tick = 0;
  demo_write_open();
  demo_write_block(1);
  race_state.tick = 9;
  demo_write_text("hello", 5, race_state.tick);
  demo_write_text("", 0, race_state.tick);
  race_state.tick = 16;
  demo_write_block(0);
  demo_write_close();
  std::string file = recorded();
  // The 11 is the length of the searched text, which ends the header; 9 + 88 then skips the forced
  // block of tick 0.
  size_t at = file.find("Roborider\n\n") + 11 + 9 + 88;
  EXPECT_EQ(get32(file, at), 5u ^ 88u);
  EXPECT_EQ(get32(file, at + 4), 9u);
  EXPECT_EQ(file[at + 8], 2);
  EXPECT_EQ(file.substr(at + 9, 5), "hello");
  at += 14;
  // An empty line still makes a block of 9 bytes and takes its place in the chain, so the next
  // length is combined with 0 and stands as 88.
  EXPECT_EQ(get32(file, at), 0u ^ 5u);
  at += 9;
  // One entry for each rider and not four, because demo_write_block was not called for the ticks
  // between 0 and 16.
  EXPECT_EQ(get32(file, at), (2u * 44) ^ 0u);
}

}  // namespace
