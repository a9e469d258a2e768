// A headless race: the game's data from the build, a home folder of the
// test's own holding the small test track "flatloop", the ODE world, and
// loaders that record the textures and models asked for (a texture "loads"
// when its file exists; no GL is touched).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/detail.h"
#include "files/index.h"
#include "files/paths.h"
#include "files/stream.h"
#include "files/util.h"
#include "net/client.h"
#include "physics/roost.h"
#include "physics/world.h"
#include "platform/log.h"
#include "platform/vector.h"
#include "race/demo.h"
#include "race/lighting.h"
#include "race/race_restart.h"
#include "race/race_state.h"
#include "race/track.h"
#include "support/testing.h"
#include "terrain/ground_assets.h"
#include "terrain/terrain.h"

struct Model;

struct TrackFixture : ::testing::Test {
  TempFolder folder;
  std::string home = folder.path + "Velmora/";
  EnvGuard data_home{"XDG_DATA_HOME", folder.path.c_str()};
  EnvGuard data{"VL_HOME", VELMORA_BUILD_DIR};
  std::string log_path = folder.path + "log.txt";
  EnvGuard log_file{"ZENT_LOGFILE", log_path.c_str()};
  GroundAssetLoader saved_ground = ground_assets;
  TrackAssetLoader saved_track = track_assets;
  std::vector<std::string> textures_asked, models_asked;
  const char* folders[2] = {"flatloop", "quarnridge"};
  const char* names[2] = {"Flat Loop", "Quarn Ridge"};

  static TrackFixture*& current() {
    static TrackFixture* fixture = nullptr;
    return fixture;
  }
  // A texture loads when its file exists: its id is its place in the asks.
  static unsigned texture_recorder(const char* name) {
    TrackFixture* f = current();
    f->textures_asked.push_back(name);
    const char* data_name = name[0] == '@' ? name + 1 : name;
    return file_index_find(data_name) >= 0 ? (unsigned)f->textures_asked.size() : 0;
  }
  static Model* model_recorder(const char* name) {
    static char stand_in;
    current()->models_asked.push_back(name);
    return file_index_find(name[0] == '@' ? name + 1 : name) >= 0 ? (Model*)&stand_in : nullptr;
  }
  static unsigned ground_texture(const char*) { return 1; }
  static int ground_image(const char*, GroundImage* out) {
    static const uint8_t pixel[4] = {0, 0, 0, 0};
    *out = {pixel, 1, 1};
    return 1;
  }

  void SetUp() override {
    current() = this;
    zent_log_reset_for_test();
    console_clear();
    std::filesystem::create_directories(home);
    std::filesystem::copy_file(std::string(VELMORA_BUILD_DIR) + "/testdata/flatloop.testsaf", home + "flatloop.saf");
    search_folders_reset_for_test();
    file_index_reset_for_test();
    ground_assets = {ground_texture, ground_image};
    track_assets = {texture_recorder, model_recorder, nullptr};
    ASSERT_TRUE(physics_world_open());
    race_state_reset();
    net_client = NetClient{};
    app_state.watched_slot = 0;
    app_state.editor_enabled = 0;
    detail_params.debug_level = 0;
    demo = Demo{};
    track_list = {folders, names, 2};
  }
  void TearDown() override {
    race_free_all();
    physics_world_close();
    track_list = {};
    ground_assets = saved_ground;
    track_assets = saved_track;
    search_folders_reset_for_test();
    file_index_reset_for_test();
    current() = nullptr;
    zent_log_reset_for_test();
  }

  // The log so far, without the time prefixes; the log is closed by it.
  std::string log_text() {
    zent_log_close();
    std::string text = file_read_all(log_path), out;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      size_t close = line.find("] ");
      out += (line.size() && line[0] == '[' && close != std::string::npos ? line.substr(close + 2) : line) + "\n";
      at = end + 1;
    }
    return out;
  }
  // The console lines so far, oldest first.
  static std::vector<std::string> console_lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < CONSOLE_LINES; i++) {
      const char* line = console_ring.lines[(console_ring.next + i) % CONSOLE_LINES];
      if (line[0]) lines.push_back(line);
    }
    return lines;
  }

  // Loads a track of the data as race_restart would.
  bool load(const char* folder_name) {
    if (track.folder_name) track_free();
    track.folder_name = string_intern(folder_name);
    return track_load() == 1;
  }
  // A file of the loaded track in the home folder, as a modder's file
  // overrides the packed one.
  void put(const char* file, const std::string& bytes) {
    std::filesystem::create_directories(home + track.folder_name);
    file_write_all(home + track.folder_name + "/" + file, bytes);
  }
  std::string read(const char* file) {
    char* name = track_file_name(file);
    std::string bytes;
    if (Stream* s = stream_open(name, "rb")) {
      char block[4096];
      int got;
      while ((got = stream_read(s, block, sizeof block)) > 0) bytes.append(block, (size_t)got);
      stream_close(s);
    }
    free(name);
    return bytes;
  }
  template <typename T>
  static T& item(ZentVector& v, int i) {
    return ((T*)v.items)[i];
  }
};
