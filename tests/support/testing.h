// Helpers shared by the tests: a temporary folder that is removed afterwards,
// and a guard that sets an environment variable for one test.
#pragma once

#include <string>

struct TempFolder {
  std::string path;  // ends in '/'
  TempFolder();
  ~TempFolder();
  std::string file(const char* name) const { return path + name; }
};

struct EnvGuard {
  std::string name;
  std::string old_value;
  bool had_value;
  EnvGuard(const char* variable, const char* value);  // null value unsets
  ~EnvGuard();
};

std::string file_read_all(const std::string& path);
bool file_write_all(const std::string& path, const std::string& bytes);
