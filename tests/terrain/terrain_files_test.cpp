#include "terrain/terrain_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "assets/mipchain.h"
#include "assets/png_codec.h"
#include "core/detail.h"
#include "files/index.h"
#include "files/paths.h"
#include "files/util.h"
#include "platform/log.h"
#include "platform/vector.h"
#include "race/lighting.h"
#include "support/testing.h"
#include "terrain/decals.h"
#include "terrain/ground_assets.h"
#include "terrain/heightfield.h"
#include "text_stream.h"

namespace {

// Textures by name, numbered as first asked for; names with "missing" in
// them do not load. Images are one white texel.
unsigned fake_texture(const char* name) {
  static std::map<std::string, unsigned> ids;
  if (strstr(name, "missing")) return 0;
  auto found = ids.find(name);
  if (found != ids.end()) return found->second;
  unsigned id = (unsigned)ids.size() + 1;
  ids[name] = id;
  return id;
}

int fake_image(const char* name, GroundImage* out) {
  static const uint8_t white[4] = {255, 255, 255, 255};
  if (strstr(name, "missing")) return 0;
  out->pixels = white;
  out->width = out->height = 1;
  return 1;
}

struct TerrainDelete {
  void operator()(Terrain* t) const {
    terrain_free(t);
    free(t);
  }
};

// A track folder written by hand in a temporary folder (named by its path),
// with the home folder in another.
struct TrackFolder : ::testing::Test {
  TempFolder folder;
  TempFolder home;
  EnvGuard data_home{"XDG_DATA_HOME", home.path.c_str()};
  GroundAssetLoader saved = ground_assets;
  std::unique_ptr<Terrain, TerrainDelete> terrain{(Terrain*)calloc(1, sizeof(Terrain))};
  int n = 6;
  int size() const { return (1 << (n + 1)) + 1; }
  std::string path() const { return folder.path.substr(0, folder.path.size() - 1); }

  void SetUp() override {
    search_folders_reset_for_test();
    file_index_reset_for_test();
    ground_assets = {fake_texture, fake_image};
  }
  void TearDown() override {
    ground_assets = saved;
    search_folders_reset_for_test();
    file_index_reset_for_test();
  }
  void put(const char* name, const std::string& bytes) { ASSERT_TRUE(file_write_all(folder.file(name), bytes)); }
  void remove(const char* name) { std::filesystem::remove(folder.file(name)); }

