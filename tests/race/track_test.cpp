// Loading and freeing a track folder: what it holds, its digest, its
// failures.
#include <algorithm>
#include <cstring>

#include "files/ripemd160.h"
#include "physics/shape.h"
#include "race/statue_grid.h"
#include "race/track_cameras.h"
#include "race/track_fixture.h"
#include "race/track_objects.h"
#include "robots/lines.h"
#include "terrain/deform.h"

namespace {

using TrackLoad = TrackFixture;

// Reads the global track, so the string belongs to the latest load. Keep a copy before loading
// again if two digests are to be compared.
std::string digest_hex() {
  std::string hex;
  // Two hex digits and the terminating zero. The %02x keeps a leading zero, so byte 5 gives "05"
  // and every byte takes two characters.
  char part[3];
  for (uint8_t b : track.digest) {
    snprintf(part, sizeof part, "%02x", b);
    hex += part;
  }
  return hex;
}

TEST_F(TrackLoad, TheSmallTrackLoadsEveryPart) {
  ASSERT_TRUE(load("flatloop"));
  EXPECT_STREQ(track.display_name, "Flat Loop");
  EXPECT_EQ(track.start_gate_count, 8);
  EXPECT_EQ(track.lap_layout.first_count, 4);
  EXPECT_EQ(track.lap_layout.normal_count, 3);
  // The particles' reserved entries are counted too, so only a count above them shows that the
  // track brought billboards of its own.
  EXPECT_GT(track.billboards.count, PARTICLE_BILLBOARDS);
  EXPECT_GT(track.statues.count, track.start_gate_count);
  // An index below the reserved count would put the flagger on a particle's billboard.
  EXPECT_GE(track.start_flagger.billboard, PARTICLE_BILLBOARDS);
  EXPECT_GE(track.finish_flagger.billboard, PARTICLE_BILLBOARDS);
  EXPECT_GT(track.flaggers.count, 0);
  EXPECT_GE(track.cameras.count, 1);
  EXPECT_NE(track.map_texture, 0u);
  EXPECT_NE(line_store, nullptr);
  // The particles' billboards come first, untextured.
  for (int i = 0; i < PARTICLE_BILLBOARDS; i++) ASSERT_EQ(item<Billboard>(track.billboards, i).texture, 0u) << i;
  // The sort needs two entries per billboard; billboards_draw draws nothing when the buffer has
  // room for just one each.
  EXPECT_EQ(track.sort_buffer.count, 2 * track.billboards.count);
}

}  // namespace

