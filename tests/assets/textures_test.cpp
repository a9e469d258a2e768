/*
 * Checks the steps that prepare a picture as a texture, and the cache that shares loaded pictures.
 * The first tests call the steps on pixels in memory: wrap flags from the name, border colour,
 * dropped top levels and resampling to powers of two. The ImageCacheTest cases load real PNG files
 * by name instead. They share global state, namely the image table, the asset generation and the
 * detail setting, so their fixture resets the textures around each test.
 */
#include "assets/textures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/mipchain.h"
#include "asset_fixture.h"
#include "support/testing.h"

using namespace asset_fixture;

namespace {

TEST(TextureNamesTest, WrapWordsIncludeTheirDot) {
  // "-hrepeat." does not contain "-repeat.", as the h stands between the dash and the word, so it
  // sets one direction and not both.
  struct Case {
    const char* name;
    int flags;
  } cases[] = {
      {"@dirt-repeat.png", TEXTURE_REPEAT_S | TEXTURE_REPEAT_T},
      {"@dirt-repeat2.png", 0},
      {"@fence-hrepeat.png", TEXTURE_REPEAT_S},
      {"@pole-vrepeat.ppm", TEXTURE_REPEAT_T},
      {"@tiles/sand-repeat.seq", TEXTURE_REPEAT_S | TEXTURE_REPEAT_T},
      {"@plain.png", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(texture_name_flags(c.name), c.flags) << c.name;
}

TEST(TextureBorderTest, MostFrequentEdgeColourOfRgbPictures) {
  float out[4];
  std::vector<uint8_t> white = solid(4, 4, 3, 255, 255, 255);
  texture_border_colour(white.data(), 4, 4, 3, out);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{1, 1, 1, 0}));
  std::vector<uint8_t> black = solid(4, 4, 3, 0, 0, 0);
  texture_border_colour(black.data(), 4, 4, 3, out);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{0, 0, 0, 0}));

  // A red top row counts 5 of the 12 edge samples (its corners twice), the
  // blue rest of the rim 7; the centre pixel is no edge.
  std::vector<uint8_t> px = solid(3, 3, 3, 0, 0, 255);
  // Each side is counted over its full length, 4 x 3 = 12 samples. Red gets the 3 of the top row
  // plus 2 as the ends of the left and right columns.
  for (int x = 0; x < 3; x++) px[size_t(x) * 3] = 255, px[size_t(x) * 3 + 2] = 0;
  px[4 * 3 + 1] = 255;  // centre green
  texture_border_colour(px.data(), 3, 3, 3, out);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{0, 0, 1, 0}));
  // 146 falls in bin 146 * 7 / 255 = 4.
  std::vector<uint8_t> grey = solid(2, 2, 3, 146, 146, 146);
  // 146 is the lowest value of its bin, as 145 * 7 / 255 gives 3. The colour returned is the bin
  // over 7, 0.5714, and not 146 / 255 = 0.5725.
  texture_border_colour(grey.data(), 2, 2, 3, out);
  EXPECT_FLOAT_EQ(out[0], 4.0f / 7);
  // RGBA textures fade to transparent black.
  std::vector<uint8_t> rgba = solid(2, 2, 4, 255, 255, 255);
  texture_border_colour(rgba.data(), 2, 2, 4, out);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST(TextureDetailTest, DropsTopLevelsOnlyWhileBothSidesExceed128) {
  // The detail is an upper limit on the levels dropped. 2048 x 512 at detail 4 goes to 1024 x 256
  // and 512 x 128, then stops after two because 128 does not exceed 128. 256 x 128 drops none,
  // although its width would allow it.
  struct Case {
    int w, h, detail;
    int want_w, want_h, skipped;
  } cases[] = {
      {1024, 1024, 2, 256, 256, 2}, {512, 512, 2, 128, 128, 2}, {256, 128, 2, 256, 128, 0},
      {256, 256, 2, 128, 128, 1},   {1024, 1024, 0, 1024, 1024, 0}, {2048, 512, 4, 512, 128, 2},
  };
  for (const Case& c : cases) {
    int w = c.w, h = c.h, skipped = -1;
    // A made-up address with no pixels behind it: the call may do pointer arithmetic on it but
    // must not read through it.
    const uint8_t* base = reinterpret_cast<const uint8_t*>(16);
    const uint8_t* start = texture_detail_start(base, &w, &h, 3, c.detail, &skipped);
    EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h;
    EXPECT_EQ(skipped, c.skipped) << c.w << "x" << c.h;
    int lw, lh;
    // The offset is taken from the original sizes, because w and h have been reduced by now. For
    // 1024 x 1024 with two levels skipped it is 3145728 + 786432 = 3932160 bytes.
    EXPECT_EQ(size_t(start - base), mipchain_level_offset(c.w, c.h, 3, c.skipped, &lw, &lh)) << c.w << "x" << c.h;
  }
}