  // A raw height file whose sample (c, r) is sample(c, r).
  void put_raw_heights(float lo, float hi, uint16_t (*sample)(int, int)) {
    char header[128];
    snprintf(header, sizeof header, "%d %f %f %f\n:", n, 2.0, lo, hi);
    std::string bytes = header;
    for (int r = 0; r < size(); r++) {
      for (int c = 0; c < size(); c++) {
        uint16_t q = sample(c, r);
        bytes += (char)(q & 255);
        bytes += (char)(q >> 8);
      }
    }
    put("terrain.hf", bytes);
  }
  std::string image(const char* magic, int w, int h, int channels, uint8_t value) {
    return std::string(magic) + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" +
           std::string((size_t)w * h * channels, (char)value);
  }
  // Everything but the heights: shading, two tiles, a tile map.
  void put_rest() {
    put("shadingx2.ppm", image("P6", size(), size(), 3, 100));
    put("tileinfo", "texture @dirt.png\nfriction 1.1 5\naddtile\ntexture @grass.png\naddtile\n");
    int r = 1 << n;
    std::string map((size_t)r * r, '\0');
    for (int k = 0; k < r * r; k++) map[k] = (char)(k % 3);  // 2 is beyond the last tile
    put("tilemap", map);
  }
  int load(int method = GROUND_TEXTURE_COPY) { return terrain_load(terrain.get(), path().c_str(), method); }
  std::vector<std::string> load_messages(int* result, int method = GROUND_TEXTURE_COPY) {
    int mark = console_ring.next;
    *result = load(method);
    return console_since(mark);
  }
};

uint16_t ramp(int c, int r) { return (uint16_t)((c * 509 + r * 131) & 0xffff); }

TEST_F(TrackFolder, RawHeightsAndTheRestLoad) {
  put_raw_heights(-10, 100, [](int c, int r) -> uint16_t { return c == 0 && r == 0 ? 65535 : c == 1 ? 0 : ramp(c, r); });
  put_rest();
  ASSERT_EQ(load(), 1);
  Terrain* t = terrain.get();
  EXPECT_EQ(t->size, 129);
  EXPECT_FLOAT_EQ(t->world_size, 256);
  EXPECT_FLOAT_EQ(t->tile_size, 4);
  EXPECT_FLOAT_EQ(t->heights[0], 100);
  EXPECT_FLOAT_EQ(t->heights[1], -10);
  EXPECT_FLOAT_EQ(t->heights[5 * 129 + 7], heightfield_height(-10, 100, ramp(7, 5)));
  EXPECT_EQ(t->tile_count, 2);
  EXPECT_EQ(t->tile_map[0], 0);
  EXPECT_EQ(t->tile_map[1], 1);
  EXPECT_EQ(t->tile_map[2], 1);  // limited to the last tile
  EXPECT_EQ(t->shading[0], 100);
  EXPECT_EQ(t->shadows[0], 0);  // no shadow file: fully lit
  EXPECT_EQ(t->method, GROUND_TEXTURE_COPY);
  EXPECT_EQ(t->lod_changes, 1);
  EXPECT_EQ(t->shading_blocks_per_side, 1);
  EXPECT_FLOAT_EQ(t->shading_block_scale, 1.0f / 256);  // 128 cells and a border of 64 on each side
  EXPECT_EQ(t->base_texture_stamps[0], -1);
  EXPECT_EQ(t->decals.items, nullptr);  // no decals file
  EXPECT_FLOAT_EQ(t->tile_properties[0].friction[0], 1.1f);
  EXPECT_EQ(t->camera_cell[0], -1000000);
}

TEST_F(TrackFolder, AShortRawBlockReadsTheMaximumForWhatIsMissing) {
  put_rest();
  put("terrain.hf", "6 1.5 0 8\n:" + std::string(10, '\0'));
  ASSERT_EQ(load(), 1);
  EXPECT_FLOAT_EQ(terrain->heights[4], 0);
  EXPECT_FLOAT_EQ(terrain->heights[5], 8);  // the 11th byte was missing
  EXPECT_FLOAT_EQ(terrain->heights[129 * 129 - 1], 8);
}

// The same heights as a PNG give the same ground and the same digest line.
TEST_F(TrackFolder, PngHeightsMatchTheRawFormAndItsDigest) {
  TempFolder logs;
  EnvGuard logfile("ZENT_LOGFILE", logs.file("log.txt").c_str());
  int saved_level = detail_params.debug_level;
  detail_params.debug_level = 2;
  put_rest();
  put_raw_heights(-3, 40, ramp);
  zent_log_reset_for_test();
  ASSERT_EQ(load(), 1);
  std::vector<float> raw(terrain->heights, terrain->heights + 129 * 129);
  terrain_free(terrain.get());

  std::vector<uint16_t> samples(129 * 129);
  for (int r = 0; r < 129; r++)
    for (int c = 0; c < 129; c++) samples[r * 129 + c] = ramp(c, r);
  PngMemory memory = {};
  PngIo io = png_memory_io(&memory);
  ASSERT_EQ(png_encode_gray16(&io, samples.data(), 129, 129), 1);
  put("terrain.png", std::string((const char*)memory.out, memory.out_size));
  free(memory.out);
  put("terrain.hf", "6 2.0 -3 40\n");
  ASSERT_EQ(load(), 1);
  EXPECT_EQ(std::vector<float>(terrain->heights, terrain->heights + 129 * 129), raw);
  zent_log_close();
  detail_params.debug_level = saved_level;
  std::string text = file_read_all(logs.file("log.txt"));
  std::smatch found;
  std::regex digest("\\] ([0-9a-f]{40})\n");
  std::vector<std::string> digests;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), digest); it != std::sregex_iterator(); ++it) {
    digests.push_back((*it)[1]);
  }
  ASSERT_EQ(digests.size(), 2u) << text;
  EXPECT_EQ(digests[0], digests[1]);
  // The debug lines of each load, in their order.
  std::regex steps("before ground tiles loaded\n(.|\n)*after ground tiles loaded\n(.|\n)*"
                   "1x1 low detail textures needed for 129x129 field\n(.|\n)*after low detail ground textures\n");
  EXPECT_TRUE(std::regex_search(text, steps)) << text;
  zent_log_reset_for_test();
}