namespace {

// RIPEMD-160 of the files in turn, as the track's digest is made.
std::string files_digest(TrackLoad* t, const std::vector<std::string>& track_files,
                         const std::vector<std::string>& shapes) {
  // One context runs through both loops, so the result is that of all the bytes joined together:
  // the order of the names matters.
  Ripemd160Context c;
  ripemd160_init(&c);
  for (const std::string& f : track_files) {
    std::string bytes = t->read(f.c_str());
    ripemd160_update(&c, bytes.data(), bytes.size());
  }
  for (const std::string& name : shapes) {
    std::string bytes;
    if (Stream* s = stream_open(name.c_str(), "rb")) {
      char block[1024];
      int got;
      while ((got = stream_read(s, block, sizeof block)) > 0) bytes.append(block, (size_t)got);
      stream_close(s);
    }
    // A shape that could not be opened arrives here empty and leaves the hash as it was.
    ripemd160_update(&c, bytes.data(), bytes.size());
  }
  ripemd160_final(&c);
  // The length is given because a digest may hold zero bytes, which would end a C string early.
  return std::string((const char*)c.digest, 20);
}

TEST_F(TrackLoad, TheDigestCoversTheGroundTheGatesTheStatuesAndTheirShapes) {
  ASSERT_TRUE(load("flatloop"));
  std::vector<std::string> shapes;
  for (int i = 0; i < track.statues.count; i++) {
    const Shape* s = item<Statue>(track.statues, i).shape;
    if (!s) continue;
    std::string name = shape_name(s);
    // Each shape counts once, at its first statue: statues using A, B, A give A, B. A sorted set
    // would lose this order and change the expected digest.
    if (std::find(shapes.begin(), shapes.end(), name) == shapes.end()) shapes.push_back(name);
  }
  ASSERT_GE(shapes.size(), 2u);
  std::string expected = files_digest(this, {"terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo",
                                             "timing_gates", "statues"},
                                      shapes);
  EXPECT_EQ(std::string((const char*)track.digest, 20), expected);
  std::string digest = digest_hex();

  // What the digest leaves out can change freely.
  put("billboards", read("billboards") + "[5 0 5] 1 2 @bush.png\n");
  put("flaggers", "");
  put("lighting", "near_plane 0.5\n");
  put("cameras", "addcamera 1 2 3\n");
  put("map.png", "not a picture");
  // The load has to succeed even with a map that is no picture and an empty flaggers file.
  ASSERT_TRUE(load("flatloop"));
  EXPECT_EQ(digest_hex(), digest);
  // What it covers cannot.
  put("texturelist", "1\n@flatloop/dirt.png\n");
  ASSERT_TRUE(load("flatloop"));
  // The changed texturelist stays in place for the next load, so this becomes the new baseline.
  // Against the first digest, the statues check would pass even if statues were left out.
  std::string with_list = digest_hex();
  EXPECT_NE(with_list, digest);
  put("statues", read("statues") + "[60 0 60] 0 null null @banner.shp\n");
  ASSERT_TRUE(load("flatloop"));
  EXPECT_NE(digest_hex(), with_list);
}

TEST_F(TrackLoad, NamesFailuresAndFreeing) {
  track_list = {folders, names, 1};  // quarnridge not discovered
  ASSERT_TRUE(load("quarnridge"));
  // With no entry in the list, the display name falls back to the folder's name.
  EXPECT_STREQ(track.display_name, "quarnridge");
  track_free();
  EXPECT_EQ(track.folder_name, nullptr);
  EXPECT_EQ(track.billboards.items, nullptr);
  EXPECT_EQ(track.statues.count, 0);
  EXPECT_EQ(track.timing_gate_count, 0);
  EXPECT_EQ(track.lap_layout.first_count, 0);
  EXPECT_EQ(track.start_gate_count, 0);
  EXPECT_EQ(line_store, nullptr);
  EXPECT_EQ(track_sky.flares.items, nullptr);
  EXPECT_EQ(track.statue_grid[0].items, nullptr);
  // A folder without ground loads nothing and leaves nothing.
  EXPECT_FALSE(load("nosuchtrack"));
  EXPECT_EQ(track.folder_name, nullptr);
  EXPECT_EQ(track.display_name, nullptr);
  EXPECT_EQ(track.billboards.items, nullptr);
  EXPECT_EQ(track_sky.flares.items, nullptr);
  std::string log = log_text();
  // Searching for both lines as one string also demands that nothing is logged between them.
  EXPECT_NE(log.find("Deallocating track\nFinished deallocating track\n"), std::string::npos) << log;
}

TEST_F(TrackLoad, QuarnridgeShadingIsTheReshadeOfTheLightAsRead) {
  ASSERT_TRUE(load("quarnridge"));
  Terrain* t = track_terrain();
  size_t bytes = (size_t)t->size * t->size * 3;
  // The copy has to come before the reshade, which writes into t->shading itself.
  std::vector<uint8_t> baked(t->shading, t->shading + bytes);
  // The bounds are inclusive, so 0 to size - 1 covers the whole ground.
  terrain_reshade_with(t, &track_lighting, 0, 0, t->size - 1, t->size - 1);
  EXPECT_EQ(memcmp(baked.data(), t->shading, bytes), 0);
  // The lighting has its sun flare.
  ASSERT_EQ(track_sky.flares.count, 1);
  EXPECT_EQ(item<Flare>(track_sky.flares, 0).kind, 1);
  EXPECT_GT(item<Flare>(track_sky.flares, 0).element_count, 2);
}

}  // namespace
