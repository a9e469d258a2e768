// Small makers of image files and a reader of what the console was told,
// shared by the asset tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/png_codec.h"
#include "files/index.h"
#include "files/paths.h"
#include "files/util.h"
#include "support/testing.h"

namespace asset_fixture {

inline std::string png_of(const std::vector<uint8_t>& pixels, int w, int h, int channels, const char* text = nullptr) {
  PngMemory m = {};
  PngIo io = png_memory_io(&m);
  png_encode_rgba(&io, pixels.data(), w, h, channels, text);
  std::string out(reinterpret_cast<char*>(m.out), m.out_size);
  free(m.out);
  return out;
}

// A picture of one colour.
inline std::vector<uint8_t> solid(int w, int h, int channels, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * size_t(channels));
  for (size_t i = 0; i < px.size(); i += size_t(channels)) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
    if (channels == 4) px[i + 3] = a;
  }
  return px;
}

// A "Q7" body (header, separator, deltas) of an RGBA picture, predicted as
// the reader predicts.
inline std::string q7_body(const std::vector<uint8_t>& px, int w, int h) {
  std::string out = " " + std::to_string(w) + " " + std::to_string(h) + "\n";
  auto at = [&](int x, int y, int c) { return int(px[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)]); };
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      for (int c = 0; c < 4; c++) {
        int p;
        if (x == 0 && y == 0) p = 0;
        else if (y == 0) p = at(x - 1, y, c);
        else if (x == 0) p = at(x, y - 1, c);
        else {
          p = at(x, y - 1, c) + at(x - 1, y, c) - at(x - 1, y - 1, c);
          p = p < 0 ? 0 : p > 255 ? 255 : p;
        }
        out += char(uint8_t(at(x, y, c) - p));
      }
  return out;
}

// The console lines printed since the mark was taken.
struct ConsoleMark {
  int next = console_ring.next;
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (int i = next; i != console_ring.next; i = (i + 1) % CONSOLE_LINES) out.push_back(console_ring.lines[i]);
    return out;
  }
  bool said(const std::string& text) const {
    for (const std::string& line : lines())
      if (line == text) return true;
    return false;
  }
};

// "@" names for one test: an empty home folder and a data folder that the
// test fills with put().
struct DataFolders {
  TempFolder root;
  EnvGuard home{"XDG_DATA_HOME", (root.path + "home").c_str()};
  EnvGuard data{"VL_HOME", (root.path + "data").c_str()};
  DataFolders() { reset(); }
  ~DataFolders() { reset(); }
  static void reset() {
    search_folders_reset_for_test();
    file_index_reset_for_test();
  }
  // Writes a file under its data name (without the "@").
  void put(const std::string& name, const std::string& bytes) {
    std::string path = root.path + "data/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    file_write_all(path, bytes);
    file_index_reset_for_test();
  }
  void remove(const std::string& name) {
    std::filesystem::remove(root.path + "data/" + name);
    file_index_reset_for_test();
  }
};

}  // namespace asset_fixture