TEST(TextureResampleTest, NearestToTheNextPowersOfTwo) {
  // Every pixel tells where it stands: red = column / 2, green = row.
  int w = 300, h = 200;
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // Columns run to 299, too many for a byte, so red holds half of that, at most 149. Rows end
      // at 199 and fit as they are.
      px[(size_t(y) * size_t(w) + size_t(x)) * 3] = uint8_t(x / 2);
      px[(size_t(y) * size_t(w) + size_t(x)) * 3 + 1] = uint8_t(y);
    }
  int W = 0, H = 0;
  uint8_t* out = texture_resample_pow2(px.data(), w, h, 3, &W, &H);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(W, 512);
  EXPECT_EQ(H, 256);
  struct Probe {
    int i, j;
  } probes[] = {{0, 0}, {511, 255}, {100, 37}, {257, 128}};
  for (const Probe& p : probes) {
    // The source position is rounded down: row 37 maps to 37 * 200 / 256 = 28.9 and reads row 28.
    // The last column, 511, maps to 299, so the picture's edge is reached but not passed.
    int sx = p.i * w / W, sy = p.j * h / H;
    EXPECT_EQ(out[(size_t(p.j) * size_t(W) + size_t(p.i)) * 3], uint8_t(sx / 2)) << p.i;
    EXPECT_EQ(out[(size_t(p.j) * size_t(W) + size_t(p.i)) * 3 + 1], uint8_t(sy)) << p.j;
  }
  // The lower levels are there, down to 1 x 1.
  int lw, lh;
  // Nine halvings bring 512 down to 1. The height of 256 gets there after eight and stays at 1.
  mipchain_level_offset(W, H, 3, 9, &lw, &lh);
  EXPECT_EQ(lw, 1);
  EXPECT_EQ(lh, 1);
  free(out);
}

TEST(ImageDetailTest, KeepsCopiesOrResamplesTheChain) {
  // A power-of-two chain without a level to drop comes back as it is.
  uint8_t* chain = mipchain_alloc(64, 64, 4);
  int w = 64, h = 64;
  // Detail 3 would allow three drops, but 64 is not above 128, so the same pointer comes back and
  // is freed once.
  EXPECT_EQ(image_apply_detail(chain, &w, &h, 4, 3), chain);
  free(chain);
  // Dropping levels copies the rest into a block of its own.
  chain = mipchain_alloc(512, 256, 4);
  int lw, lh;
  size_t at = mipchain_level_offset(512, 256, 4, 1, &lw, &lh);
  // Marks the first byte of level 1. Finding 77 at kept[0] shows that the copy starts at that
  // level.
  chain[at] = 77;
  w = 512, h = 256;
  // Detail 2 drops one level here, since the height is then 128. The test frees the returned block
  // and does not touch chain again.
  uint8_t* kept = image_apply_detail(chain, &w, &h, 4, 2);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 128);
  EXPECT_EQ(kept[0], 77);
  free(kept);
  // A picture whose sides are not powers of two is resampled.
  chain = mipchain_alloc(3, 5, 3);
  w = 3, h = 5;
  // Each side goes up to its own next power of two: 3 to 4 and 5 to 8.
  kept = image_apply_detail(chain, &w, &h, 3, 0);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 8);
  free(kept);
}

