/*
 * Feeds short tileinfo and texturelist texts to their readers and checks the tile table they fill
 * in the terrain, the warnings they print and the friction and rolling resistance looked up from
 * it by speed. The fixture replaces the global ground_assets with fakes before each test, so no
 * image file is needed, and puts the saved loader back afterwards. Warnings are taken as the
 * console lines printed since a mark, so the mark has to be set before the text is read. Several
 * tests read more than once into the same terrain, and each read fills the table again from tile
 * 0.
 */
#include "terrain/tileinfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ground_fixture.h"
#include "terrain/ground_assets.h"
#include "text_stream.h"

namespace {

// Textures and images by name, numbered in the order they are first asked
// for; names containing "missing" do not load.
struct FakeAssets {
  // The map lives as long as the process and is not cleared between tests, so a name's number
  // depends on what ran earlier. Tests therefore compare with texture(name) and not with a fixed
  // number.
  static std::map<std::string, unsigned>& ids() {
    static std::map<std::string, unsigned> m;
    return m;
  }
  // Asking twice for a name gives the same number, so a test can ask again after the read and
  // compare with what the terrain holds. 0 means the load failed.
  static unsigned texture(const char* name) {
    if (strstr(name, "missing")) return 0;
    auto& m = ids();
    auto found = m.find(name);
    if (found != m.end()) return found->second;
    // Taken before the insertion below: the first name gets 1, which leaves 0 free for a failed
    // load.
    unsigned id = (unsigned)m.size() + 1;
    m[name] = id;
    return id;
  }
  // All images point to one static block that outlives the call, so only the width differs between
  // names. A missing image returns 0 and leaves out untouched.
  static int image(const char* name, GroundImage* out) {
    static const uint8_t pixels[4] = {1, 2, 3, 4};
    if (strstr(name, "missing")) return 0;
    out->pixels = pixels;
    out->width = (int)texture(name);  // tells the images apart
    out->height = 1;
    return 1;
  }
};

int tileinfo_named(Terrain* terrain, Stream* stream) { return tileinfo_read(terrain, stream, "track/tileinfo"); }
int texturelist_named(Terrain* terrain, Stream* stream) {
  return texturelist_read(terrain, stream, "track/texturelist");
}

struct TileinfoTest : ::testing::Test {
  // Initialised when the fixture is built, before SetUp overwrites the global, so it holds the
  // loader that TearDown must restore.
  GroundAssetLoader saved = ground_assets;
  TerrainPtr terrain = ground_make(6, 2.0f, [](int, int) { return 0.0f; });
  void SetUp() override {
    ground_assets = {FakeAssets::texture, FakeAssets::image};
    // The reader picks texture numbers or pixel images by this method, so a test that wants images
    // must change it before it reads.
    terrain->method = GROUND_TEXTURE_DIRECT;
  }
  void TearDown() override { ground_assets = saved; }
  // Returns only the lines printed by this read. The reader is expected to return 1 even when
  // lines of the text are bad, since those only warn. The check is an EXPECT because a gtest
  // ASSERT cannot be used in a function that returns a value.
  std::vector<std::string> read(const std::string& text) {
    int mark = console_ring.next;
    EXPECT_EQ(read_text(tileinfo_named, terrain.get(), text), 1);
    return console_since(mark);
  }
};

TEST_F(TileinfoTest, CurvePointsAreSortedAndInterpolatedInTheSquaredSpeed) {
  // The faster point is given first, so finding 5 before 30 below shows that the reader sorted
  // them.
  read("texture @dirt.png\nfriction 1.2 30\nfriction 0.8 5\naddtile\n");
  ASSERT_EQ(terrain->tile_count, 1);
  const TileProperties* tile = &terrain->tile_properties[0];
  EXPECT_FLOAT_EQ(tile->friction_speeds[0], 5);
  EXPECT_FLOAT_EQ(tile->friction_speeds[1], 30);
  // A speed of 0 marks the end of the points in use.
  EXPECT_FLOAT_EQ(tile->friction_speeds[2], 0);
  // Outside the points the nearest end value holds. At 20 the share is (400 - 25) / (900 - 25) =
  // 0.4286, giving about 0.971; interpolating in the plain speed would give 0.8 + 0.4 * 15 / 25 =
  // 1.04, so this case tells the two apart.
  const float cases[][2] = {
      {0, 0.8f}, {3, 0.8f}, {5, 0.8f}, {20, 0.8f + 0.4f * (400 - 25) / (900 - 25)}, {30, 1.2f}, {45, 1.2f},
  };
  for (auto& c : cases) EXPECT_NEAR(tile_friction(tile, c[0]), c[1], 1e-6) << c[0];
  EXPECT_EQ(terrain->tile_textures[0], FakeAssets::texture("@dirt.png"));
}

TEST_F(TileinfoTest, RollingResistanceIsLinearInSpeedAndDefaultsAreConstant) {
  // The first addtile closes the tile with the two points. The second follows at once, so its tile
  // shows that the figures start from the defaults again and are not carried over.
  read("roll_resist 2 6 10\nroll_resist 4 10 20\naddtile\naddtile\n");
  ASSERT_EQ(terrain->tile_count, 2);
  struct Case {
    float speed, a, b;
  };
  // Speed 15 lies halfway between 10 and 20 and gives 3 and 8, halfway between the figures.
  // Interpolating in the squared speed would give about 2.83 for the first.
  const Case cases[] = {{0, 2, 6}, {10, 2, 6}, {15, 3, 8}, {20, 4, 10}, {99, 4, 10}};
  for (const Case& c : cases) {
    float ab[2];
    tile_roll_resist(&terrain->tile_properties[0], c.speed, ab);
    EXPECT_FLOAT_EQ(ab[0], c.a) << c.speed;
    EXPECT_FLOAT_EQ(ab[1], c.b) << c.speed;
  }
  // The second tile has only defaults: one point, constant.
  for (float s : {0.0f, 1.0f, 50.0f}) {
    float ab[2];
    tile_roll_resist(&terrain->tile_properties[1], s, ab);
    EXPECT_FLOAT_EQ(ab[0], 5);
    EXPECT_FLOAT_EQ(ab[1], 15);
    EXPECT_FLOAT_EQ(tile_friction(&terrain->tile_properties[1], s), 1.0f);
  }
  const float* e = terrain->tile_properties[1].erode;
  EXPECT_FLOAT_EQ(e[ERODE_DEPTH], 1);
  EXPECT_FLOAT_EQ(e[ERODE_UPPER], 150);
  EXPECT_FLOAT_EQ(e[ERODE_ON_SPEED], 15);
}

TEST_F(TileinfoTest, BadLinesWarnAndAreIgnored) {
  // The lines come without an addtile, which the loop appends. The warnings must match in full, in
  // number and in order.
  struct Case {
    const char* lines;
    std::vector<std::string> warnings;
  };
  std::string nine;
  // The speeds run from 1 to 9, so the points can be told apart when checking which of them were
  // kept. A curve holds eight, so one warning is due.
  for (int k = 1; k <= 9; k++) nine += "friction 1 " + std::to_string(k) + "\n";
  std::string nine_roll;
  for (int k = 1; k <= 9; k++) nine_roll += "roll_resist 1 2 " + std::to_string(k) + "\n";
  // A tile has room for four roosts, so only the fifth line warns.
  const std::string five_roosts = "roost\nroost\nroost\nroost\nroost\n";
  // Besides words in place of numbers, the cases cover lines with too few numbers. The last one
  // shows that lines of blanks, tabs or a carriage return pass silently and that keywords are
  // case-sensitive: 'Friction' is unknown.
  const Case cases[] = {
      {nine.c_str(), {"tileinfo warning: too many friction points\n"}},
      {nine_roll.c_str(), {"tileinfo warning: too many roll_resist points\n"}},
      // Numbers too large for a float read as infinite and are refused like words.
      {"friction 1\nfriction x 2\nfriction nan 3\nfriction 1e39 3\n",
       {"tileinfo warning: bad friction parameters\n", "tileinfo warning: bad friction parameters\n",
        "tileinfo warning: bad friction parameters\n", "tileinfo warning: bad friction parameters\n"}},
      {"roll_resist 1 2\nroll_resist 1 inf 3\nroll_resist 1 2 -1e39\n",
       {"tileinfo warning: bad roll_resist parameters\n", "tileinfo warning: bad roll_resist parameters\n",
        "tileinfo warning: bad roll_resist parameters\n"}},
      {five_roosts.c_str(), {"tileinfo warning: too many roost types\n"}},
      {"erode_depth deep\nerode_on_speed\nerode_radius 1e39\n",
       {"tileinfo warning: bad erode_depth\n", "tileinfo warning: bad erode_on_speed\n",
        "tileinfo warning: bad erode_radius\n"}},
      {"frictoin 1 2\n  \t\n\r\nFriction 1 2\n", {"tileinfo warning: Unknown identifier 'frictoin'\n",
                                                 "tileinfo warning: Unknown identifier 'Friction'\n"}},
  };
  for (const Case& c : cases) {
    std::string text = std::string(c.lines) + "addtile\n";
    EXPECT_EQ(read(text), c.warnings) << c.lines;
  }
  // Nine friction lines keep the first eight; a refused number leaves what was there.
  read(nine + "erode_radius 6\nerode_radius 1e39\naddtile\n");
  // The speeds were already in order, so speed k sits at index k - 1 and index 7 is the last
  // place.
  EXPECT_FLOAT_EQ(terrain->tile_properties[0].friction_speeds[7], 8);
  EXPECT_FLOAT_EQ(terrain->tile_properties[0].erode[ERODE_RADIUS], 6);
}

TEST_F(TileinfoTest, LimitsOnCurvePoints) {
  // Negative figures become 0, but a speed of 0 or less becomes 2 to the power -20, because a
  // stored 0 would end the list.
  read("friction -1 0\nfriction 0.5 -3\nroll_resist -1 -2 0\naddtile\n");
  const TileProperties* t = &terrain->tile_properties[0];
  EXPECT_FLOAT_EQ(t->friction[0], 0);
  EXPECT_FLOAT_EQ(t->friction_speeds[0], 9.5367431640625e-07f);
  EXPECT_FLOAT_EQ(t->friction_speeds[1], 9.5367431640625e-07f);
  EXPECT_FLOAT_EQ(t->roll_resist[0][0], 0);
  EXPECT_FLOAT_EQ(t->roll_resist[0][1], 0);
  EXPECT_FLOAT_EQ(t->roll_resist_speeds[0], 9.5367431640625e-07f);
  // A speed of 0 given in the file does not end the list.
  EXPECT_FLOAT_EQ(tile_friction(t, 10), 0.5f);
}

// A figure no ground can have is brought to the nearer end of its range,
// and the warning says where it was read.
TEST_F(TileinfoTest, FiguresOutsideTheirPhysicalRangeAreBroughtIntoIt) {
  // Figures within range, such as 5, 0.9, size=0.3 and erode_radius 4.5, stand among the others to
  // show that they raise no warning.
  std::vector<std::string> warnings = read(
      "texture @dirt.png\n"
      "roll_resist 5 2147483647 1\n"
      "\n"
      "friction 100 -2\n"
      "friction 0.9 5000\n"
      "roost count=1e9 drag=-3 size=0.3 slow_angle=7\n"
      "erode_depth 1e30\n"
      "erode_radius 4.5\n"
      "addtile\n");
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "tileinfo warning: 'track/tileinfo' line 2: roll_resist 2.14748e+09 brought to 64\n",
                          "tileinfo warning: 'track/tileinfo' line 4: friction 100 brought to 4\n",
                          "tileinfo warning: 'track/tileinfo' line 4: friction speed -2 brought to 0\n",
                          "tileinfo warning: 'track/tileinfo' line 5: friction speed 5000 brought to 1000\n",
                          "tileinfo warning: 'track/tileinfo' line 6: roost count 1e+09 brought to 2000\n",
                          "tileinfo warning: 'track/tileinfo' line 6: roost drag -3 brought to 0\n",
                          "tileinfo warning: 'track/tileinfo' line 6: roost slow_angle 7 brought to 6.28319\n",
                          "tileinfo warning: 'track/tileinfo' line 7: erode_depth 1e+30 brought to 16\n"}));
  ASSERT_EQ(terrain->tile_count, 1);
  const TileProperties* t = &terrain->tile_properties[0];
  EXPECT_FLOAT_EQ(t->roll_resist[0][0], 5);
  EXPECT_FLOAT_EQ(t->roll_resist[0][1], 64);
  EXPECT_FLOAT_EQ(t->friction[0], 4);
  EXPECT_FLOAT_EQ(t->friction_speeds[0], 9.5367431640625e-07f);  // a speed of 0 still does not end the list
  EXPECT_FLOAT_EQ(t->friction_speeds[1], 1000);
  EXPECT_FLOAT_EQ(t->roost[0].count, 2000);
  EXPECT_FLOAT_EQ(t->roost[0].drag, 0);
  EXPECT_FLOAT_EQ(t->roost[0].size, 0.3f);
  EXPECT_FLOAT_EQ(t->erode[ERODE_DEPTH], 16);
  EXPECT_FLOAT_EQ(t->erode[ERODE_RADIUS], 4.5f);
  float ab[2];
  // Speed 3 is above the only point, so the lookup returns that point's figures, already limited.
  tile_roll_resist(t, 3, ab);
  EXPECT_FLOAT_EQ(ab[1], 64);

  // The older texturelist: its three figures, one line per tile.
  int mark = console_ring.next;
  // A line holds the friction, the two rolling resistance figures and the name. Reading replaces
  // the tiles of the tileinfo text above, so mud.png becomes tile 1.
  ASSERT_EQ(read_text(texturelist_named, terrain.get(), "0.9 4 12 dirt.png\n-1 500 3 mud.png\n"), 1);
  EXPECT_EQ(console_since(mark),
            (std::vector<std::string>{"texturelist warning: 'track/texturelist' line 2: friction -1 brought to 0\n",
                                      "texturelist warning: 'track/texturelist' line 2: roll_resist 500 brought to 64\n"}));
  EXPECT_FLOAT_EQ(terrain->tile_properties[1].friction[0], 0);
  EXPECT_FLOAT_EQ(terrain->tile_properties[1].roll_resist[0][0], 64);
  EXPECT_FLOAT_EQ(terrain->tile_properties[1].roll_resist[0][1], 3);
}