TEST_F(TrackFolder, ASmallerPngRepeatsItsLastRowAndColumnAndAMissingOneIsFlat) {
  put_rest();
  std::vector<uint16_t> samples = {0, 1000, 2000, 3000, 4000, 5000};  // 3 x 2
  PngMemory memory = {};
  PngIo io = png_memory_io(&memory);
  ASSERT_EQ(png_encode_gray16(&io, samples.data(), 3, 2), 1);
  put("terrain.png", std::string((const char*)memory.out, memory.out_size));
  free(memory.out);
  put("terrain.hf", "6 2 0 65535");
  ASSERT_EQ(load(), 1);
  EXPECT_FLOAT_EQ(terrain->heights[2], 2000);
  EXPECT_FLOAT_EQ(terrain->heights[100], 2000);
  EXPECT_FLOAT_EQ(terrain->heights[129 + 1], 4000);
  EXPECT_FLOAT_EQ(terrain->heights[128 * 129 + 128], 5000);
  terrain_free(terrain.get());
  remove("terrain.png");
  put("terrain.hf", "6 2 7 9\n");
  ASSERT_EQ(load(), 1);
  for (int k = 0; k < 129 * 129; k += 97) EXPECT_FLOAT_EQ(terrain->heights[k], 7);
}

TEST_F(TrackFolder, BadHeightFileHeadersAreRefused) {
  put_rest();
  const char* headers[] = {"5 2 0 1\n:", "13 2 0 1\n:", "6 0 0 1\n:", "6 -2 0 1\n:", "6 2 0\n:", "x 2 0 1\n:",
                           "6 1e39 0 1\n:", "6 2 -1e39 1\n:", ""};
  for (const char* header : headers) {
    put("terrain.hf", header);
    int result = -1;
    std::vector<std::string> messages = load_messages(&result);
    EXPECT_EQ(result, 0) << header;
    EXPECT_EQ(messages, (std::vector<std::string>{"Bad height field parameters", "Error reading heights"})) << header;
    EXPECT_EQ(terrain->heights, nullptr);
  }
}

// Samples closer than the wheels' ground scan can cover are refused, and
// the message says why; the least spacing itself loads.
TEST_F(TrackFolder, ASpacingTooSmallForTheWheelsIsRefused) {
  put_rest();
  put("terrain.hf", "6 0.01 0 1\n");
  int result = -1;
  EXPECT_EQ(load_messages(&result),
            (std::vector<std::string>{"Ground spacing 0.01 ft is too small: the least is 0.0625 ft",
                                      "Error reading heights"}));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(terrain->heights, nullptr);
  put("terrain.hf", "6 0.0625 0 1\n");
  ASSERT_EQ(load(), 1);
  EXPECT_FLOAT_EQ(terrain->spacing, TERRAIN_MIN_SPACING);
}