// The image table outlives a single test, so it is reset on both sides: entries left by an earlier
// test would upset the counts, and none are passed on to the next.
struct ImageCacheTest : ::testing::Test {
  TempFolder folder;
  void SetUp() override { textures_reset_for_test(); }
  void TearDown() override { textures_reset_for_test(); }
  std::string write_png(const char* file, int w, int h, uint8_t red) {
    std::string path = folder.file(file);
    EXPECT_TRUE(file_write_all(path, png_of(solid(w, h, 3, red, 0, 0), w, h, 3)));
    return path;
  }
};

TEST_F(ImageCacheTest, SharesByNameAcrossLetterCaseAndTheFullDetailPrefix) {
  std::string path = write_png("Tile.png", 512, 512, 200);
  // At detail 1 a plain 512 x 512 load would come out as 256 x 256, so a width of 512 shows that
  // "!" took effect.
  texture_settings.detail = 1;
  uint8_t* px = nullptr;
  int w, h;
  // First asked for at full detail: "!" makes one entry with the plain name.
  ASSERT_EQ(image_load(("!" + path).c_str(), &px, &w, &h), 1);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(px[0], 200);
  EXPECT_EQ(px[3], 255);  // widened to RGBA
  EXPECT_STREQ(image_name(px), path.c_str());
  uint8_t* again = nullptr;
  // The plain name finds the existing entry and gets its full-size pixels, whatever the detail
  // setting says.
  ASSERT_EQ(image_load(path.c_str(), &again, &w, &h), 1);
  EXPECT_EQ(again, px);
  EXPECT_EQ(w, 512);

  std::string upper = path;
  // The last 8 characters are "Tile.png", so this changes just the four letters of "Tile" and
  // leaves the folder and ending alone.
  upper.replace(upper.size() - 8, 4, "TILE");
  ConsoleMark mark;
  ASSERT_EQ(image_load(upper.c_str(), &again, &w, &h), 1);
  EXPECT_EQ(again, px);
  EXPECT_TRUE(mark.said("Warning: case mismatch on '" + upper + "'"));
  // Three spellings of the name have led to one entry.
  EXPECT_EQ(image_table.count, 1);
  texture_settings.detail = 0;
}

TEST_F(ImageCacheTest, GenerationsDecideWhatAPurgeReleases) {
  std::string early = write_png("early.png", 4, 4, 1);
  std::string old_track = write_png("old.png", 4, 4, 2);
  std::string both = write_png("both.png", 4, 4, 3);
  // The pixels belong to the cache, so px can be overwritten by the next load without a free.
  uint8_t* px;
  int w, h;
  ASSERT_EQ(image_load(early.c_str(), &px, &w, &h), 1);  // before the first track: generation 0
  asset_generation = 1;
  ASSERT_EQ(image_load(old_track.c_str(), &px, &w, &h), 1);
  ASSERT_EQ(image_load(both.c_str(), &px, &w, &h), 1);
  asset_generation = 2;
  ASSERT_EQ(image_load(both.c_str(), &px, &w, &h), 1);  // restamped
  ASSERT_EQ(image_load(early.c_str(), &px, &w, &h), 1);  // stays 0
  // The purge keeps generation 0 and the current one, 2. early.png has 0 and both.png was
  // restamped to 2; old.png still has 1 and goes.
  textures_purge();
  ASSERT_EQ(image_table.count, 2);
  EXPECT_STREQ(static_cast<ImageEntry**>(image_table.items)[0]->name, early.c_str());
  EXPECT_EQ(static_cast<ImageEntry**>(image_table.items)[0]->generation, 0);
  // The survivors close up in their old order, so both.png moves from index 2 to 1.
  EXPECT_STREQ(static_cast<ImageEntry**>(image_table.items)[1]->name, both.c_str());
  // A missing file caches nothing.
  EXPECT_EQ(image_load(folder.file("missing.png").c_str(), &px, &w, &h), 0);
  EXPECT_EQ(image_table.count, 2);
}

}  // namespace