TEST_F(TileinfoTest, RoostParameters) {
  // Quotes let a parameter contain a blank, as in the texture name. An unknown or bad parameter
  // costs only itself: the rest of its line still counts, and size and grow keep their default 0.
  std::vector<std::string> warnings = read(
      "roost count=20 colour=3 r=300 fade_a=-256 fade_r=640 \"texture=@dust one.png\" size=big randomize=2 grow=-1e40\n"
      "roost splash=1 g=-1\n"
      "roost splash=0\n"
      "addtile\n");
  EXPECT_EQ(warnings, (std::vector<std::string>{"tileinfo warning: unknown roost parameter 'colour=3'\n",
                                                "tileinfo warning: bad size\n", "tileinfo warning: bad grow\n"}));
  const RoostType* r = terrain->tile_properties[0].roost;
  EXPECT_EQ(r[0].kind, 1);
  EXPECT_FLOAT_EQ(r[0].count, 20);
  // Colours keep their low eight bits: 300 - 256 = 44, and the -1 of the second roost becomes 255.
  // A colour that is not given, like g here, is 255.
  EXPECT_EQ(r[0].color[0], 44);
  EXPECT_EQ(r[0].color[1], 255);
  // Fades are divided by 128: -256 gives -2 and 640 gives 5.
  EXPECT_EQ(r[0].fade[3], -2);
  EXPECT_EQ(r[0].fade[0], 5);
  EXPECT_EQ(r[0].texture, FakeAssets::texture("@dust one.png"));
  EXPECT_FLOAT_EQ(r[0].size, 0);
  EXPECT_FLOAT_EQ(r[0].randomize, 2);
  EXPECT_FLOAT_EQ(r[0].grow, 0);
  EXPECT_FLOAT_EQ(r[0].slow_angle, 3.14159265f / 2);
  // splash=1 makes kind 2, while splash=0 is the same as leaving it out, kind 1. Kind 0 marks a
  // place that no roost line filled.
  EXPECT_EQ(r[1].kind, 2);
  EXPECT_EQ(r[1].color[1], 255);
  EXPECT_EQ(r[1].texture, FakeAssets::texture("@roost.png"));
  EXPECT_EQ(r[2].kind, 1);
  EXPECT_EQ(r[3].kind, 0);
}

