/*
 * Builds replay seeds chiefly from one made-up rider frame whose bytes vary with a step number.
 * Demo seeds put such frames behind a header, as timed blocks or as plain records; state frame
 * seeds join three 39-byte frames and four trailing bytes.
 */
#include "fuzz/replay_seeds.h"

#include "support/demo_files.h"

namespace {

// A frame of a bike standing level on the fuzz ground, moved along x.
std::vector<uint8_t> standing(uint32_t step) {
  std::vector<uint8_t> f = demo_marked_frame(100000 + step * 400);
  f[5] = 0x08;  // a little above the lowest height
  f[17] = 128;
  f[18] = 201;
  f[19] = 200;
  for (int k = 20; k < 26; k += 2) {
    f[(size_t)k] = 0xFF;
    f[(size_t)k + 1] = 0x7F;
  }
  // Must come after the loop, which has just put 0x7F in this byte.
  f[23] = 0x88;  // the torso a little above the frame
  for (int k = 26; k < 34; k++) f[(size_t)k] = f[(size_t)k - 17];
  f[34] = (uint8_t)(step * 13);
  f[35] = (uint8_t)(step * 11);
  f[36] = step % 9 == 8 ? 0x57 : (uint8_t)(0x31 + (step % 3));
  f[37] = 0x10;
  f[38] = 0x20;
  return f;
}

// A block at t carries the frames of t-12, t-8, t-4 and t, so no time is sent twice: block 0 holds
// only 0, block 16 holds 4 to 16. Chat falls at 32, 96, 160 and so on, empty and filled by turns.
std::string blocks(int riders, uint32_t last, bool chat) {
  DemoBlocks b;
  for (uint32_t t = 0; t <= last; t += 16) {
    std::string payload;
    for (int r = 0; r < riders; r++)
      for (uint32_t e = t < 12 ? 0 : t - 12; e <= t; e += 4) payload += demo_entry(r, e, standing(e / 4 + (uint32_t)r).data());
    b.block(t, 1, payload);
    if (chat && t % 64 == 32) b.block(t, 2, t % 128 == 32 ? "" : "\033[31mhello\n there");
  }
  return b.bytes;
}

// Riders alternate within each tick; size keeps only the front of a frame, 39 or 26 bytes here.
std::string records(int riders, int ticks, int size) {
  std::string out;
  for (int t = 0; t < ticks; t++)
    for (int r = 0; r < riders; r++) out.append((const char*)standing((uint32_t)(t + r)).data(), (size_t)size);
  return out;
}

}  // namespace

std::vector<std::string> demo_seeds() {
  std::vector<DemoFileRider> two = {{"crf450(2013)|@a.png|||", "12", "Ann"}, {"kx125", "7", "Bob"}};
  return {
      demo_header(6, {2, 0, 2, 100}, "fuzztrack", two) + blocks(2, 800, true),
      demo_header(6, {1, 3840, 1, 20}, "fuzztrack", {two[0]}) + blocks(1, 300, false) + "T",
      demo_header(5, {2, 0, 2}, "fuzztrack", two) + records(2, 300, 39),
      demo_header(4, {2, 0}, "fuzztrack", two) + records(2, 300, 26),
      demo_header(6, {3, 0, 2, 100}, "fuzztrack", {two[0], two[1], two[0]}) + blocks(3, 200, true),
  };
}

std::vector<std::string> state_frame_seeds() {
  std::string a((const char*)standing(0).data(), 39), b((const char*)standing(1).data(), 39);
  // Step 8 is the first whose byte 36 is 0x57.
  std::string c((const char*)standing(8).data(), 39);
  return {
      a + b + c + std::string("\x02\x08\x04\x00", 4),
      a + b + c + std::string("\x00\x30\x01\x90", 4),
      b + a + a + std::string("\x01\xf0\xfc\x50", 4),
      std::string(117, '\0') + std::string("\x02\x10\x00\x40", 4),
      std::string(117, '\xff') + std::string("\x02\x7f\x7f\xff", 4),
  };
}
