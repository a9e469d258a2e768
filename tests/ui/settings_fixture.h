// Settings tests: every setting at its default before and after, a home
// folder of the test's own, and the settings file written to text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/index.h"
#include "files/paths.h"
#include "files/stream.h"
#include "support/testing.h"
#include "ui/bike_setup.h"
#include "ui/settings.h"

struct SettingsTest : ::testing::Test {
  TempFolder home;
  EnvGuard xdg{"XDG_DATA_HOME", home.path.c_str()};
  EnvGuard data{"VL_HOME", home.file("data").c_str()};
  std::string config_path = home.path + "Velmora/config";

  void SetUp() override {
    search_folders_reset_for_test();
    file_index_reset_for_test();
    settings_reset_defaults();
    // What start-up does before reading the file.
    stability_preset_apply(int(stability_slider.value));
    graphics_preset_compatibility();
    look_choices_fill();
  }
  void TearDown() override {
    settings_reset_defaults();
    look_choices_fill();
    search_folders_reset_for_test();
    file_index_reset_for_test();
  }

  // The settings as the file would hold them.
  std::string written() {
    std::string path = home.file("written");
    Stream* s = stream_open(path.c_str(), "wb");
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(config_write_stream(s), 1);
    stream_close(s);
    return file_read_all(path);
  }
  // Reads the text as a settings file.
  static void read(const std::string& text) {
    Stream* s = stream_open_memory(text.data(), text.size());
    ASSERT_NE(s, nullptr);
    config_read_stream(s);
    stream_close(s);
  }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      out.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return out;
  }
  // The value of a key in a written file, or "(absent)".
  static std::string value_of(const std::string& text, const std::string& key) {
    for (const std::string& line : lines(text))
      if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
    return "(absent)";
  }
};