TEST_F(TileinfoTest, ATileWithoutAddtileIsDroppedAndSoftwareLoadsImages) {
  terrain->method = GROUND_TEXTURE_SOFTWARE;
  // A tile whose image fails to load still counts and has null pixels, so later tiles keep their
  // index. The third tile never reaches an addtile and is lost.
  read("texture @a.png\naddtile\ntexture @missing.png\naddtile\ntexture @c.png\nfriction 2 3\n");
  ASSERT_EQ(terrain->tile_count, 2);
  EXPECT_NE(terrain->tile_pixels[0], nullptr);
  // The fake loader returns the texture number as the width, which proves that the image of this
  // very name was loaded.
  EXPECT_EQ(terrain->tile_width[0], (int)FakeAssets::texture("@a.png"));
  EXPECT_EQ(terrain->tile_textures[0], 0u);
  EXPECT_EQ(terrain->tile_pixels[1], nullptr);
}

TEST_F(TileinfoTest, ReadingStopsAt256Tiles) {
  std::string text;
  // The 44 tiles too many are dropped, and the reader still returns 1, as read() checks.
  for (int k = 0; k < 300; k++) text += "addtile\n";
  read(text);
  EXPECT_EQ(terrain->tile_count, 256);
}

TEST(TileTransition, CodesFromNames) {
  // A transition name is two tile names and four binary digits. Its code is the first tile's index
  // << 16, the second's << 8, and the digits' value, so grass-dirt-0110 gives 0, 1 and 6.
  const char* names[] = {"grass.png", "dirt.png", "grass-dirt-0110.png", "grass-alt1.png",
                         "dirt-grass-1000.png", "dirt-altx.png", "dirt-grass-01.png", "mud-dirt-0001.png",
                         "grass-mud-0011.png", "-dirt-0001.png"};
  const int count = 10;
  // A plain name has no code, nor has one naming a tile absent from the list, like mud. An alt
  // name with a number stands for its base tile, here index 0 twice with no bits. Two digits in
  // place of four still give a code, with bits 0.
  const int expected[] = {-1, -1, (0 << 16) | (1 << 8) | 6, 0, (1 << 16) | (0 << 8) | 8, -1,
                          (1 << 16) | (0 << 8), -1, -1, -1};
  for (int k = 0; k < count; k++) EXPECT_EQ(tile_transition_code(names[k], names, count), expected[k]) << names[k];
}