// Every ground the height file may describe has a shading the image readers
// take whole.
TEST_F(TrackFolder, TheImageReadersTakeTheShadingOfEveryGroundTheHeaderTakes) {
  for (int k = TERRAIN_MIN_N; k <= TERRAIN_MAX_N + 1; k++) {
    int side = (1 << (k + 1)) + 1;
    bool header = heightfield_header_valid(k, 2, 0, 1) != 0;
    EXPECT_EQ(header, k <= TERRAIN_MAX_N) << k;
    if (header) {
      EXPECT_TRUE(image_size_ok(side, side, 3)) << side;  // shading
      EXPECT_TRUE(image_size_ok(side, side, 2)) << side;  // 16-bit heights
    }
  }
}

#ifndef __SANITIZE_ADDRESS__
// The largest ground loads: 8193 x 8193 samples, its shading read whole
// (a header with no pixels reads as black). About 1 GB while it loads.
TEST_F(TrackFolder, TheLargestGroundLoads) {
  n = TERRAIN_MAX_N;
  put("terrain.hf", "12 2 0 10\n");
  put("shadingx2.ppm", "P6\n8193 8193\n255\n");
  put("tileinfo", "texture @dirt.png\naddtile\n");
  put("tilemap", "");
  int result = -1;
  std::vector<std::string> messages = load_messages(&result, GROUND_TEXTURE_SOFTWARE);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(messages, (std::vector<std::string>{"Terrain texture rendering with TexSubImage"}));
  EXPECT_EQ(terrain->size, 8193);
  EXPECT_FLOAT_EQ(terrain->world_size, 16384);
}
#endif

TEST_F(TrackFolder, MissingAndBadFilesFailWithTheirMessages) {
  put_raw_heights(0, 10, ramp);
  put_rest();
  std::string base = path() + "/";
  struct Case {
    const char* file;
    std::string replacement;  // empty: the file is removed
    std::vector<std::string> messages;
  };
  const std::string shading = image("P6", 129, 129, 3, 100);
  const Case cases[] = {
      {"shadingx2.ppm", image("P6", 129, 128, 3, 1), {"Bad shading dimensions (129x128)"}},
      {"shadingx2.ppm", "junk", {"Error reading shading"}},
      {"shadingx2.ppm", "P6\n-129 129\n255\n", {"Error reading shading"}},
      {"shadingx2.ppm", "", {"Can't open '" + base + "shading.ppm'"}},
      {"shadows.pgm", "P5\n4 4\n255\n", {}},  // wrong size: a log line only
      {"shadows.pgm", "P9\n", {"Error reading shadows"}},
      {"tileinfo", "", {"Can't open '" + base + "texturelist'"}},
      {"tileinfo", "friction 1 1\n", {"No ground tiles in '" + path() + "'"}},
      {"tilemap", "", {"Can't open '" + base + "tilemap'"}},
  };
  for (const Case& c : cases) {
    if (c.replacement.empty()) remove(c.file);
    else put(c.file, c.replacement);
    int result = -1;
    std::vector<std::string> messages = load_messages(&result);
    EXPECT_EQ(result, 0) << c.file;
    messages.erase(messages.begin());  // the texture method line
    EXPECT_EQ(messages, c.messages) << c.file;
    EXPECT_EQ(terrain->shading, nullptr) << c.file;
    remove(c.file);
    put_rest();
  }
}

