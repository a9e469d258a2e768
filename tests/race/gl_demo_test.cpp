// A recording of riders dressed from the game's data: the header carries
// their looks in the file's order, and playback dresses the replayed riders
// with the same four names in their places.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/app_state.h"
#include "files/index.h"
#include "files/paths.h"
#include "net/client.h"
#include "physics/build.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "race/demo.h"
#include "race/history.h"
#include "race/track.h"
#include "support/gl_fixture.h"
#include "support/testing.h"

namespace {

// Records two riders built with real textures, then reads the file back and builds a rider from
// what the header gave. The looks pass through three orders on the way: the arguments of
// rider_create, the fields of the header line and the members of DemoRider. Four different names
// for one rider show a swap at any of these steps. This one-entry list serves as the whole track
// list.
const char* TRACKS[] = {"quarnridge"};

// The members come in a needed order: data_home must exist before xdg takes its path. Both
// variables are set before SetUp runs, so the search folders and the file index, reset there, are
// built for the temporary folder.
struct GlDemoTest : GlAssetsTest {
  TempFolder data_home;
  EnvGuard xdg{"XDG_DATA_HOME", data_home.path.c_str()};
  EnvGuard vl_home{"VL_HOME", VELMORA_BUILD_DIR};

  void SetUp() override {
    GlAssetsTest::SetUp();
    std::filesystem::create_directories(data_home.path + "Velmora");
    search_folders_reset_for_test();
    file_index_reset_for_test();
    ASSERT_TRUE(physics_world_open());
    track_list = {TRACKS, TRACKS, 1};
    track.folder_name = "quarnridge";
    race_state.time_trial = 0;
    race_state.duration_ticks = 0;
    race_state.laps = 3;
    race_state.drop_tick = 1700;
    race_state.tick = 0;
    history_clear_all();
  }
  // The files are closed and the riders destroyed while the physics world still exists. demo_path
  // is cleared because it points into a string of the test body, which is gone by now.
  void TearDown() override {
    demo_write_close();
    demo_read_close();
    app_state.demo_path = nullptr;
    for (int s = 0; s < RACE_SLOTS; s++) {
      rider_destroy(race_state.riders[s]);
      race_state.riders[s] = nullptr;
    }
    net_client.riders[0] = NetRiderInfo{};
    net_client.riders[1] = NetRiderInfo{};
    track_list = {nullptr, nullptr, 0};
    track.folder_name = nullptr;
    physics_world_close();
    search_folders_reset_for_test();
    file_index_reset_for_test();
    GlAssetsTest::TearDown();
  }
  // Gives a null name a text of its own, so that a missing texture shows up as a readable
  // mismatch.
  static const char* text(const char* name) { return name ? name : "(none)"; }
};

TEST_F(GlDemoTest, LooksGoIntoTheHeaderAndComeBackInTheirPlaces) {
  // The head texture is the second look in this call but the last field in the file, where the
  // order is body, bike, wheels, head.
  Rider* local = rider_create("crf450(2011)", 0, "7", "@rider_body-red.png", "@rider_head-red.png",
                              "@crf450-alt1.png", "@wheels-gold.png");
  Rider* robot = rider_create("kx125", 1, "42", nullptr, nullptr, nullptr, nullptr);
  ASSERT_STREQ(text(rider_bike_texture_name(local)), "@crf450-alt1.png");
  ASSERT_STREQ(text(rider_wheels_texture_name(robot)), "@wheels.png");
  // A rider without names gets default ones, and those are recorded too. With the texture number
  // at 0 the bike's field must stay empty in the header instead of naming a skin that is not
  // shown.
  robot->bike_texture = 0;  // its bike skin did not load
  race_state.riders[0] = local;
  race_state.kinds[0] = RIDER_LOCAL;
  race_state.riders[1] = robot;
  race_state.kinds[1] = RIDER_ROBOT;
  net_client.riders[0].name = "Ann";
  net_client.riders[1].name = "Roborider";

  demo_write_open();
  demo_write_block(1);
  demo_write_close();
  std::string path = data_home.path + "Velmora/demos/default.vldemo";
  std::string file = file_read_all(path);
  const std::string header =
      "VL06 2 0 3 1700\nquarnridge\n"
      "crf450(2011)|@rider_body-red.png|@crf450-alt1.png|@wheels-gold.png|@rider_head-red.png\n7\nAnn\n\n"
      "kx125|@rider_body.png||@wheels.png|@rider_head.png\n42\nRoborider\n\n";
  ASSERT_GE(file.size(), header.size());
  EXPECT_EQ(file.substr(0, header.size()), header);

  app_state.demo_path = path.c_str();
  ASSERT_EQ(demo_read_open(), 1);
  const DemoRider& d = demo.riders[0];
  // This rider is not entered in race_state.riders, so TearDown does not reach it and the test
  // destroys it itself.
  Rider* replayed = rider_create(d.bike, 5, d.number, d.body_texture, d.head_texture, d.bike_texture, d.wheels_texture);
  EXPECT_STREQ(text(rider_body_texture_name(replayed)), "@rider_body-red.png");
  EXPECT_STREQ(text(rider_head_texture_name(replayed)), "@rider_head-red.png");
  EXPECT_STREQ(text(rider_bike_texture_name(replayed)), "@crf450-alt1.png");
  EXPECT_STREQ(text(rider_wheels_texture_name(replayed)), "@wheels-gold.png");
  EXPECT_STREQ(rider_number(replayed), "7");
  // The empty field comes back as null and not as an empty name.
  EXPECT_EQ(demo.riders[1].bike_texture, nullptr);
  rider_destroy(replayed);
}

}  // namespace
