// A rider dressed from the game's data with a GL context: skins, the part
// models that go with them, the fallbacks to the bike's own skin and the
// number plate.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "assets/model_cache.h"
#include "assets/textures.h"
#include "files/index.h"
#include "files/paths.h"
#include "files/stream.h"
#include "physics/build.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "support/gl_fixture.h"
#include "support/testing.h"

namespace {

struct GlLooksTest : GlAssetsTest {
  TempFolder data_home;
  EnvGuard xdg{"XDG_DATA_HOME", data_home.path.c_str()};
  EnvGuard vl_home{"VL_HOME", VELMORA_BUILD_DIR};

  void SetUp() override {
    GlAssetsTest::SetUp();
    models_reset_for_test();
    std::filesystem::create_directories(data_home.path + "Velmora");
    search_folders_reset_for_test();
    file_index_reset_for_test();
    ASSERT_TRUE(physics_world_open());
  }
  void TearDown() override {
    physics_world_close();
    models_reset_for_test();
    search_folders_reset_for_test();
    file_index_reset_for_test();
    GlAssetsTest::TearDown();
  }
  // A copy of a skin of the data under another name in the home folder.
  void skin_copy(const char* from, const char* to) {
    unsigned id = texture_load(from);
    ASSERT_NE(id, 0u) << from;
    std::string bytes;
    Stream* s = stream_open(from, "rb");
    ASSERT_NE(s, nullptr);
    char block[65536];
    int got;
    while ((got = stream_read(s, block, sizeof block)) > 0) bytes.append(block, (size_t)got);
    stream_close(s);
    file_write_all(data_home.path + "Velmora/" + to, bytes);
    file_index_reset_for_test();
  }
  static const char* name_or_none(const char* name) { return name ? name : "(none)"; }
};

TEST_F(GlLooksTest, SkinsAndTheirPartsWithTheBikesOwnAsTheFallback) {
  skin_copy("@crf450.png", "crf450-red-2014.png");
  struct Case {
    const char* bike;
    const char* skin;
    const char* texture;  // the skin that dresses the bike
    const char* frame;
  } cases[] = {
      {"crf450(2011)", nullptr, "@crf450.png", "@crf450_frame.qm"},
      {"crf450(2011)", "@crf450-alt1.png", "@crf450-alt1.png", "@crf450_frame.qm"},  // no variant: stock parts
      // The skin loads but its frame variant does not: the bike's own skin.
      {"crf450(2011)", "@crf450-red-2014.png", "@crf450.png", "@crf450_frame.qm"},
      {"crf450(2011)", "@missing.png", "@crf450.png", "@crf450_frame.qm"},
      // Names from outside stay below the search folders.
      {"crf450(2011)", "@../Velmora/crf450-red-2014.png", "@crf450.png", "@crf450_frame.qm"},
      {"crf450(2011)", "/etc/hostname", "@crf450.png", "@crf450_frame.qm"},
      // The rs50s ride on the 125s' parts and skins.
      {"rs50rm", nullptr, "@rm125.png", "@rm125_frame.qm"},
  };
  for (const Case& c : cases) {
    Rider* r = rider_create(c.bike, 0, "42", nullptr, nullptr, c.skin, nullptr);
    EXPECT_STREQ(name_or_none(rider_bike_texture_name(r)), c.texture) << name_or_none(c.skin);
    ASSERT_NE(r->frame_model, nullptr) << name_or_none(c.skin);
    EXPECT_STREQ(model_name(r->frame_model), c.frame);
    EXPECT_NE(r->fork_upper_model, nullptr);
    EXPECT_NE(r->swingarm_model, nullptr);
    EXPECT_NE(r->front_wheel_model, nullptr);
    EXPECT_NE(r->body_model, nullptr);
    EXPECT_NE(r->head_model, nullptr);
    EXPECT_STREQ(name_or_none(rider_wheels_texture_name(r)), "@wheels.png");
    EXPECT_STREQ(name_or_none(rider_body_texture_name(r)), "@rider_body.png");
    EXPECT_STREQ(name_or_none(rider_head_texture_name(r)), "@rider_head.png");
    rider_destroy(r);
  }
}

TEST_F(GlLooksTest, TheNumberPlateBelongsToTheRider) {
  int64_t before = texture_memory_used;
  Rider* r = rider_create("kx125", 3, "123456789", nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(rider_number(r), "1234567");
  ASSERT_NE(r->number_plate_texture, 0u);
  EXPECT_TRUE(glIsTexture(r->number_plate_texture));
  unsigned plate = r->number_plate_texture;
  int64_t with_plate = texture_memory_used;
  rider_destroy(r);
  EXPECT_FALSE(glIsTexture(plate));
  EXPECT_EQ(with_plate - texture_memory_used, 87381);
  (void)before;
}

}  // namespace
