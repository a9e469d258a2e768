// Billboards, statues and flaggers: their records, their files and the
// writers that put them back.
#include <cmath>
#include <cstring>

#include "files/stream.h"
#include "gfx/gl_caps.h"
#include "physics/shape.h"
#include "race/track_fixture.h"
#include "race/track_objects.h"

namespace {

struct TrackObjects : TrackFixture {
  void SetUp() override {
    TrackFixture::SetUp();
    ASSERT_TRUE(load("flatloop"));
  }
  // Feeds text to one of the readers.
  static void read_with(void (*reader)(Stream*), const std::string& text) {
    // The stream is opened over the string's own bytes, which stay alive until it is closed here;
    // the readers leave closing to their caller.
    Stream* s = stream_open_memory(text.data(), text.size());
    reader(s);
    stream_close(s);
  }
  // Needs at least one billboard in the list. The reference points into the vector's items, so it
  // should be fetched again after an add.
  const Billboard& last_billboard() { return item<Billboard>(track.billboards, track.billboards.count - 1); }
  const Statue& last_statue() { return item<Statue>(track.statues, track.statues.count - 1); }
};

// A tint is exactly six hex digits, in either case, between two # signs: "#0a0B0c#x" gives 10, 11,
// 12 and the name "x". A prefix that is too short or holds another letter is no tint; it stays
// part of the name and the colour stays white.
TEST_F(TrackObjects, BillboardTints) {
  struct Case {
    const char* name;
    int tinted;
    unsigned char rgb[3];
    const char* texture;  // as kept
  } cases[] = {
      {"#ff0000#@bush.png", 1, {255, 0, 0}, "@bush.png"},
      {"#0a0B0c#x", 1, {10, 11, 12}, "x"},
      {"#ff00#@bush.png", 0, {255, 255, 255}, "#ff00#@bush.png"},
      {"#ff00zz#@bush.png", 0, {255, 255, 255}, "#ff00zz#@bush.png"},
      {"#ff0000#", 1, {255, 0, 0}, nullptr},
      {"@bush.png", 0, {255, 255, 255}, "@bush.png"},
  };
  for (const Case& c : cases) {
    // Emptied for each case so that the count of one below is this billboard's request alone.
    textures_asked.clear();
    int i = billboard_add(10, 2, 20, 1.5f, 3, c.name);
    EXPECT_EQ(i, track.billboards.count - 1);
    const Billboard& b = last_billboard();
    EXPECT_EQ(memcmp(b.tint, c.rgb, 3), 0) << c.name;
    EXPECT_EQ(b.tint[3], 255) << c.name;
    if (c.texture) {
      EXPECT_STREQ(b.texture_name, c.texture) << c.name;
      ASSERT_EQ(textures_asked.size(), 1u) << c.name;
      EXPECT_EQ(textures_asked[0], c.texture) << c.name;
    } else {
      EXPECT_EQ(b.texture_name, nullptr) << c.name;
      EXPECT_TRUE(textures_asked.empty()) << c.name;
    }
    // The second argument is a height above the ground, not an absolute one.
    EXPECT_FLOAT_EQ(b.y, terrain_height(track_terrain(), 10, 20) + 2) << c.name;
  }
}

TEST_F(TrackObjects, StatueMapsAreSoughtBesideTheTextureThenTheModel) {
  // SetUp doesn't reset this flag, so the test keeps the old value and puts it back at the end for
  // the tests that follow.
  int shaders = gl_caps.shaders_usable;
  gl_caps.shaders_usable = 1;
  textures_asked.clear();
  // None of these maps loads, so the whole search shows: "_norm" goes in before "-repeat", each
  // base is tried as .seq, .png and .ppm, first the texture's and then the model's, and "_spec"
  // follows the same way. That makes 1 + 6 + 6 = 13 requests.
  statue_add(20, 0, 20, 0, "@tuffblock.qm", "@straw-repeat.png", nullptr);
  const std::vector<std::string> repeating = {
      "@straw-repeat.png",      "@straw_norm-repeat.seq", "@straw_norm-repeat.png", "@straw_norm-repeat.ppm",
      "@tuffblock_norm.seq",    "@tuffblock_norm.png",    "@tuffblock_norm.ppm",    "@straw_spec-repeat.seq",
      "@straw_spec-repeat.png", "@straw_spec-repeat.ppm", "@tuffblock_spec.seq",    "@tuffblock_spec.png",
      "@tuffblock_spec.ppm"};
  EXPECT_EQ(textures_asked, repeating);
  textures_asked.clear();
  statue_add(20, 0, 20, 0, "@tuffblock.qm", "@tuffblock.png", nullptr);
  EXPECT_EQ(textures_asked[1], "@tuffblock_norm.seq");
  EXPECT_EQ(textures_asked[2], "@tuffblock_norm.png");
  EXPECT_EQ(textures_asked[3], "@tuffblock_norm.ppm");
  // The first map that loads is taken: the hay bale has both of its own.
  textures_asked.clear();
  Statue& bale = item<Statue>(track.statues, statue_add(20, 0, 20, 0, "@haybale.qm", "@haybale.png", nullptr));
  // Each search stops at its .png: neither the .ppm nor the model's name is tried. The recorder's
  // ids are places in this list, so the normal map gets 3 and the specular map 5.
  EXPECT_EQ(textures_asked, (std::vector<std::string>{"@haybale.png", "@haybale_norm.seq", "@haybale_norm.png",
                                                      "@haybale_spec.seq", "@haybale_spec.png"}));
  EXPECT_NE(bale.normal_map, 0u);
  EXPECT_NE(bale.specular_map, 0u);
  // Without shader programs, no maps are sought.
  gl_caps.shaders_usable = 0;
  textures_asked.clear();
  statue_add(20, 0, 20, 0, "@haybale.qm", "@haybale.png", nullptr);
  EXPECT_EQ(textures_asked, std::vector<std::string>{"@haybale.png"});
  gl_caps.shaders_usable = shaders;
}

TEST_F(TrackObjects, StatueLines) {
  textures_asked.clear();
  read_with(statues_read,
            "[30 1 40] 0.5 null @haybale.png @haybale.shp\n"
            "[40 0 40] 3.25 @haybale.qm @haybale.png @haybale.shp\n"
            "[50 0 40] -7 @tuffblock.qm @tuffblock.png @nothere.shp\n"
            "[70 0 40] 1e39 @tuffblock.qm @tuffblock.png @tuffblock.shp\n"
            "[80 0 40] 0 @tuffblock.qm @tuffblock.png @tuffblock.shp\n"
            "[60 0 40] nan @tuffblock.qm @tuffblock.png @tuffblock.shp\n"
            "[90 0 40] 0 @tuffblock.qm @tuffblock.png @tuffblock.shp\n");
  // Four of the seven lines are kept: x = 30, 40, 50 and 80. Counting back from the end skips the
  // statues that were there before.
  const Statue* s = &item<Statue>(track.statues, track.statues.count - 4);
  // A null model takes no textures.
  EXPECT_EQ(s[0].model, nullptr);
  // The texture stays 0 although the name of the file is kept for the writer.
  EXPECT_EQ(s[0].texture, 0u);
  EXPECT_EQ(s[0].model_name, nullptr);
  EXPECT_STREQ(s[0].texture_name, "@haybale.png");
  EXPECT_NE(s[0].shape, nullptr);
  EXPECT_FLOAT_EQ(s[0].y, terrain_height(track_terrain(), 30, 40) + 1);
  EXPECT_EQ(s[0].facing_distance, 0);
  // 3.25 and more: upright, turned toward the camera from 2^angle on.
  EXPECT_NEAR(s[1].facing_distance, 9.5137f, 1e-3);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(s[1].orientation[r][c], r == c ? 1.0f : 0.0f);
  EXPECT_NE(s[1].texture, 0u);
  // A missing shape is named; its name is still kept for the writer.
  EXPECT_EQ(s[2].shape, nullptr);
  EXPECT_STREQ(s[2].shape_name, "@nothere.shp");
  bool warned = false;
  for (const std::string& line : console_lines()) warned |= line == "Warning: missing shape file @nothere.shp";
  EXPECT_TRUE(warned);
  // The statue with an angle too large for a float is dropped; "nan" is no
  // number to the game and ends the file.
  EXPECT_EQ(s[3].x, 80);
  // Nothing was added after x = 80, so the well-formed line at x = 90, behind the "nan", was not
  // read.
  EXPECT_EQ(&s[3], &last_statue());
}

TEST_F(TrackObjects, FlaggerGatesAreClampedToTheCheckpoints) {
  int gates = track.timing_gate_count;
  // Raised so that clamping has a known top of 19, and put back before the first ASSERT, which
  // could leave the test early.
  track.timing_gate_count = 20;
  int before = track.flaggers.count;
  // The first line is the start flagger and the second the finish flagger; neither joins the list.
  // The third is an ordinary one with four gate numbers. The last has just three, so it is dropped
  // and the list grows by one.
  read_with(flaggers_read,
            "[1 0 1] [2 0 2] 0.5 6 3 a b c d e\n"
            "[3 0 3] 0.5 6 f g h i\n"
            "[4 0 4] 0.5 6 300 -5 -1 7 rest wave\n"
            "[5 0 5] 0.5 6 1 2 3 rest wave\n");
  track.timing_gate_count = gates;
  ASSERT_EQ(track.flaggers.count, before + 1);
  const Flagger& f = item<Flagger>(track.flaggers, before);
  // 300 is clamped to the last gate, 20 - 1 = 19, and -5 is raised to -1, the lowest value kept.
  EXPECT_EQ(f.gates[0], 19);
  EXPECT_EQ(f.gates[1], -1);
  EXPECT_EQ(f.gates[2], -1);
  EXPECT_EQ(f.gates[3], 7);
  EXPECT_EQ(track.start_flagger.walk_seconds, 3);
  EXPECT_EQ(track.start_flagger.a[0], 1);
  EXPECT_EQ(track.start_flagger.b[2], 2);
  // The finish flagger's billboard comes directly before this one, as billboards are added in the
  // order of the lines.
  EXPECT_EQ(track.finish_flagger.billboard, f.billboard - 1);
}

TEST_F(TrackObjects, NonFiniteObjectsAreDropped) {
  int billboards = track.billboards.count;
  // 1e39 is beyond the largest float, about 3.4e38. Only that line is lost; the reader goes on to
  // the next.
  read_with(billboards_read,
            "[1e39 0 1] 1 2 @bush.png\n"
            "[2 0 2] 1 2 @bush.png\n");
  EXPECT_EQ(track.billboards.count, billboards + 1);
  EXPECT_FLOAT_EQ(last_billboard().x, 2);
}

TEST_F(TrackObjects, WritersKeepEveryFileObjectAndItsNames) {
  // Taken before anything is added: the writers must give back exactly this text with one new line
  // at its end.
  std::string statues = read("statues"), billboards = read("billboards");
  // Objects whose files are missing keep their names.
  billboard_add(11, 0, 12, 1, 2, "#102030#@nowhere.png");
  statue_add(13, 0.5f, 14, 1, "@nowhere.qm", "@nowhere.png", "@nowhere.shp");
  ASSERT_EQ(billboards_write(), 1);
  ASSERT_EQ(statues_write(), 1);
  // The height written is the offset above the ground, and the tint goes back in front of the name
  // in its # form.
  EXPECT_EQ(read("billboards"), billboards + "[11.000000 0.000000 12.000000] 1.000000 2.000000 #102030#@nowhere.png\n");
  EXPECT_EQ(read("statues"), statues + "[13.000000 0.500000 14.000000] 1.000000 @nowhere.qm @nowhere.png @nowhere.shp\n");
  // The particles, the flaggers' billboards and the gate statues are not
  // in the files: reloading gives the same lists.
  int billboard_count = track.billboards.count, statue_count = track.statues.count;
  // Loading frees the track and reads the files just written. An object that a writer had wrongly
  // included would now be there twice and raise the counts.
  ASSERT_TRUE(load("flatloop"));
  EXPECT_EQ(track.billboards.count, billboard_count);
  EXPECT_EQ(track.statues.count, statue_count);
  EXPECT_STREQ(last_statue().shape_name, "@nowhere.shp");
  // The middle byte of 102030, so the tint has survived both the writing and the reading.
  EXPECT_EQ(last_billboard().tint[1], 0x20);
}

}  // namespace