TEST_F(TrackFolder, FullIntensityShadingIsHalvedShadowsAreInvertedAndTheTilemapFilled) {
  put_raw_heights(0, 10, ramp);
  put_rest();
  remove("shadingx2.ppm");
  // Comment lines may stand before each number of the header.
  put("shading.ppm", "P6\n# by hand\n129 # wide\n#\n129\n255\n" + std::string(129 * 129 * 3, (char)201));
  std::string shadows = image("P5", 129, 129, 1, 255);
  shadows[shadows.size() - 1] = 55;
  put("shadows.pgm", shadows);
  put("tilemap", std::string(10, '\1'));
  remove("tileinfo");
  put("texturelist", "0.9 4 12 dirt.png\ngrass.png\n");
  ASSERT_EQ(load(GROUND_TEXTURE_SOFTWARE), 1);
  EXPECT_EQ(terrain->shading[7], 100);
  EXPECT_EQ(terrain->shadows[0], 0);
  EXPECT_EQ(terrain->shadows[129 * 129 - 1], 200);
  EXPECT_EQ(terrain->tile_map[9], 1);
  EXPECT_EQ(terrain->tile_map[10], 0);
  EXPECT_EQ(terrain->method, GROUND_TEXTURE_SOFTWARE);
  EXPECT_EQ(terrain->shading_block_dirty, nullptr);
  EXPECT_NE(terrain->tile_pixels[0], nullptr);
  EXPECT_FLOAT_EQ(terrain->tile_properties[0].friction[0], 0.9f);
}

TEST_F(TrackFolder, DecalsLoadSkippingWhatCannotBeUsed) {
  put_raw_heights(0, 10, ramp);
  put_rest();
  put("decals",
      "[10 20] 0.5 4 0.5 @mark.png\n"
      "[30 40] 0 4 1 @missing.png\n"
      "[50 60] 0 0 1 @mark.png\n"
      "[50 60] 0 4 -1 @mark.png\n"
      "[1e39 60] 0 4 1 @mark.png\n"   // numbers too large for a float are infinite
      "[50 60] -1e39 4 1 @mark.png\n"
      "[50 60] 0 4 1e39 @mark.png\n"
      "[ 70 80 ] 1 2 3 @line.png\n"
      "[1 2] 3 x\n"
      "[90 90] 0 1 1 @after.png\n");
  ASSERT_EQ(load(), 1);
  ASSERT_EQ(terrain->decals.count, 2);
  const Decal* d = (const Decal*)terrain->decals.items;
  EXPECT_FLOAT_EQ(d[0].x, 10);
  EXPECT_FLOAT_EQ(d[0].sin_angle, std::sin(0.5f));
  EXPECT_STREQ(d[1].name, "@line.png");
  EXPECT_EQ(d[1].texture, fake_texture("@line.png"));
  // Both are entered into the grid.
  const ZentVector* all = decal_grid_query(terrain.get(), 0, 0, 256, 256);
  EXPECT_EQ(all->count, 2);
}

// With dynamic lighting every sample gets its normal-map bytes and each
// decal its companion maps: the ".png" map, else the ".ppm" one.
TEST_F(TrackFolder, DynamicLightingFillsTheNormalMapAndFindsTheDecalMaps) {
  GroundDetail saved_detail = ground_detail;
  Lighting saved_light = track_lighting;
  ground_detail.terrain_shaders = 1;
  track_lighting.dynamic_lighting = 1;
  ground_assets.texture_load = [](const char* name) -> unsigned {
    std::string n = name;
    if (n.find("_tnorm.png") != std::string::npos || n.find("_tspec") != std::string::npos) return 0;
    return fake_texture(name);
  };
  put("terrain.hf", "6 2 0 0\n:" + std::string(129 * 129 * 2, '\0'));  // flat
  put_rest();
  std::string shadows = image("P5", 129, 129, 1, 255);
  shadows[shadows.size() - 1] = 55;
  put("shadows.pgm", shadows);
  put("decals", "[10 20] 0 4 1 @mark.png\n[30 20] 0 4 1 @plain\n");
  ASSERT_EQ(load(GROUND_TEXTURE_DIRECT), 1);
  // Without framebuffer objects the direct method falls back to the software one, which has no shaders.
  EXPECT_EQ(terrain->method, GROUND_TEXTURE_SOFTWARE);
  EXPECT_EQ(terrain->normal_map, nullptr);
  terrain_free(terrain.get());
  ASSERT_EQ(load(GROUND_TEXTURE_COPY), 1);
  ASSERT_NE(terrain->normal_map, nullptr);
  const uint8_t* last = terrain->normal_map + (129 * 129 - 1) * 3;
  EXPECT_EQ(terrain->normal_map[0], 128);
  EXPECT_EQ(terrain->normal_map[1], 255);
  EXPECT_EQ(terrain->normal_map[2], 128);
  EXPECT_EQ(last[1], 55);
  ASSERT_EQ(terrain->decals.count, 2);
  const Decal* d = (const Decal*)terrain->decals.items;
  EXPECT_EQ(d[0].normal_texture, fake_texture("@mark_tnorm.ppm"));
  EXPECT_EQ(d[0].specular_texture, 0u);
  EXPECT_EQ(d[1].normal_texture, 0u);  // a name without '.' has no maps
  ground_detail = saved_detail;
  track_lighting = saved_light;
}

