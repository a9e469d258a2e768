/*
 * Gives tests scoped changes to the file system and environment, undone by destructors, and
 * whole-file reads and writes in binary.
 */
#include "support/testing.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempFolder::TempFolder() {
  // A writable array, because mkdtemp replaces the X's in place.
  char pattern[] = "/tmp/velmora-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  path = std::string(made ? made : "/tmp") + "/";
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

EnvGuard::EnvGuard(const char* variable, const char* value) : name(variable) {
  const char* old = getenv(variable);
  had_value = old != nullptr;
  // Copied at once, since setenv may invalidate the pointer from getenv. had_value separates a
  // variable set to empty from an unset one.
  if (old) old_value = old;
  if (value) setenv(variable, value, 1);
  else unsetenv(variable);
}

EnvGuard::~EnvGuard() {
  if (had_value) setenv(name.c_str(), old_value.c_str(), 1);
  else unsetenv(name.c_str());
}

// A file that can't be opened reads as an empty string.
std::string file_read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool file_write_all(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}
