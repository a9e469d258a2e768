/*
 * Checks how the lists of tracks, demos and video modes are built from file names, "desc" files
 * and display modes, and how the stock shapes are compared with a digest. Most tests hand in a
 * made-up index that ends in a null pointer and read the result from the global lists. The demo
 * test also changes files on disk, to tell a fresh search from the index taken at start-up. The
 * last two tests work on the built data instead.
 */
#include "app/discovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/app_state.h"
#include "files/index.h"
#include "platform/display.h"
#include "support/app_fixture.h"
#include "support/temp_home.h"
#include "ui/settings.h"

namespace {

// The home starts without the built data, so the sample track can't get into the lists. The lists
// are global and are dropped after each test.
struct DiscoveryTest : testing::Test {
  TempHome home{false};
  void SetUp() override { app_records_reset(); }
  void TearDown() override {
    discovery_reset();
    app_records_reset();
  }
  // Copies the list into strings, so a result can be compared whole.
  std::vector<std::string> folders() const {
    return std::vector<std::string>(track_list.track_folders, track_list.track_folders + track_list.count);
  }
  std::vector<std::string> names() const {
    return std::vector<std::string>(track_list.track_names, track_list.track_names + track_list.count);
  }
  int discover(std::vector<const char*> index) {
    // tracks_discover gets no count, so the null pointer marks the end of the index.
    index.push_back(nullptr);
    return tracks_discover(index.data());
  }
};

TEST_F(DiscoveryTest, EveryPackedTerrainIsATrack) {
  // The ending must match exactly and in lower case, which rules out e, f, g and h. The bare
  // "terrain.hf" has no folder to name a track by, while x/y shows that a deeper folder counts
  // with its whole path.
  int n = discover({"a/terrain.hf", "b/terrain.hf.gz", "c/terrain.hf.scram", "d/terrain.hf.gz.scram",
                    "e/TERRAIN.HF", "f/terrain.hf.GZ", "g/terrain.hfx", "h/terrain.png", "terrain.hf",
                    "x/y/terrain.hf"});
  EXPECT_EQ(n, 5);
  EXPECT_EQ(folders(), (std::vector<std::string>{"a", "b", "c", "d", "x/y"}));
  // Without a "desc" a track goes by its folder name.
  EXPECT_EQ(names(), folders());
  EXPECT_EQ(track_choice.option_count, 5);
  EXPECT_STREQ(track_choice.options[4], "x/y");
}

TEST_F(DiscoveryTest, LongNamesAreTheFirstLineOfDesc) {
  home.write("a/desc", "Alpha Ridge\r\nsecond line\n");
  // The length of 12 is needed: without it the string would end at the zero byte, and the file
  // would not show that a name stops there.
  home.write("b/desc", std::string("Bravo\0hidden", 12));
  home.write("c/desc", "Charlie");
  home.write("d/desc", std::string(2000, 'D') + "\n");
  discover({"a/terrain.hf", "b/terrain.hf", "c/terrain.hf", "d/terrain.hf"});
  // The titles are already in alphabetical order, so the sorted list still runs a, b, c, d.
  std::vector<std::string> got = names();
  EXPECT_EQ(got[0], "Alpha Ridge");
  EXPECT_EQ(got[1], "Bravo");
  EXPECT_EQ(got[2], "Charlie");
  EXPECT_EQ(got[3], std::string(1023, 'D'));  // at most 1023 bytes
}

// "Alpha" comes before "alphabet" and "BETA" before "beta track", since the shorter name wins once
// the letters in common are equal. Bytes must be compared as unsigned, or those above 127 would
// count as negative and come first.
TEST_F(DiscoveryTest, SortedWithoutLetterCaseAPrefixFirst) {
  home.write("one/desc", "beta track\n");
  home.write("two/desc", "Alpha\n");
  home.write("three/desc", "alphabet\n");
  home.write("four/desc", "\xC3\xA9toile\n");  // bytes above 127 sort after the letters
  home.write("five/desc", "BETA\n");
  discover({"one/terrain.hf", "two/terrain.hf", "three/terrain.hf", "four/terrain.hf", "five/terrain.hf"});
  EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "alphabet", "BETA", "beta track", "\xC3\xA9toile"}));
  EXPECT_EQ(folders(), (std::vector<std::string>{"two", "three", "five", "one", "four"}));
}