TEST_F(TrackFolder, SaveAndReloadGiveTheSameGround) {
  put_raw_heights(-5, 30, ramp);
  put_rest();
  put("decals", "[10 20] 0.5 4 0.5 @mark.png\n[70 80] 1 2 3 @line.png\n");
  ASSERT_EQ(load(), 1);
  terrain->heights[300] = 31.5f;  // beyond the old range
  std::vector<float> heights(terrain->heights, terrain->heights + 129 * 129);
  std::vector<uint8_t> map(terrain->tile_map, terrain->tile_map + 64 * 64);
  terrain->shading[5] = 201;
  std::vector<uint8_t> shading(terrain->shading, terrain->shading + 129 * 129 * 3);
  ASSERT_EQ(terrain_save(terrain.get(), "edited"), 1);
  EXPECT_FLOAT_EQ(terrain->max_height, 31.5f);
  terrain_free(terrain.get());
  std::string saved = home.path + "Velmora/edited/";
  // The tile descriptions are not saved; take them from the original.
  ASSERT_TRUE(file_write_all(saved + "tileinfo", file_read_all(folder.file("tileinfo"))));
  EXPECT_FALSE(std::filesystem::exists(saved + "terrain.hf.tmp"));
  ASSERT_EQ(terrain_load(terrain.get(), "@edited", GROUND_TEXTURE_COPY), 1);
  float step = (31.5f - terrain->min_height) / 65535;
  for (size_t k = 0; k < heights.size(); k++) ASSERT_NEAR(terrain->heights[k], heights[k], step) << k;
  EXPECT_EQ(std::vector<uint8_t>(terrain->tile_map, terrain->tile_map + 64 * 64), map);
  EXPECT_EQ(std::vector<uint8_t>(terrain->shading, terrain->shading + 129 * 129 * 3), shading);
  ASSERT_EQ(terrain->decals.count, 2);
  const Decal* d = (const Decal*)terrain->decals.items;
  EXPECT_FLOAT_EQ(d[1].aspect, 3);
  EXPECT_STREQ(d[1].name, "@line.png");
  // The full-intensity copy holds the doubled bytes.
  std::string full = file_read_all(saved + "shading.ppm");
  EXPECT_EQ((uint8_t)full[full.size() - 129 * 129 * 3 + 5], 255);
  EXPECT_EQ((uint8_t)full[full.size() - 1], 200);
}

TEST_F(TrackFolder, AFlatGroundSavesZeroSamplesAndNoDecalsFileWithoutDecals) {
  put("terrain.hf", "6 2 4 4\n:" + std::string(129 * 129 * 2, '\x40'));
  put_rest();
  ASSERT_EQ(load(), 1);
  ASSERT_EQ(terrain_save(terrain.get(), "flat"), 1);
  std::string saved = home.path + "Velmora/flat/";
  EXPECT_FALSE(std::filesystem::exists(saved + "decals"));
  std::string png = file_read_all(saved + "terrain.png");
  PngMemory memory = {};
  memory.bytes = (const uint8_t*)png.data();
  memory.size = png.size();
  PngIo io = png_memory_io(&memory);
  uint16_t* samples = nullptr;
  int w = 0, h = 0;
  ASSERT_EQ(png_decode_gray16(&io, &samples, &w, &h), 1);
  for (int k = 0; k < w * h; k++) ASSERT_EQ(samples[k], 0);
  free(samples);
  EXPECT_EQ(file_read_all(saved + "terrain.hf"), "6 2.000000 4.000000 4.000000\n");
}