TEST_F(TileinfoTest, EveryTileGetsItsTransitionCode) {
  // Folders and the leading "@" are ignored when names are matched. A plain tile, for which
  // tile_transition_code gives -1, is stored with its own index twice, so dirt.png at index 1 gets
  // 1 and 1.
  read("texture @tiles/grass.png\naddtile\ntexture dirt.png\naddtile\n"
       "texture @tiles/grass-dirt-0110.png\naddtile\ntexture @grass-alt1.png\naddtile\n");
  ASSERT_EQ(terrain->tile_count, 4);
  EXPECT_EQ(terrain->tile_transition[0], (0 << 16) | (0 << 8));
  EXPECT_EQ(terrain->tile_transition[1], (1 << 16) | (1 << 8));
  EXPECT_EQ(terrain->tile_transition[2], (0 << 16) | (1 << 8) | 6);
  EXPECT_EQ(terrain->tile_transition[3], (0 << 16) | (0 << 8));
}

TEST_F(TileinfoTest, Texturelist) {
  // A name alone on its line makes a tile with the default figures, and blanks before it and the
  // carriage return after it are stripped. Each name is loaded with "@" in front.
  ASSERT_EQ(read_text(texturelist_named, terrain.get(),
                      "0.9 4 12 dirt.png\n\n   grass.png\r\n1 2 3 \n0.5 1 1 tiles/grass-dirt-1111.png\n"
                      "2 1e39 3 mud.png"),
            1);
  // The line of numbers with no name is refused.
  ASSERT_EQ(terrain->tile_count, 4);
  const TileProperties* t = terrain->tile_properties;
  EXPECT_FLOAT_EQ(t[0].friction[0], 0.9f);
  // The format has no speed, so the friction becomes a single point at speed 1 and is constant.
  EXPECT_FLOAT_EQ(t[0].friction_speeds[0], 1.0f);
  EXPECT_FLOAT_EQ(t[0].roll_resist[0][0], 4);
  EXPECT_FLOAT_EQ(t[0].roll_resist[0][1], 12);
  EXPECT_EQ(terrain->tile_textures[0], FakeAssets::texture("@dirt.png"));
  EXPECT_FLOAT_EQ(t[1].friction[0], 1.0f);
  EXPECT_FLOAT_EQ(t[1].roll_resist[0][1], 15);
  EXPECT_EQ(terrain->tile_textures[1], FakeAssets::texture("@grass.png"));
  EXPECT_EQ(terrain->tile_textures[2], FakeAssets::texture("@tiles/grass-dirt-1111.png"));
  // Numbers that are not finite are refused and the tile keeps the defaults;
  // the last line has no newline, and its whole name is kept.
  EXPECT_FLOAT_EQ(t[3].friction[0], 1.0f);
  // The friction of 2 on that line was fine by itself, yet one refused number discards all three.
  EXPECT_FLOAT_EQ(t[3].roll_resist[0][0], 5);
  EXPECT_EQ(terrain->tile_textures[3], FakeAssets::texture("@mud.png"));
  // Here dirt.png is tile 0 and grass.png tile 1, so grass comes first in the code as 1, and 1111
  // gives 15.
  EXPECT_EQ(terrain->tile_transition[2], (1 << 16) | (0 << 8) | 15);
  // The format cannot describe roosts, so a tile gets one default roost and the next place stays
  // unused.
  EXPECT_EQ(t[0].roost[0].kind, 1);
  EXPECT_EQ(t[0].roost[1].kind, 0);
}

}  // namespace
