// Engine-sound files held in memory for the tests: the sound layer opens them
// through its file hook, every name it tries is recorded, and the caches
// start empty for every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/stream.h"
#include "files/util.h"
#include "sound/engine_synth.h"
#include "sound/sound_files.h"
#include "support/testing.h"

// A synth of the test's own, freed with its stream and ring.
struct SynthFree {
  void operator()(EngineSynth* synth) const {
    engine_sound_free(synth);
    delete synth;
  }
};
using TestSynth = std::unique_ptr<EngineSynth, SynthFree>;
inline TestSynth synth_make() { return TestSynth(new EngineSynth()); }

struct SoundFiles {
  std::map<std::string, std::string> files;
  std::vector<std::string> tried;
};

inline SoundFiles* sound_files_now = nullptr;

inline Stream* sound_files_open(const char* name) {
  sound_files_now->tried.push_back(name);
  auto found = sound_files_now->files.find(name);
  if (found == sound_files_now->files.end()) return nullptr;
  return stream_open_memory(found->second.data(), found->second.size());
}

// Raw signed 16-bit little-endian samples.
inline std::string raw_samples(const std::vector<int>& values) {
  std::string bytes;
  for (int v : values) {
    uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

struct SoundFileTest : ::testing::Test {
  EnvGuard log{"ZENT_LOGFILE", "/dev/null"};
  SoundFiles memory;
  Stream* (*saved_open)(const char*) = nullptr;

  void SetUp() override {
    sound_files_now = &memory;
    saved_open = sound_file_open;
    sound_file_open = sound_files_open;
    sound_caches_reset_for_test();
    console_clear();
  }
  void TearDown() override {
    sound_caches_reset_for_test();
    sound_file_open = saved_open;
    sound_files_now = nullptr;
  }
  void file(const std::string& name, const std::string& bytes) { memory.files[name] = bytes; }
  // The console lines printed since the test began, oldest first.
  std::vector<std::string> printed() const {
    std::vector<std::string> lines;
    for (int i = 0; i < console_ring.next; i++) lines.push_back(console_ring.lines[i]);
    return lines;
  }
};
