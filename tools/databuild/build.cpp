/*
 * Moves the build's bytes between memory and disk and packs them for storage. Files go under the
 * staging or the output root, while the archive list records which staged file becomes which
 * member and how it is packed. data_pack applies that packing to bytes in memory. Calls that can
 * fail return 1 or 0, and build_fail prints the reason and returns 0, so a step can return its
 * result directly.
 */
#include "tools/databuild/build.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/pack/gzip_write.h"
#include "tools/pack/scramble_write.h"

namespace {

int file_write(const std::string& path, const std::string& bytes) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return 0;
  size_t written = fwrite(bytes.data(), 1, bytes.size(), file);
  // Buffered bytes may reach the disk only here, so a failed close counts as a failed write.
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

// An empty file succeeds with an empty string; on a failed open the caller's string stays
// untouched.
int file_read(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  std::ostringstream all;
  all << in.rdbuf();
  *bytes = all.str();
  return in.bad() ? 0 : 1;
}

void archive_member_add(DataBuild* build, const std::string& archive, const std::string& member,
                        const std::string& staged, const std::string& packing) {
  // Archives and their members keep the order in which they were first added.
  for (Archive& a : build->archives) {
    if (a.name == archive) {
      a.members.push_back({member, staged, packing});
      return;
    }
  }
  build->archives.push_back({archive, {{member, staged, packing}}});
}

int data_pack(const DataBuild* build, const std::string& packing, const std::string& name,
              const std::string& bytes, std::string* stored) {
  if (packing.empty()) {
    *stored = bytes;
    return 1;
  }
  if (packing == ".gz") {
    *stored = gzip_bytes(bytes);
    return 1;
  }
  // An unknown packing, or scrambling without a key, fails and leaves stored unchanged.
  if ((packing != ".scram" && packing != ".gz.scram") || !build->have_scramble_key) return 0;
  // Each file gets its own AES key, derived from its name so that every
  // build scrambles the same bytes the same way.
  uint8_t aes_key[32];
  scramble_file_key("velmora data", name, aes_key);
  *stored = scramble_bytes(build->scramble_key, aes_key, packing == ".gz.scram" ? gzip_bytes(bytes) : bytes);
  return 1;
}

int build_fail(const char* step, const std::string& what) {
  fprintf(stderr, "databuild: %s: %s\n", step, what.c_str());
  return 0;
}

std::string text_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_copy(again, args);
  int length = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? (size_t)length : 0, '\0');
  if (length > 0) vsnprintf(text.data(), (size_t)length + 1, format, again);
  va_end(again);
  return text;
}
