// The sample track as the data builder made it, loaded from the build tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "files/index.h"
#include "files/paths.h"
#include "files/stream.h"
#include "support/testing.h"
#include "terrain/decals.h"
#include "terrain/deform.h"
#include "terrain/ground_assets.h"
#include "terrain/heightfield.h"
#include "terrain/terrain_files.h"
#include "terrain/tileinfo.h"

namespace {

// Ids run from 1 in the order names are first asked for, and a repeated name gets its old id back.
// The map is static, so the numbering carries on from one test to the next. 0 is never returned,
// so no tile or decal is dropped as an unloadable texture.
unsigned named_texture(const char* name) {
  static std::map<std::string, unsigned> ids;
  auto found = ids.find(name);
  if (found != ids.end()) return found->second;
  unsigned id = (unsigned)ids.size() + 1;
  ids[name] = id;
  return id;
}

// Member order matters: home must exist before data_home takes its path, and saved must copy the
// loader before SetUp replaces it. The zeroed Terrain is a valid empty ground for terrain_load to
// fill.
struct SampleTrack : ::testing::Test {
  TempFolder home;
  EnvGuard data_home{"XDG_DATA_HOME", home.path.c_str()};
  EnvGuard data{"VL_HOME", VELMORA_BUILD_DIR};
  GroundAssetLoader saved = ground_assets;
  Terrain* terrain = (Terrain*)calloc(1, sizeof(Terrain));
  void SetUp() override {
    search_folders_reset_for_test();
    file_index_reset_for_test();
    // There is no image loader here, so loads in this fixture use GROUND_TEXTURE_COPY. The
    // software method would need tile images.
    ground_assets = {named_texture, nullptr};
    ASSERT_EQ(terrain_load(terrain, "@quarnridge", GROUND_TEXTURE_COPY), 1);
  }
  void TearDown() override {
    // terrain_free releases what the ground holds but not the struct itself, which came from
    // calloc and needs its own free.
    terrain_free(terrain);
    free(terrain);
    ground_assets = saved;
    search_folders_reset_for_test();
    file_index_reset_for_test();
  }
  // Returns the whole file as bytes, or an empty string when it cannot be opened, so a caller
  // cannot tell a missing file from an empty one.
  std::string track_file(const char* name) {
    std::string bytes;
    Stream* s = track_file_open("@quarnridge", name, "rb", 0);
    if (!s) return bytes;
    char block[65536];
    int got;
    while ((got = stream_read(s, block, sizeof block)) > 0) bytes.append(block, (size_t)got);
    stream_close(s);
    return bytes;
  }
};

TEST_F(SampleTrack, GroundTilesAndDecalsAreThere) {
  // The sizes follow from n: 2^9 = 512 tiles a side, two cells to a tile, so 1024 cells and 1025
  // samples. At a spacing of 2 that spans 2048.
  EXPECT_EQ(terrain->n, 9);
  EXPECT_EQ(terrain->size, 1025);
  EXPECT_FLOAT_EQ(terrain->spacing, 2);
  EXPECT_FLOAT_EQ(terrain->world_size, 2048);
  EXPECT_GE(terrain->tile_count, 4 + 4 * 14);
  for (int k = 0; k < 512 * 512; k++) ASSERT_LT(terrain->tile_map[k], terrain->tile_count);
  std::set<int> used(terrain->tile_map, terrain->tile_map + 512 * 512);
  EXPECT_GT(used.size(), 20u);  // plain tiles, variants and transitions are all painted
  // Transitions blend two different plain tiles; variants are plain.
  int transitions = 0, plain = 0;
  for (int t = 0; t < terrain->tile_count; t++) {
    // The code packs the two plain tile numbers and a four-bit mask: tiles 2 and 3 with mask 5
    // give 2 * 65536 + 3 * 256 + 5 = 131845.
    int code = terrain->tile_transition[t], a = code >> 16, b = (code >> 8) & 255, mask = code & 15;
    ASSERT_LT(a, terrain->tile_count);
    ASSERT_LT(b, terrain->tile_count);
    if (a == b) {
      EXPECT_EQ(mask, 0);
      EXPECT_EQ(terrain->tile_transition[a], code);  // a variant has its plain tile's code
      plain++;
    } else {
      EXPECT_TRUE(mask >= 1 && mask <= 14);
      EXPECT_EQ(terrain->tile_transition[a], (a << 16) | (a << 8));
      transitions++;
    }
  }
  EXPECT_GE(plain, 8);
  // Masks 1 to 14 make 14 transitions for a full set, so 42 is three sets' worth.
  EXPECT_GE(transitions, 42);
  // Grass grips less than track dirt and sand drags more.
  const TileProperties* dirt = &terrain->tile_properties[0];
  const TileProperties* grass = &terrain->tile_properties[2];
  const TileProperties* sand = &terrain->tile_properties[3];
  EXPECT_GT(tile_friction(dirt, 5), tile_friction(grass, 5));
  EXPECT_GT(tile_friction(dirt, 5), tile_friction(dirt, 40));
  float dirt_roll[2], sand_roll[2];
  tile_roll_resist(dirt, 10, dirt_roll);
  tile_roll_resist(sand, 10, sand_roll);
  EXPECT_GT(sand_roll[0], dirt_roll[0]);
  for (int t = 0; t < 4; t++) EXPECT_EQ(terrain->tile_properties[t].roost[0].kind, 1);
  // Decals of two kinds, all inside the world.
  ASSERT_GE(terrain->decals.count, 2);
  std::set<std::string> kinds;
  const Decal* d = (const Decal*)terrain->decals.items;
  for (int k = 0; k < terrain->decals.count; k++) {
    kinds.insert(d[k].name);
    EXPECT_TRUE(d[k].x > 0 && d[k].x < 2048 && d[k].z > 0 && d[k].z < 2048);
  }
  EXPECT_GE(kinds.size(), 2u);
  // The start line lies across a level start straight.
  for (float dx = -20; dx <= 20; dx += 4) {
    // Samples an 11 by 11 grid, 40 units on a side, around decal 0. The test relies on the start
    // line being the first decal in the file.
    for (float dz = -20; dz <= 20; dz += 4) {
      EXPECT_NEAR(terrain_height(terrain, d[0].x + dx, d[0].z + dz), terrain_height(terrain, d[0].x, d[0].z), 0.25);
    }
  }
}

// The baked shading is exactly what the game's own reshading makes from the
// track's light, its heights and its shadows.
TEST_F(SampleTrack, ShadingIsTheReshadeOfTheTracksLight) {
  std::string text = track_file("lighting");
  Lighting light = LIGHTING_DEFAULTS;
  // Each pair points into light, so the sscanf below fills it directly. The first match of the key
  // followed by a space is taken, so that text must not occur earlier in the file.
  for (const auto& [key, out] : std::vector<std::pair<std::string, float*>>{
           {"sun_vector", light.sun_vector}, {"sun_color", light.sun_color}, {"ambient", light.ambient}}) {
    size_t at = text.find(key + " ");
    ASSERT_NE(at, std::string::npos) << key;
    ASSERT_EQ(sscanf(text.c_str() + at + key.size(), " [ %f %f %f ]", &out[0], &out[1], &out[2]), 3) << key;
  }
  float length = std::sqrt(light.sun_vector[0] * light.sun_vector[0] + light.sun_vector[1] * light.sun_vector[1] +
                           light.sun_vector[2] * light.sun_vector[2]);
  for (float& c : light.sun_vector) c /= length;
  size_t bytes = (size_t)terrain->size * terrain->size * 3;
  // The reshade overwrites terrain->shading in place, so the baked bytes have to be copied first.
  std::vector<uint8_t> baked(terrain->shading, terrain->shading + bytes);
  terrain_reshade_with(terrain, &light, 0, 0, terrain->size - 1, terrain->size - 1);
  EXPECT_TRUE(memcmp(baked.data(), terrain->shading, bytes) == 0);
  // The sun casts shadows behind the jumps.
  int shadowed = 0;
  // Shadow bytes are 0 where fully lit, so this counts samples more than half in shadow.
  for (size_t k = 0; k < (size_t)terrain->size * terrain->size; k++) shadowed += terrain->shadows[k] > 128;
  EXPECT_GT(shadowed, 100);
}

// The same samples written in the raw form load to the same ground.
TEST_F(SampleTrack, TheRawFormLoadsTheSameHeights) {
  std::string header = track_file("terrain.hf");
  int n;
  float spacing, lo, hi;
  ASSERT_EQ(sscanf(header.c_str(), "%d %f %f %f", &n, &spacing, &lo, &hi), 4);
  std::string raw = header.substr(0, header.find('\n')) + "\n:";
  for (int k = 0; k < 1025 * 1025; k++) {
    // Quantising with the header's own range must recover the original 16-bit sample, or the exact
    // comparison at the end fails. Samples are stored low byte first: 0x1234 becomes 0x34, 0x12.
    uint16_t q = heightfield_sample(terrain->heights[k], lo, hi);
    raw += (char)(q & 255);
    raw += (char)(q >> 8);
  }
  std::string folder = home.path + "Velmora/qraw/";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(file_write_all(folder + "terrain.hf", raw));
  // Only the heights change form; the other files are copied as they are. Decals are left out
  // because a ground loads without them.
  for (const char* name : {"shadingx2.ppm", "shadows.pgm", "tileinfo", "tilemap"}) {
    ASSERT_TRUE(file_write_all(folder + name, track_file(name))) << name;
  }
  Terrain* other = (Terrain*)calloc(1, sizeof(Terrain));
  ASSERT_EQ(terrain_load(other, "@qraw", GROUND_TEXTURE_COPY), 1);
  EXPECT_TRUE(memcmp(other->heights, terrain->heights, 1025 * 1025 * sizeof(float)) == 0);
  terrain_free(other);
  free(other);
}

TEST_F(SampleTrack, SurvivesASaveAndReloadUnchanged) {
  // Copies are taken because terrain_free releases these arrays before the reloaded ground can be
  // compared with them.
  std::vector<float> heights(terrain->heights, terrain->heights + 1025 * 1025);
  std::vector<uint8_t> map(terrain->tile_map, terrain->tile_map + 512 * 512);
  int decals = terrain->decals.count;
  ASSERT_EQ(terrain_save(terrain, "quarnridge"), 1);
  terrain_free(terrain);
  // The saved files in the home folder take the place of the archive's.
  ASSERT_EQ(terrain_load(terrain, "@quarnridge", GROUND_TEXTURE_COPY), 1);
  // Heights are saved as 16-bit samples across the ground's range, so a reload may move each by up
  // to one step: a range of 131.07 gives 0.002.
  float step = (terrain->max_height - terrain->min_height) / 65535;
  float worst = 0;
  for (size_t k = 0; k < heights.size(); k++) worst = std::fmax(worst, std::fabs(terrain->heights[k] - heights[k]));
  EXPECT_LE(worst, step);
  EXPECT_EQ(std::vector<uint8_t>(terrain->tile_map, terrain->tile_map + 512 * 512), map);
  EXPECT_EQ(terrain->decals.count, decals);
  // It still answers queries: heights and upward normals everywhere.
  for (float x = 0; x <= 2048; x += 37.5f) {
    for (float z = 0; z <= 2048; z += 41.25f) {
      ASSERT_TRUE(std::isfinite(terrain_height(terrain, x, z)));
      float normal[3];
      terrain_normal(terrain, x, z, normal);
      ASSERT_GT(normal[1], 0);
    }
  }
}

}  // namespace
