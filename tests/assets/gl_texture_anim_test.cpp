/*
 * Animated .seq textures and link files are loaded by name, and the shown image, the tables and
 * the console are checked. Images differ in their red value, so one byte of the texture tells
 * which image is up. A load uploads the first image, and textures_animate then picks another from
 * the race tick. Generations decide which textures a purge removes together with their animations.
 */
#include "assets/texture_anim.h"

#include <string>
#include <vector>

#include "asset_fixture.h"
#include "core/detail.h"
#include "support/gl_fixture.h"

using namespace asset_fixture;

namespace {

struct AnimatedTextureTest : GlAssetsTest {
  DataFolders data;
  void SetUp() override {
    GlAssetsTest::SetUp();
    // The last test expects this texture in place of links that lead nowhere.
    data.put("colors/white.png", png_of(solid(8, 8, 3, 255, 255, 255), 8, 8, 3));
  }
  void TearDown() override {
    detail_params.debug_level = 0;
    GlAssetsTest::TearDown();
  }
  // The shade goes in red alone, the byte that shown() reads back.
  static std::string q7_image(uint8_t shade) { return "Q7" + q7_body(solid(4, 4, 4, shade, 0, 0), 4, 4); }
  static uint8_t shown(unsigned id) { return level_pixels(id, 0)[0]; }
};

TEST_F(AnimatedTextureTest, TheRaceTickPicksTheImage) {
  // Three images are listed in order for 4 ticks each, so the list starts over after 12 ticks.
  data.put("flag-repeat.seq", "ANIM1 3 3 4 1\n0 1 2\n" + q7_image(10) + q7_image(20) + q7_image(30));
  unsigned id = texture_load("@flag-repeat.seq");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(texture_parameter(id, GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(shown(id), 10);
  // Tick 9 is in entry 9 / 4 = 2. Tick 17 gives 4, which wraps round to entry 1. A tick below zero
  // shows the first image.
  struct Step {
    int tick;
    uint8_t shade;
  } steps[] = {{3, 10}, {4, 20}, {9, 30}, {12, 10}, {-5, 10}, {17, 20}};
  for (const Step& s : steps) {
    textures_animate(s.tick);
    EXPECT_EQ(shown(id), s.shade) << s.tick;
    // every level follows
    EXPECT_EQ(level_pixels(id, 2)[0], s.shade) << s.tick;
  }

  // Paused, it keeps its image; restarted at 100 it starts its list there.
  texture_anim_pause(id);
  // Running, tick 24 would be back at the first image with shade 10; paused, it stays on the 20
  // from tick 17.
  textures_animate(24);
  EXPECT_EQ(shown(id), 20);
  // Ticks now count from 100, and 90 lies before that, so the first image is shown.
  texture_anim_start(id, 100);
  textures_animate(90);
  EXPECT_EQ(shown(id), 10);

  // An entry naming the image already shown uploads nothing: a texture
  // changed behind the animation's back stays changed.
  uint8_t scribble[4 * 4 * 4] = {77};
  glBindTexture(GL_TEXTURE_2D, id);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, scribble);
  // Two ticks after the start is still entry 0, so nothing is uploaded; at 104 entry 1 begins and
  // overwrites the scribble.
  textures_animate(102);
  EXPECT_EQ(shown(id), 77);
  textures_animate(104);
  EXPECT_EQ(shown(id), 20);
}

TEST_F(AnimatedTextureTest, BrokenAnimationsYieldNoTexture) {
  data.put("odd.png", png_of(solid(8, 8, 4, 1, 1, 1), 8, 8, 4));
  // The first image is 4 x 4 and the second 8 x 8. The failure must leave neither a texture nor an
  // animation behind.
  data.put("broken.seq", "ANIM1 2 2 4 1\n0 1\n" + q7_image(10) + "PNG @odd.png\n");
  ConsoleMark mark;
  EXPECT_EQ(texture_load("@broken.seq"), 0u);
  EXPECT_EQ(mark.lines(), std::vector<std::string>{"Width/height mismatch reading .seq"});
  EXPECT_EQ(texture_table.count, 0);
  EXPECT_EQ(texture_anim_table.count, 0);
}

TEST_F(AnimatedTextureTest, PurgedTexturesTakeTheirAnimationsAlong) {
  data.put("a.seq", "ANIM1 1 1 4 1\n0\n" + q7_image(10));
  data.put("b.seq", "ANIM1 1 1 4 1\n0\n" + q7_image(20));
  asset_generation = 1;
  unsigned a = texture_load("@a.seq");
  unsigned b = texture_load("@b.seq");
  asset_generation = 2;
  // This request stamps b with the new generation, which is what saves it from the purge.
  EXPECT_EQ(texture_load("@b.seq"), b);
  detail_params.debug_level = 1;
  ConsoleMark mark;
  textures_purge();
  std::vector<std::string> want = {"deleting tid " + std::to_string(a) + " (@a.seq)",
                                   "deleting anim 0 for tid " + std::to_string(a)};
  EXPECT_EQ(mark.lines(), want);
  // The remaining animation moves up to slot 0, so a slot number does not stay valid across a
  // purge.
  ASSERT_EQ(texture_anim_table.count, 1);
  EXPECT_EQ(static_cast<TextureAnim**>(texture_anim_table.items)[0]->texture, b);
}

TEST_F(AnimatedTextureTest, LinksStandForTheirTargetOnceRead) {
  data.put("skins/blue.png", png_of(solid(4, 4, 3, 0, 0, 200), 4, 4, 3));
  // Blank lines and spaces around the target are skipped.
  data.put("skins/team.png", "LINK\n\n   @skins/blue.png  \n\n");
  unsigned id = texture_load("@skins/team.png");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(texture_load("@skins/blue.png"), id);
  EXPECT_STREQ(texture_alias_target("@skins/team.png"), "@skins/blue.png");
  // The link file is not read again, and makes no entry of its own.
  data.remove("skins/team.png");
  // The link is remembered by name, so it still resolves with its file gone, with or without the
  // prefix.
  EXPECT_EQ(texture_load("@skins/team.png"), id);
  EXPECT_EQ(texture_load("!@skins/team.png"), id);
  EXPECT_EQ(texture_table.count, 1);
}

TEST_F(AnimatedTextureTest, CyclesAndDeadLinksAnswerWhiteEveryTime) {
  data.put("a.png", "LINK @b.png");
  data.put("b.png", "LINK @a.png");
  data.put("dead.png", "LINK @nowhere.png");
  data.put("self.png", "LINK !@self.png");
  unsigned white = texture_load("@colors/white.png");
  ASSERT_NE(white, 0u);
  // The second request meets whatever the first one left in memory and has to give the same
  // answer.
  for (const char* name : {"@a.png", "@b.png", "@dead.png", "@self.png"})
    for (int request = 0; request < 2; request++) EXPECT_EQ(texture_load(name), white) << name << " " << request;
}

}  // namespace
