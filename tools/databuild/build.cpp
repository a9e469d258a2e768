#include "tools/databuild/build.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

int file_write(const std::string& path, const std::string& bytes) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return 0;
  size_t written = fwrite(bytes.data(), 1, bytes.size(), file);
  int closed = fclose(file);
  return written == bytes.size() && closed == 0 ? 1 : 0;
}

}  // namespace

int staged_write(DataBuild* build, const std::string& relative, const std::string& bytes) {
  return file_write(build->staging + relative, bytes);
}

int output_write(DataBuild* build, const std::string& relative, const std::string& bytes) {
  return file_write(build->output + relative, bytes);
}

int file_read(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  std::ostringstream all;
  all << in.rdbuf();
  *bytes = all.str();
  return in.bad() ? 0 : 1;
}

void archive_member_add(DataBuild* build, const std::string& archive, const std::string& member,
                        const std::string& staged) {
  for (Archive& a : build->archives) {
    if (a.name == archive) {
      a.members.push_back({member, staged});
      return;
    }
  }
  build->archives.push_back({archive, {{member, staged}}});
}

int build_fail(const char* step, const std::string& what) {
  fprintf(stderr, "databuild: %s: %s\n", step, what.c_str());
  return 0;
}
