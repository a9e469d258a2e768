/*
 * Generated pictures are loaded through the texture manager, and the result is read back from
 * OpenGL: sizes, pixels, wrapping, filters and compression. The tests also follow the table of
 * loaded textures, where a name keeps its id until a purge drops it. Detail and compression
 * settings apply while a file is loading, so a test sets them before its request. Generation and
 * memory counters are globals that the purge test moves on by hand, as a change of track would.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include "asset_fixture.h"
#include "assets/mipchain.h"
#include "assets/textures.h"
#include "core/detail.h"
#include "support/gl_fixture.h"

using namespace asset_fixture;

namespace {

struct TextureManagerTest : GlAssetsTest {
  // The full path is returned because these tests name their textures by plain path, not by a name
  // in the data folders.
  std::string write(const char* file, const std::string& bytes) {
    std::string path = folder.file(file);
    EXPECT_TRUE(file_write_all(path, bytes));
    return path;
  }
  // The text, when given, is stored inside the PNG and becomes part of the texture's info text.
  std::string write_png(const char* file, int w, int h, uint8_t r, uint8_t g, uint8_t b, const char* text = nullptr) {
    return write(file, png_of(solid(w, h, 3, r, g, b), w, h, 3, text));
  }
  void TearDown() override {
    // Single tests change the detail, the compression and the debug level, which would affect the
    // loads of the tests after them.
    texture_settings = TextureSettings{0, 1};
    detail_params.debug_level = 0;
    GlAssetsTest::TearDown();
  }
};

TEST_F(TextureManagerTest, OneEntryPerNameWhateverTheCaseOrPrefix) {
  std::string path = write_png("Grass.png", 64, 64, 10, 200, 30);
  unsigned id = texture_load(path.c_str());
  ASSERT_NE(id, 0u);
  EXPECT_EQ(texture_load(("!" + path).c_str()), id);
  std::string upper = path;
  // "Grass.png" is nine characters long, so this replaces just the five letters of the name and
  // leaves the folder alone.
  upper.replace(upper.size() - 9, 5, "GRASS");
  ConsoleMark mark;
  EXPECT_EQ(texture_load(upper.c_str()), id);
  EXPECT_EQ(mark.lines(), std::vector<std::string>{"Warning: case mismatch on '" + upper + "'"});
  EXPECT_EQ(texture_table.count, 1);
  EXPECT_STREQ(texture_name(id), path.c_str());
  // An id that is not in the table has no name.
  EXPECT_EQ(texture_name(id + 1000), nullptr);
  // The file has three channels but is read back with four, so alpha comes out as 255.
  std::vector<uint8_t> px = level_pixels(id, 0);
  EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 4), (std::vector<uint8_t>{10, 200, 30, 255}));
}

TEST_F(TextureManagerTest, FullDetailPrefixFirstKeepsTheFullTextureForEveryone) {
  // A detail setting of 2 halves the size twice, from 1024 to 256. Two files are needed because
  // the first request for a name decides the size that later requests share.
  texture_settings.detail = 2;
  std::string reduced = write_png("big.png", 1024, 1024, 90, 90, 90);
  std::string full = write_png("big2.png", 1024, 1024, 90, 90, 90);
  int w, h;
  level_pixels(texture_load(reduced.c_str()), 0, &w, &h);
  EXPECT_EQ(w, 256);
  unsigned id = texture_load(("!" + full).c_str());
  level_pixels(id, 0, &w, &h);
  EXPECT_EQ(w, 1024);
  // The plain name finds the entry made with the prefix and does not reduce it.
  EXPECT_EQ(texture_load(full.c_str()), id);
}

TEST_F(TextureManagerTest, NonPowerOfTwoPicturesAreResampledWithAWarning) {
  std::string path = write_png("odd.png", 300, 200, 1, 2, 3);
  ConsoleMark mark;
  unsigned id = texture_load(path.c_str());
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(mark.said("Warning: Non power of 2 texture '" + path + "'"));
  int w, h;
  // Both sides go up to the next power of two, 300 to 512 and 200 to 256.
  level_pixels(id, 0, &w, &h);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 256);
  // Nine halvings bring 512 down to 1; the height gets there a level earlier and stays at 1.
  level_pixels(id, 9, &w, &h);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);
}

TEST_F(TextureManagerTest, EveryLevelComesFromItsPlaceInTheChain) {
  // An 8 x 2 P6 picture of distinct colours: levels 8x2, 4x1, 2x1, 1x1.
  std::string ppm = "P6\n8 2\n255\n";
  std::vector<uint8_t> px;
  for (int i = 0; i < 16; i++) {
    // With i up to 15 the channels reach 240, 135 and 75 at the far end, so no value wraps and no
    // two pixels are alike.
    uint8_t rgb[3] = {uint8_t(i * 16), uint8_t(255 - i * 8), uint8_t(i * 5)};
    px.insert(px.end(), rgb, rgb + 3);
    ppm.append(reinterpret_cast<char*>(rgb), 3);
  }
  unsigned id = texture_load(write("strip.ppm", ppm).c_str());
  ASSERT_NE(id, 0u);
  // This picture has neither embedded text nor an .info file, which gives null and not an empty
  // string.
  EXPECT_EQ(texture_info_text(id), nullptr);
  // The buffer has room for the whole chain. The picture must be at its front before the build,
  // which makes the smaller levels from it.
  std::vector<uint8_t> chain(mipchain_bytes(8, 2, 3));
  std::copy(px.begin(), px.end(), chain.begin());
  mipchain_build_rgb(chain.data(), 8, 2);
  // The height reaches 1 after one step and stays there while the width goes on halving.
  int sizes[4][2] = {{8, 2}, {4, 1}, {2, 1}, {1, 1}};
  for (int k = 0; k < 4; k++) {
    int w, h, lw, lh;
    std::vector<uint8_t> got = level_pixels(id, k, &w, &h);
    EXPECT_EQ(w, sizes[k][0]) << k;
    EXPECT_EQ(h, sizes[k][1]) << k;
    // The chain has three bytes a pixel and the texture is read back with four, hence the two
    // different strides below.
    size_t at = mipchain_level_offset(8, 2, 3, k, &lw, &lh);
    for (int p = 0; p < w * h; p++)
      for (int c = 0; c < 3; c++)
        EXPECT_EQ(got[size_t(p) * 4 + size_t(c)], chain[at + size_t(p) * 3 + size_t(c)]) << "level " << k << " pixel " << p;
  }
  // Memory is counted from the file's three channels over all levels.
  EXPECT_EQ(texture_memory_used, int64_t(mipchain_bytes(8, 2, 3)));
}

TEST_F(TextureManagerTest, WrapFiltersAndBorderColour) {
  // A name without a repeat suffix is clamped in both directions.
  unsigned clamped = texture_load(write_png("white.png", 16, 16, 255, 255, 255).c_str());
  EXPECT_EQ(texture_parameter(clamped, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(texture_parameter(clamped, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(texture_parameter(clamped, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(texture_parameter(clamped, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  float border[4];
  glBindTexture(GL_TEXTURE_2D, clamped);
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  // The border is white but fully transparent.
  EXPECT_EQ(std::vector<float>(border, border + 4), (std::vector<float>{1, 1, 1, 0}));

  // The -hrepeat suffix repeats across only, while -repeat also repeats downwards.
  unsigned fence = texture_load(write_png("fence-hrepeat.png", 16, 16, 0, 0, 0).c_str());
  EXPECT_EQ(texture_parameter(fence, GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(texture_parameter(fence, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
  unsigned dirt = texture_load(write_png("dirt-repeat.png", 16, 16, 0, 0, 0).c_str());
  EXPECT_EQ(texture_parameter(dirt, GL_TEXTURE_WRAP_T), GL_REPEAT);
  // A texture with one level needs a filter without mipmaps, since OpenGL treats it as incomplete
  // otherwise.
  unsigned single = texture_upload_single(solid(4, 4, 3, 1, 1, 1).data(), 4, 4, 3);
  EXPECT_EQ(texture_parameter(single, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  int w, h;
  level_pixels(single, 1, &w, &h);
  EXPECT_EQ(w, 0);  // no second level
  // The test has the id from a direct upload, so it deletes the texture itself.
  glDeleteTextures(1, &single);
}

TEST_F(TextureManagerTest, GenerationsCountMemoryAndDecideThePurge) {
  std::string menu = write_png("menu.png", 16, 16, 1, 1, 1);
  std::string shared = write_png("shared.png", 32, 32, 2, 2, 2);
  std::string old_only = write_png("old.png", 16, 16, 3, 3, 3);
  unsigned menu_id = texture_load(menu.c_str());  // before the first track
  asset_generation = 1;
  // Clearing the count starts the tally for this track; the menu texture loaded earlier is left
  // out of it.
  texture_memory_used = 0;
  unsigned shared_id = texture_load(shared.c_str());
  unsigned old_id = texture_load(old_only.c_str());
  int64_t shared_bytes = int64_t(mipchain_bytes(32, 32, 3));
  EXPECT_EQ(texture_memory_used, shared_bytes + int64_t(mipchain_bytes(16, 16, 3)));

  // The next track uses the shared texture and the menu one again.
  asset_generation = 2;
  texture_memory_used = 0;
  // The first use in a new generation counts the texture's bytes again although nothing is
  // uploaded. The menu texture, loaded before any track, adds nothing when it is used again.
  EXPECT_EQ(texture_load(shared.c_str()), shared_id);
  EXPECT_EQ(texture_memory_used, shared_bytes);
  EXPECT_EQ(texture_load(menu.c_str()), menu_id);
  EXPECT_EQ(texture_memory_used, shared_bytes);
  detail_params.debug_level = 1;
  ConsoleMark mark;
  textures_purge();
  // The old texture was not asked for in generation 2, so it alone is deleted, from the table and
  // from OpenGL.
  EXPECT_EQ(mark.lines(), std::vector<std::string>{"deleting tid " + std::to_string(old_id) + " (" + old_only + ")"});
  EXPECT_EQ(texture_table.count, 2);
  EXPECT_EQ(texture_name(old_id), nullptr);
  EXPECT_EQ(glIsTexture(old_id), GL_FALSE);
  EXPECT_STREQ(texture_name(menu_id), menu.c_str());

  // Asked for again, the purged file is read and uploaded anew.
  write_png("old.png", 16, 16, 99, 3, 3);
  // The file now has a red of 99 instead of 3, so a stale copy would be noticed.
  unsigned again = texture_load(old_only.c_str());
  EXPECT_EQ(level_pixels(again, 0)[0], 99);
}

TEST_F(TextureManagerTest, InfoTextAndCompressionMode) {
  std::string path = write_png("sign.png", 64, 64, 200, 10, 10, "[compress]");
  ASSERT_TRUE(file_write_all(path + ".info", " [numberbackground:0,0,1]"));
  // Mode 0 leaves a picture uncompressed even when its text asks for it, mode 1 compresses just
  // those that ask, and mode 2 compresses without being asked.
  struct Case {
    int mode;
    const char* file;
    const char* text;
    bool compressed;
  } cases[] = {
      {0, "a.png", "[compress]", false}, {1, "b.png", "[compress]", true}, {1, "c.png", nullptr, false}, {2, "d.png", nullptr, true}};
  for (const Case& c : cases) {
    texture_settings.compression = c.mode;
    unsigned id = texture_load(write_png(c.file, 64, 64, 200, 10, 10, c.text).c_str());
    ASSERT_NE(id, 0u);
    glBindTexture(GL_TEXTURE_2D, id);
    GLint compressed = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    EXPECT_EQ(compressed != 0, c.compressed) << c.mode << " " << c.file;
  }
  texture_settings.compression = 1;
  unsigned id = texture_load(path.c_str());
  // The PNG's own text comes first and the .info file's is appended as it stands; the space
  // between them is the file's first character.
  EXPECT_STREQ(texture_info_text(id), "[compress] [numberbackground:0,0,1]");
}

TEST_F(TextureManagerTest, MissingFilesCacheNothing) {
  std::string missing = folder.file("nothing.png");
  ConsoleMark quiet;
  EXPECT_EQ(texture_load(missing.c_str()), 0u);
  EXPECT_TRUE(quiet.lines().empty());
  detail_params.debug_level = 1;
  ConsoleMark mark;
  EXPECT_EQ(texture_load(missing.c_str()), 0u);
  EXPECT_EQ(mark.lines(), std::vector<std::string>{"Can't open texture \"" + missing + "\""});
  // A file that exists but cannot be decoded gives 0 as well and leaves no entry.
  EXPECT_EQ(texture_load(write("junk.png", "not a picture").c_str()), 0u);
  EXPECT_EQ(texture_table.count, 0);
  // The file appears: the next request loads it.
  write_png("nothing.png", 4, 4, 5, 5, 5);
  // The earlier failures were not remembered, so no reset is needed before the name works.
  EXPECT_NE(texture_load(missing.c_str()), 0u);
}

}  // namespace
