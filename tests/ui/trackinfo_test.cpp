// The track info file of the loaded track.
#include "ui/trackinfo.h"

#include <filesystem>

#include "console_fixture.h"
#include "race/track.h"

namespace {

// Runs the /savetrackinfo command on a made-up track and reads back the file it leaves in the
// test's home folder. The fixture puts a two-entry track list and known lap, gate and digest
// values into the global track state, and each test changes just the part it is about. The globals
// are saved first and put back afterwards, since the list points at arrays that die with the
// fixture.
struct TrackInfoTest : ConsoleTest {
  const char* folders[2] = {"hillside", "quarnridge"};
  const char* names[2] = {"Hillside", "Quarn Ridge"};
  TrackList saved_list;
  Track saved_track;

  void SetUp() override {
    ConsoleTest::SetUp();
    saved_list = track_list;
    saved_track = track;
    track_list.track_folders = folders;
    track_list.track_names = names;
    track_list.count = 2;
    track.folder_name = "quarnridge";
    track.lap_layout.first_count = 12;
    track.lap_layout.normal_count = 10;
    track.start_gate_count = 40;
    // The bytes climb by 17 and wrap at 256: 0x0a, 0x1b and so on to 0xf8, then 265 becomes 0x09.
    for (int i = 0; i < TRACK_DIGEST_SIZE; i++) track.digest[i] = uint8_t(0x0a + 17 * i);
  }
  void TearDown() override {
    track_list = saved_list;
    track = saved_track;
    ConsoleTest::TearDown();
  }
};

TEST_F(TrackInfoTest, SixLinesForTheLoadedTrack) {
  EXPECT_EQ(run("/savetrackinfo"), (std::vector<std::string>{"Track info saved to quarnridge.trackinfo"}));
  EXPECT_EQ(home.read("quarnridge.trackinfo"),
            "dir=quarnridge\nlongname=Quarn Ridge\nfirstlap=12\nnormallap=10\ngatecount=40\n"
            "hash=0a1b2c3d4e5f708192a3b4c5d6e7f8091a2b3c4d\n");
  // The text goes through a .tmp file, which must be gone after a successful save.
  EXPECT_FALSE(std::filesystem::exists(home.home + "quarnridge.trackinfo.tmp"));
}

TEST_F(TrackInfoTest, TheHashKeepsItsLeadingZeros) {
  // Bytes 0x00 to 0x13 include 16 below 0x10, which would lose a digit if printed without padding.
  for (int i = 0; i < TRACK_DIGEST_SIZE; i++) track.digest[i] = uint8_t(i);
  char text[256];
  trackinfo_text(text, sizeof text, "f", "f", 0, 0, 0, track.digest);
  EXPECT_STREQ(strstr(text, "hash="), "hash=000102030405060708090a0b0c0d0e0f10111213\n");
}

TEST_F(TrackInfoTest, AFolderOutsideTheListIsItsOwnLongName) {
  track.folder_name = "mytrack";
  run("/savetrackinfo");
  // The first two lines take 12 and 17 characters, so 32 reaches three letters into the third.
  EXPECT_EQ(home.read("mytrack.trackinfo").substr(0, 32), "dir=mytrack\nlongname=mytrack\nfir");
}

TEST_F(TrackInfoTest, SavingAgainOverwrites) {
  // The old file is far longer than the new text, which has no x in it, so an x found later would
  // be a leftover tail.
  home.write("quarnridge.trackinfo", std::string(4000, 'x'));
  run("/savetrackinfo");
  track.start_gate_count = 3;
  run("/savetrackinfo");
  std::string text = home.read("quarnridge.trackinfo");
  EXPECT_NE(text.find("gatecount=3\nhash="), std::string::npos);
  EXPECT_EQ(text.find('x'), std::string::npos);
}

TEST_F(TrackInfoTest, NoTrackOrNoFileIsAnError) {
  track.folder_name = nullptr;
  EXPECT_EQ(run("/savetrackinfo"), (std::vector<std::string>{"Error writing track info"}));
  track.folder_name = "quarnridge";
  // A folder with something in it occupies the target name, so the file cannot take its place. The
  // failed save must also remove its .tmp file.
  std::filesystem::create_directories(home.home + "quarnridge.trackinfo/inside");
  EXPECT_EQ(run("/savetrackinfo"), (std::vector<std::string>{"Error writing track info"}));
  EXPECT_FALSE(std::filesystem::exists(home.home + "quarnridge.trackinfo.tmp"));
}

}  // namespace
