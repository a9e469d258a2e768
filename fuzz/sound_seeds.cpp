/*
 * Builds four starting inputs for the engine-sound fuzz target, from a complete set of text, table
 * and samples to overflowing numbers, a huge table with no cells and cut-off lists.
 */
#include "fuzz/sound_seeds.h"

namespace {

// Writes 16-bit samples, low byte first, as a ramp that wraps within -30000 to 29999: with step
// 1201, sample 50 is 60050 % 60000 - 30000 = -29950.
std::string raw(int count, int step) {
  std::string out;
  for (int i = 0; i < count; i++) {
    int v = (i * step) % 60000 - 30000;
    out += static_cast<char>(v & 255);
    out += static_cast<char>((v >> 8) & 255);
  }
  return out;
}

std::string part(const std::string& text) { return std::string(1, '\0') + text; }

}  // namespace

std::vector<std::string> sound_seeds() {
  std::string table = "SOUNDTABLE 2 2\n1500 8000\n0 1\n4 @s/a.raw 3 7 -1\n2 @s/b.raw -1\n"
                      "1 @s/a.raw -1\n0.5 @s/b.raw 1 -5 -1\n";
  return {
      "pipe 4.2 0.8 -0.8 0 15\nminrpm 1800\nlowtorque -2\nhightorque 3\nbias 0 40 -30\nscale 1 1.01 0.99\n"
      "soundtable @sound/t.table\n" + part(table) + part(raw(4000, 37)) + part(raw(900, 1201)),
      "pipe 1.75\npipe 2 0.3 -0.7 4 2\n# comment\nsoundtable   @x.table  \n" + part("SOUNDTABLE 1 1 0 0 1 @y -1") +
          part(raw(1, 1)),
      "minrpm 1e999\nbias 1 2 word 3\nscale\nsoundtable nothing\n" + part("SOUNDTABLE 300 300\n") + part("x"),
      "soundtable @a\n" + part("SOUNDTABLE 1 2 100 0 1 2 @q 0 1 -1 1e999 @q -1") + part(raw(10, 3)),
  };
}