// The exchange sort is not stable: a and b both "Same", c "Alpha" come out
// c, b, a (a stable sort would give c, a, b).
TEST_F(DiscoveryTest, TheExchangeSortOrdersEqualNames) {
  home.write("a/desc", "Same\n");
  home.write("b/desc", "Same\n");
  home.write("c/desc", "Alpha\n");
  // Traced: the first place is compared with b, which is equal, so nothing moves. Then "Alpha" is
  // smaller and c changes places with a, which puts a behind b.
  discover({"a/terrain.hf", "b/terrain.hf", "c/terrain.hf"});
  EXPECT_EQ(folders(), (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(DiscoveryTest, OneFolderInTwoPackedFormsIsOneTrack) {
  discover({"a/terrain.hf", "a/terrain.hf.gz", "b/terrain.hf"});
  EXPECT_EQ(folders(), (std::vector<std::string>{"a", "b"}));
}

// The selection carries over from one case to the next, so their order matters. "a" selects 2 and
// "b" selects 1; then a wrong letter case, a title and a null name match nothing and leave the 1
// alone.
TEST_F(DiscoveryTest, TrackSelectionByExactFolder) {
  home.write("a/desc", "Same\n");
  home.write("b/desc", "Same\n");
  home.write("c/desc", "Alpha\n");
  discover({"a/terrain.hf", "b/terrain.hf", "c/terrain.hf"});  // c, b, a
  struct Case {
    const char* name;
    int matched;
    int selected;
  } cases[] = {{"a", 1, 2}, {"b", 1, 1}, {"C", 0, 1}, {"Alpha", 0, 1}, {nullptr, 0, 1}, {"c", 1, 0}};
  track_choice.selected = 1;
  for (const Case& c : cases) {
    EXPECT_EQ(track_select(c.name), c.matched) << (c.name ? c.name : "none");
    EXPECT_EQ(track_choice.selected, c.selected) << (c.name ? c.name : "none");
  }
}

// A title is the file name without its folders and its last extension, so "b.c" keeps its dot and
// a bare ".vldemo" gives an empty title. The folder and the extension must match in lower case,
// and a packed demo is not listed.
TEST_F(DiscoveryTest, DemoNames) {
  std::vector<const char*> index = {"demos/a.vldemo", "demos/.vldemo", "demos/sub/b.c.vldemo", "demos/x.VLDEMO",
                                    "other/d.vldemo", "Demos/e.vldemo", "demos/f.vldemo.gz", nullptr};
  demos_discover(index.data());
  ASSERT_EQ(demo_list.count, 3);
  EXPECT_STREQ(demo_list.demo_files[0], "demos/a.vldemo");
  EXPECT_STREQ(demo_list.demo_titles[0], "a");
  EXPECT_STREQ(demo_list.demo_titles[1], "");
  EXPECT_STREQ(demo_list.demo_titles[2], "b.c");
}

// Demos are found as they are now: at start-up just as the index lists
// them; later a demo recorded into the home folder is found and one removed
// from it is not, while those of the other search folders stay.
TEST_F(DiscoveryTest, DemosAreFoundAsTheyAreNow) {
  // Writes into the data folder, the search folder behind the home, and makes the folders on the
  // way as needed.
  auto data = [&](const std::string& name) {
    std::string path = home.temp.path + "data/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    file_write_all(path, "demo");
  };
  // The names are copied, so the list from start-up can still be compared after later searches
  // have rebuilt demo_list.
  auto listed = [] { return std::vector<std::string>(demo_list.demo_files, demo_list.demo_files + demo_list.count); };
  for (const char* name : {"demos/b.vldemo", "demos/D.vldemo", "demos/sub/c.vldemo", "demos/notes.txt"})
    home.write(name, "demo");
  // b lies in both folders and must be listed once.
  for (const char* name : {"demos/a.vldemo", "demos/b.vldemo", "demos/e.vldemo"}) data(name);
  demos_discover(file_index_names());
  const std::vector<std::string> at_start = listed();
  EXPECT_EQ(at_start, (std::vector<std::string>{"demos/a.vldemo", "demos/b.vldemo", "demos/D.vldemo",
                                                "demos/e.vldemo", "demos/sub/c.vldemo"}));
  // With nothing changed on disk the fresh search must give the same names in the same order as
  // the index.
  demos_find();
  EXPECT_EQ(listed(), at_start);
  EXPECT_STREQ(demo_list.demo_titles[2], "D");

  // A race recorded with a backup made, and two demos deleted by hand: b
  // is still among the data.
  home.write("demos/default.vldemo", "demo");
  home.write("demos/default00.vldemo", "demo");
  // D was only in the home folder and disappears. The b removed next has a copy in the data
  // folder, so its name stays in the list.
  std::filesystem::remove(home.home + "demos/D.vldemo");
  std::filesystem::remove(home.home + "demos/b.vldemo");
  demos_find();
  EXPECT_EQ(listed(), (std::vector<std::string>{"demos/a.vldemo", "demos/b.vldemo", "demos/default.vldemo",
                                                "demos/default00.vldemo", "demos/e.vldemo", "demos/sub/c.vldemo"}));
  EXPECT_STREQ(demo_list.demo_titles[3], "default00");
  // The index itself still lists what start-up saw.
  demos_discover(file_index_names());
  EXPECT_EQ(listed(), at_start);
}

// The first mode has a depth of 32, so the 16-bit mode is left out. An entry of zeros ends the
// array.
TEST_F(DiscoveryTest, VideoModesOfTheFirstModesDepth) {
  ZentDisplayMode modes[] = {{1920, 1080, 32}, {1024, 768, 16}, {800, 600, 32}, {0, 0, 0}};
  video_mode_choice.selected = 1;
  video_modes_build(modes);
  ASSERT_EQ(video_modes.count, 4);
  EXPECT_STREQ(video_modes.options[0], "Default Fullscreen");
  EXPECT_STREQ(video_modes.options[1], "Windowed");
  EXPECT_STREQ(video_modes.options[2], "1920x1080");
  EXPECT_STREQ(video_modes.options[3], "800x600");
  // Two fixed entries come before the real modes, so 800x600 stands at index 3. The entry for the
  // default mode has a width of 0.
  EXPECT_EQ(video_modes.sizes[3][0], 800);
  EXPECT_EQ(video_modes.sizes[3][1], 600);
  EXPECT_EQ(video_modes.sizes[0][0], 0);
  EXPECT_EQ(video_mode_choice.option_count, 4);
  // The choice made before the list was built is still in place afterwards.
  EXPECT_EQ(video_mode_choice.selected, 1);
  // An empty array and a null pointer both leave just the two fixed entries.
  ZentDisplayMode none[] = {{0, 0, 0}};
  video_modes_build(none);
  EXPECT_EQ(video_mode_choice.option_count, 2);
  video_modes_build(nullptr);
  EXPECT_EQ(video_mode_choice.option_count, 2);
}

// The game's own folder holds the one sample track, in its archive.
TEST(BuiltDataTest, TheTrackListIsTheSampleTrack) {
  TempHome home(true);
  app_records_reset();
  ASSERT_EQ(tracks_discover(file_index_names()), 1);
  EXPECT_STREQ(track_list.track_folders[0], "quarnridge");
  EXPECT_STREQ(track_list.track_names[0], "Quarn Ridge");
  discovery_reset();
}

// The stock shapes of the built data match the build's digest; a changed
// shape in the home folder does not.
TEST(StockShapesTest, TheBuiltShapesAreTheShippedOnes) {
  std::string header = file_read_all(std::string(VELMORA_BUILD_DIR) + "/generated/stock_shapes_digest.h");
  size_t quote = header.find('"');
  ASSERT_NE(quote, std::string::npos);
  // The digest is the 40 characters that follow the first quote in the generated header.
  std::string digest = header.substr(quote + 1, 40);
  stock_shapes_digest = digest.c_str();
  {
    TempHome home(true);
    EXPECT_EQ(stock_shapes_check(), 1);
    EXPECT_EQ(app_state.stock_shapes_ok, 1);
  }
  {
    TempHome home(true);
    // The file in the home folder takes the place of the built shape of the same name, so the
    // digest no longer matches.
    home.write("generic_rider.shp", "changed\n");
    EXPECT_EQ(stock_shapes_check(), 0);
    EXPECT_EQ(app_state.stock_shapes_ok, 0);
  }
  // The global points into the local string digest, so it is set to something else before that
  // string goes away.
  stock_shapes_digest = "";
  app_state.stock_shapes_ok = 0;
}

}  // namespace
