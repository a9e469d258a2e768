/*
 * Points the environment into a fresh temporary folder, then resets the search folders and file
 * index, so that the home looked up last comes from the new settings.
 */
#include "support/temp_home.h"

#include <filesystem>

#include "files/index.h"
#include "files/paths.h"

TempHome::TempHome(bool with_game_data, const char* log_path)
    : xdg("XDG_DATA_HOME", (temp.path + "user").c_str()),
      vl_home("VL_HOME", with_game_data ? VELMORA_BUILD_DIR : (temp.path + "data").c_str()),
      log("ZENT_LOGFILE", log_path) {
  std::filesystem::create_directories(temp.path + "user/Velmora");
  std::filesystem::create_directories(temp.path + "data");
  search_folders_reset_for_test();
  file_index_reset_for_test();
  home = search_folder(0);
}

// This body runs before the members are destroyed, so both resets happen while the variables are
// still set and the folder exists.
TempHome::~TempHome() {
  file_index_reset_for_test();
  search_folders_reset_for_test();
}

void TempHome::write(const std::string& name, const std::string& bytes) const {
  std::string path = home + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  file_write_all(path, bytes);
}

std::string TempHome::read(const std::string& name) const { return file_read_all(home + name); }
