// Fuzzes the engine-sound files: the input is a ".braap" text, then after
// each NUL byte one more file. The ".braap" of the bike's look is the first
// part; any other name opens the part its bytes pick, so a "soundtable" line
// reaches a table and the table's cells reach sample files. The profile
// read is then played for a few thousand samples at speeds and loads taken
// from the input, and every sample must stay within the synthesis's range.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/stream.h"
#include "sound/engine_synth.h"
#include "sound/sound_files.h"

namespace {

std::vector<std::string> parts;

Stream* part_open(const char* name) {
  size_t n = strlen(name);
  size_t which = 0;
  if (n < 6 || strcmp(name + n - 6, ".braap") != 0) {
    if (parts.size() < 2) return nullptr;
    unsigned sum = 0;
    for (size_t i = 0; i < n; i++) sum += static_cast<unsigned char>(name[i]);
    which = 1 + sum % (parts.size() - 1);
  }
  return stream_open_memory(parts[which].data(), parts[which].size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static EngineSynth* synth = static_cast<EngineSynth*>(calloc(1, sizeof(EngineSynth)));
  parts.clear();
  parts.emplace_back();
  for (size_t i = 0; i < size; i++) {
    if (data[i] == 0) parts.emplace_back();
    else parts.back() += static_cast<char>(data[i]);
  }
  sound_file_open = part_open;
  const char* classes[] = {"450f", "250", "50"};
  engine_sound_setup_class(synth, classes[size % 3], "@bikes/fuzz-red.png");
  float rpm = static_cast<float>(size * 97 % 20000);
  float torque = static_cast<float>(static_cast<int>(size % 13) - 6);
  for (int block = 0; block < 4; block++) {
    engine_sound_generate(synth, 1500, rpm, torque);
    rpm = rpm * 0.7f + 300;
  }
  for (int i = 0; i < ENGINE_RING; i++) {
    if (!(synth->ring[i] >= -16 && synth->ring[i] <= 16)) abort();
  }
  if (!(synth->cycle_hz >= 5 && synth->cycle_hz <= 44100)) abort();
  sound_caches_reset_for_test();
  return 0;
}