// When the samples cannot be written the height file is left alone, so no
// header without its samples is ever saved.
TEST_F(TrackFolder, AFailedSaveSaysSoAndLeavesNoHeaderAlone) {
  EXPECT_EQ(terrain_save(terrain.get(), "blocked"), 0);  // nothing loaded: nothing to save
  put_raw_heights(0, 10, ramp);
  put_rest();
  ASSERT_EQ(load(), 1);
  std::string saved = home.path + "Velmora/blocked/";
  std::filesystem::create_directories(saved + "terrain.png.tmp");  // nothing can be written there
  int mark = console_ring.next;
  EXPECT_EQ(terrain_save(terrain.get(), "blocked"), 0);
  EXPECT_EQ(console_since(mark), std::vector<std::string>{"Can't open 'terrain.png'"});
  EXPECT_FALSE(std::filesystem::exists(saved + "terrain.hf"));
  EXPECT_FALSE(std::filesystem::exists(saved + "terrain.png"));
}

// The files of a saved ground, as the save writes them.
const char* const GROUND_FILES[] = {"terrain.png", "terrain.hf", "shading.ppm", "shadingx2.ppm", "tilemap", "decals"};

// A save that fails on any one file replaces none of them: the ground saved
// before stays whole (never new samples beside the old height range), and
// no temporary file is left. A file fails to be made (a folder stands at
// its temporary name) or to be written (its temporary name leads to
// /dev/full, a full disk).
TEST_F(TrackFolder, AFailedSaveReplacesNoFileOfTheGround) {
  put_raw_heights(0, 10, ramp);
  put_rest();
  put("decals", "[10 20] 0.5 4 0.5 @mark.png\n");
  ASSERT_EQ(load(), 1);
  ASSERT_EQ(terrain_save(terrain.get(), "kept"), 1);
  std::string saved = home.path + "Velmora/kept/";
  std::map<std::string, std::string> before;
  for (const char* name : GROUND_FILES) before[name] = file_read_all(saved + name);

  // The edit the failed saves would have stored.
  terrain->heights[300] = 31.5f;
  terrain->shading[5] = 201;
  terrain->tile_map[7] = 0;
  ((Decal*)terrain->decals.items)[0].x = 99;
  for (const char* name : GROUND_FILES) {
    for (bool full_disk : {false, true}) {
      std::string blocker = saved + name + ".tmp";
      if (full_disk) ASSERT_EQ(symlink("/dev/full", blocker.c_str()), 0);
      else std::filesystem::create_directory(blocker);
      int mark = console_ring.next;
      EXPECT_EQ(terrain_save(terrain.get(), "kept"), 0) << name;
      std::string message = std::string(full_disk ? "Error writing '" : "Can't open '") + name + "'";
      EXPECT_EQ(console_since(mark), std::vector<std::string>{message});
      std::filesystem::remove(blocker);
      for (const auto& entry : std::filesystem::directory_iterator(saved)) {
        std::string file = entry.path().filename().string();
        ASSERT_TRUE(before.count(file)) << file << " left after " << message;
        EXPECT_EQ(file_read_all(entry.path().string()), before[file]) << file << " replaced after " << message;
      }
    }
  }
  // Nothing in the way: all of it is replaced.
  ASSERT_EQ(terrain_save(terrain.get(), "kept"), 1);
  EXPECT_EQ(file_read_all(saved + "terrain.hf"), "6 2.000000 0.000000 31.500000\n");
  for (const char* name : GROUND_FILES) EXPECT_NE(file_read_all(saved + name), before[name]) << name;
}

}  // namespace
