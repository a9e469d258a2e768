// The "lighting" and "cameras" files.
#include <cmath>
#include <algorithm>
#include <cstring>

#include "race/lighting.h"
#include "race/track_cameras.h"
#include "race/track_fixture.h"

namespace {

struct LightingFile : TrackFixture {
  std::vector<std::pair<std::vector<float>, float>> fogs;  // colour, density
  static void fog_recorder(const float colour[4], float density) {
    static_cast<LightingFile*>(current())->fogs.push_back({{colour[0], colour[1], colour[2], colour[3]}, density});
  }
  void SetUp() override {
    TrackFixture::SetUp();
    ASSERT_TRUE(load("flatloop"));
    track_assets.fog_set = fog_recorder;
  }
  void read_lighting(const std::string& text) {
    put("lighting", text);
    fogs.clear();
    textures_asked.clear();
    char* name = track_file_name("lighting");
    lighting_read(name);
    free(name);
  }
  void read_cameras(const std::string& text) {
    put("cameras", text);
    char* name = track_file_name("cameras");
    cameras_read(name);
    free(name);
  }
  const Flare& flare(int i) { return item<Flare>(track_sky.flares, i); }
  const TrackCamera& camera(int i) { return item<TrackCamera>(track.cameras, i); }
};

TEST_F(LightingFile, PlanesAreClampedAndTheSunMadeUnitLength) {
  struct Case {
    const char* text;
    float near_plane, far_plane;
    float sun[3];
  } cases[] = {
      {"near_plane 0\n", 1.0f / 1024, 5000, {0.57735f, 0.57735f, 0.57735f}},
      // The far plane is kept at or above the near plane, so 1 stays 1.
      {"far_plane 1\n", 0.25f, 1, {0.57735f, 0.57735f, 0.57735f}},
      {"near_plane 2\nfar_plane 0.1\n", 0.875f, 0.875f, {0.57735f, 0.57735f, 0.57735f}},
      {"far_plane 3e6\n", 0.25f, 1048576, {0.57735f, 0.57735f, 0.57735f}},
      {"  sun_vector\t[ 0 3 4 ]  \n", 0.25f, 5000, {0, 0.6f, 0.8f}},
      // A sun of no length keeps the default direction.
      {"sun_vector [ 0 0 0 ]\n", 0.25f, 5000, {0.57735f, 0.57735f, 0.57735f}},
      // Values that do not read, or are not finite, keep the previous ones.
      {"sun_vector [ 0 1 oops ]\nnear_plane x\nfar_plane 1e39\n", 0.25f, 5000, {0, 0.70711f, 0.70711f}},
  };
  for (const Case& c : cases) {
    read_lighting(c.text);
    EXPECT_FLOAT_EQ(track_lighting.near_plane, c.near_plane) << c.text;
    EXPECT_FLOAT_EQ(track_lighting.far_plane, c.far_plane) << c.text;
    for (int k = 0; k < 3; k++) EXPECT_NEAR(track_lighting.sun_vector[k], c.sun[k], 1e-5) << c.text;
  }
}

TEST_F(LightingFile, WithoutAFileNothingIsTouched) {
  std::filesystem::remove(home + "flatloop/lighting");
  fogs.clear();
  textures_asked.clear();
  lighting_read("@flatloop/no-such-lighting");
  for (float v : track_lighting.sun_vector) EXPECT_EQ(v, 1);
  EXPECT_TRUE(textures_asked.empty());
  EXPECT_TRUE(fogs.empty());
  EXPECT_EQ(track_sky.faces[SKY_NORTH], 0u);
  EXPECT_EQ(track_sky.flares.count, 0);
}

TEST_F(LightingFile, SkyFogAndFlares) {
  read_lighting(
      "sky_n @roost.png\n"
      "fog [ 0.5 0.6 0.7 ] 0.002\n"
      "dynamic_lighting 3\n"
      "flare_element [ 0 1 ] [ 1 0.5 0.25 ] 0.2 @glow.png\n"
      "flare_element [ 0 1 ] [ 1 1 1 ] 0.2\n" +
      [] {
        std::string eight;
        for (int i = 0; i < 8; i++) eight += "flare_element [ 0.1 0.2 ] [ 1 1 1 ] 0.1 @dot.png\n";
        return eight;
      }() +
      "flare_vector [ 1 2 3 ]\n"
      "flare_point [ 4 5 6 ]\n");
  // Only sky_n was given: the four other faces and the environment get the
  // game's own.
  EXPECT_EQ(textures_asked.front(), "@roost.png");
  for (const char* face : {"@sky-e.ppm", "@sky-s.ppm", "@sky-w.ppm", "@sky-u.ppm", "@sky-env.ppm"}) {
    EXPECT_NE(std::find(textures_asked.begin(), textures_asked.end(), face), textures_asked.end()) << face;
  }
  EXPECT_EQ(std::find(textures_asked.begin(), textures_asked.end(), "@sky-n.ppm"), textures_asked.end());
  EXPECT_EQ(track_lighting.dynamic_lighting, 1);
  ASSERT_EQ(fogs.size(), 1u);
  EXPECT_FLOAT_EQ(fogs[0].second, 0.002f);
  EXPECT_FLOAT_EQ(fogs[0].first[1], 0.6f);
  EXPECT_FLOAT_EQ(fogs[0].first[3], 1);
  ASSERT_EQ(track_sky.flares.count, 2);
  // The element without a texture name was not complete; the ninth is
  // past the eight a flare holds.
  EXPECT_EQ(flare(0).element_count, FLARE_ELEMENTS_MAX);
  EXPECT_FLOAT_EQ(flare(0).elements[0].colour[1], 0.5f);
  EXPECT_EQ(flare(0).kind, 1);
  EXPECT_FLOAT_EQ(flare(0).source[2], 3);
  // A flare point with no elements still makes a flare.
  EXPECT_EQ(flare(1).element_count, 0);
  EXPECT_EQ(flare(1).kind, 0);
  EXPECT_FLOAT_EQ(flare(1).source[0], 4);
}

TEST_F(LightingFile, AnUnknownKeyEndsTheReading) {
  read_lighting("near_plane 0.5\nsunshine [ 1 1 1 ]\nfar_plane 10\n");
  EXPECT_FLOAT_EQ(track_lighting.near_plane, 0.5f);
  EXPECT_FLOAT_EQ(track_lighting.far_plane, 5000);
  std::vector<std::string> lines = console_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Error reading lighting: Unknown identifier 'sunshine'\n");
  // The steps after the reading still run.
  EXPECT_EQ(fogs.size(), 1u);
}

TEST_F(LightingFile, Cameras) {
  detail_params.debug_level = 1;
  read_cameras(
      "gate 3 7 300 9\n"
      "fov -60\n"
      "autofovsize -12\n"
      "addcamera 10 5 20\n"
      "addcamera 30 1e39 20\n"
      "gate 1\n"
      "addcamera 40 2 50\n"
      "gatex 2\n"
      "fov\n");
  ASSERT_EQ(track.cameras.count, 2);
  EXPECT_FLOAT_EQ(camera(0).fov, 60);
  EXPECT_FLOAT_EQ(camera(0).autofovsize, 12);
  EXPECT_FLOAT_EQ(camera(0).y, terrain_height(track_terrain(), 10, 20) + 5);
  // The next camera is back to the defaults.
  EXPECT_FLOAT_EQ(camera(1).fov, 90);
  EXPECT_FLOAT_EQ(camera(1).autofovsize, 0);
  EXPECT_EQ(camera_for_gate(3), 0);
  EXPECT_EQ(camera_for_gate(7), 0);
  EXPECT_EQ(camera_for_gate(9), -1);  // after 300 the line ends
  EXPECT_EQ(camera_for_gate(1), 1);
  EXPECT_EQ(camera_for_gate(2), -1);
  EXPECT_NE(log_text().find("2 cameras found\n"), std::string::npos);
  // Reading again empties the list first.
  read_cameras("addcamera 1 1 1\n");
  EXPECT_EQ(track.cameras.count, 1);
  EXPECT_EQ(camera_for_gate(3), -1);
}

}  // namespace
