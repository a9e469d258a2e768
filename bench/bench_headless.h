// A headless race for the benchmarks: the game's data from the build, a
// home of our own with the small track, loaders that touch no GL, the ODE
// world.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/game_hooks.h"
#include "core/app_state.h"
#include "files/index.h"
#include "files/paths.h"
#include "files/util.h"
#include "physics/world.h"
#include "race/race_restart.h"
#include "race/race_state.h"
#include "race/track.h"
#include "terrain/ground_assets.h"
#include "ui/settings.h"

namespace {

unsigned stand_in_texture(const char*) { return 1; }
int blank_image(const char*, GroundImage* out) {
  static const uint8_t pixel[4] = {0, 0, 0, 0};
  *out = {pixel, 1, 1};
  return 1;
}
Model* no_model(const char*) { return nullptr; }

// The game's data from the build, a home of our own with the small track,
// loaders that touch no GL, the ODE world.
struct Headless {
  std::string home;
  Headless() {
    char pattern[] = "/tmp/velmora-race-bench-XXXXXX";
    home = std::string(mkdtemp(pattern)) + "/";
    std::filesystem::create_directories(home + "Velmora");
    std::filesystem::copy_file(std::string(VELMORA_BUILD_DIR) + "/testdata/flatloop.testsaf",
                               home + "Velmora/flatloop.saf");
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("VL_HOME", VELMORA_BUILD_DIR, 1);
    setenv("ZENT_LOGFILE", "/dev/null", 1);
    search_folders_reset_for_test();
    file_index_reset_for_test();
    game_hooks_install();
    ground_assets = {stand_in_texture, blank_image};
    track_assets = {stand_in_texture, no_model, nullptr};
    physics_world_open();
    race_state_reset();
    static const char* folders[2] = {"flatloop", "quarnridge"};
    static const char* names[2] = {"Flat Loop", "Quarn Ridge"};
    track_list = {folders, names, 2};
  }
  ~Headless() {
    race_free_all();
    physics_world_close();
    std::filesystem::remove_all(home);
  }
  bool load(const char* folder) {
    if (track.folder_name) track_free();
    track.folder_name = string_intern(folder);
    return track_load() == 1;
  }
};

}  // namespace
