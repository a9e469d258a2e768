// A home folder of the game's own in a temporary folder, for tests of the
// start-up pieces: XDG_DATA_HOME points into it, the second search folder
// is the build folder with the generated data (or an empty folder), the log
// goes to /dev/null unless asked otherwise, and the search folders and the
// file index start afresh before and after.
#pragma once

#include <string>

#include "support/testing.h"

struct TempHome {
  TempFolder temp;
  EnvGuard xdg;
  EnvGuard vl_home;
  EnvGuard log;
  std::string home;  // search folder 0, ends in '/'

  // with_game_data: the build folder is the second search folder.
  explicit TempHome(bool with_game_data = true, const char* log_path = "/dev/null");
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  // Writes bytes below the home folder, making the folders on the way.
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
};
