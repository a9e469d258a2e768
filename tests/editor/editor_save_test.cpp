// Saving the edited track: every writer runs, and "Saved!" only when every
// file was written.
#include <filesystem>

#include "editor/editor_fixture.h"
#include "editor/editor_save.h"

namespace {

namespace fs = std::filesystem;

// Gives the track one billboard, one timing gate and one gradient to save. The modified flag is
// set last, so whatever the earlier set-up calls do to it cannot affect the tests.
struct Save : EditorFixture {
  void SetUp() override {
    EditorFixture::SetUp();
    load_flat();
    billboard(100, 100);
    track.timing_gate_count = 1;
    track.timing_gates[0] = {};
    track.timing_gates[0].x = 50;
    track.timing_gates[0].z = 60;
    track.timing_gates[0].dx = 1;
    track.timing_gates[0].radius = 10;
    ASSERT_TRUE(gradient_new());
    t()->modified = 3;
  }
  std::string folder() { return home.home + "edtest/"; }
  // Counts regular files only, so a directory that a test creates under a .tmp name to block a
  // writer is not taken for a leftover.
  std::vector<std::string> temporaries() {
    std::vector<std::string> found;
    for (auto& entry : fs::directory_iterator(folder())) {
      if (entry.path().extension() == ".tmp" && entry.is_regular_file()) found.push_back(entry.path().filename());
    }
    return found;
  }
};

const char* const FILES[] = {"billboards", "timing_gates", "terrain.png", "terrain.hf", "shading.ppm",
                             "shadingx2.ppm", "tilemap", "statues", "edinfo"};

TEST_F(Save, EveryFileWrittenSaysSavedAndClearsTheFlag) {
  EXPECT_EQ(key('s'), 1);
  EXPECT_EQ(status(), "Saved!");
  // Only bit 1 is cleared by a full save: 3 becomes 1. A failed save leaves 3.
  EXPECT_EQ(t()->modified, 1u);
  for (const char* file : FILES) EXPECT_TRUE(fs::is_regular_file(folder() + file)) << file;
  EXPECT_TRUE(temporaries().empty());
}

TEST_F(Save, ABlockedWriterFailsTheSaveAndTheOthersStillWrite) {
  home.write("edtest/edinfo", "old\n");
  fs::create_directory(folder() + "edinfo.tmp");  // blocks the writer, even for root
  EXPECT_EQ(editor_save(), 0);
  EXPECT_EQ(status(), "Save failed!");
  EXPECT_EQ(t()->modified, 3u);
  EXPECT_EQ(home.read("edtest/edinfo"), "old\n");
  // edinfo passes here through its old copy, which the blocked writer left in place.
  for (const char* file : FILES) EXPECT_TRUE(fs::is_regular_file(folder() + file)) << file;
  EXPECT_TRUE(temporaries().empty());

  fs::remove(folder() + "edinfo.tmp");
  fs::create_directory(folder() + "billboards.tmp");  // the first writer fails: the rest still run
  // With statues removed, finding it again after the save proves that its writer ran despite the
  // earlier failure.
  fs::remove(folder() + "statues");
  EXPECT_EQ(editor_save(), 0);
  EXPECT_EQ(status(), "Save failed!");
  EXPECT_TRUE(fs::is_regular_file(folder() + "statues"));
  // The first save left the old text, so changed text can only come from this one.
  EXPECT_NE(home.read("edtest/edinfo"), "old\n");
}

}  // namespace
