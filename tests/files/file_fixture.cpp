/*
 * Builds the temporary search folders and the fixture bytes that the file tests feed to the index
 * and the streams. DataFolders points the environment at its own folders through its guards, then
 * resets the cached folder list and the index on both sides of a test. The other helpers encode
 * text, write it to disk and drain streams back into strings.
 */
#include "file_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tools/pack/gzip_write.h"
#include "tools/pack/scramble_write.h"

DataFolders::DataFolders() {
  std::filesystem::create_directories(temp.path + "user/Velmora");
  std::filesystem::create_directories(temp.path + "data");
  // The guards are members, so the environment is already set here; the reset makes search_folder
  // build its list from it.
  search_folders_reset_for_test();
  file_index_reset_for_test();
  home = search_folder(0);
  data = search_folder(1);
}

DataFolders::~DataFolders() {
  file_index_reset_for_test();
  search_folders_reset_for_test();
}

void DataFolders::write(const std::string& folder, const std::string& name, const std::string& bytes) const {
  std::string path = folder + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ASSERT_TRUE(file_write_all(path, bytes)) << path;
}

const ScrambleKey& build_scramble_key() {
  static ScrambleKey key;
  // Read from disk on the first call only; later calls reuse the key but repeat the check.
  static bool loaded = scramble_key_read(std::string(VELMORA_BUILD_DIR) + "/generated/scramble.key", &key);
  EXPECT_TRUE(loaded);
  return key;
}

std::string scrambled(const std::string& plain, const ScrambleKey* key) {
  uint8_t aes_key[32];
  scramble_file_key("tests", plain, aes_key);
  return scramble_bytes(key ? *key : build_scramble_key(), aes_key, plain);
}

std::string gzipped(const std::string& plain) { return gzip_bytes(plain); }

Stream* stream_over(const TempFolder& temp, const std::string& bytes, const char* name) {
  std::string path = temp.path + name;
  EXPECT_TRUE(file_write_all(path, bytes));
  return stream_open(path.c_str(), "rb");
}

std::string stream_rest(Stream* stream) {
  std::string out;
  for (int c = stream_getc(stream); c >= 0; c = stream_getc(stream)) out += char(c);
  return out;
}

std::string stream_rest_blocks(Stream* stream, int block) {
  std::string out;
  std::vector<char> buffer(static_cast<size_t>(block));
  for (int got; (got = stream_read(stream, buffer.data(), block)) > 0;) out.append(buffer.data(), size_t(got));
  return out;
}

// With seed 1 the state first becomes 1103527590, and (state >> 16) % 8 is 6, which picks
// "tabletop ".
std::string sample_text(size_t size, unsigned seed) {
  static const char* words[] = {"roost ", "berm ", "whoops ", "holeshot ", "rut ", "scrub ", "tabletop ", "\n"};
  std::string out;
  unsigned state = seed;
  while (out.size() < size) {
    state = state * 1103515245u + 12345u;
    out += words[(state >> 16) % 8];
    if ((state >> 8) % 5 == 0) out += char('0' + (state >> 20) % 10);
  }
  out.resize(size);
  return out;
}
