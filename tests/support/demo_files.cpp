/*
 * Builds demo files as raw bytes in strings: a text header first, then binary whose 32-bit values
 * all go through demo_put32, lowest byte first. DemoBlocks remembers the last length, so blocks
 * must be added in file order. demo_marked_frame and demo_frame_marker are a pair that lets a test
 * recognise a frame after a round trip.
 */
#include "support/demo_files.h"

std::string demo_header(int version, const std::vector<long long>& numbers, const std::string& track,
                        const std::vector<DemoFileRider>& riders) {
  std::string out = "VL0" + std::to_string(version);
  for (long long n : numbers) out += " " + std::to_string(n);
  out += "\n" + track + "\n";
  for (const DemoFileRider& r : riders) {
    out += r.looks + "\n" + r.number + "\n";
    if (version == 6) out += r.name + "\n\n";
  }
  return out;
}

void demo_put32(std::string* out, uint32_t value) {
  for (int k = 0; k < 4; k++) out->push_back((char)(value >> (8 * k) & 255));
}

void DemoBlocks::block_claiming(uint32_t length, uint32_t tick, int type, const std::string& payload) {
  // Lengths 10 and then 12 are stored as 10 and 12 ^ 10 = 6, as previous starts at 0.
  demo_put32(&bytes, length ^ previous);
  demo_put32(&bytes, tick);
  bytes.push_back((char)type);
  bytes += payload;
  previous = length;
}

void DemoBlocks::block(uint32_t tick, int type, const std::string& payload) {
  block_claiming((uint32_t)payload.size(), tick, type, payload);
}

std::string demo_entry(int ordinal, uint32_t tick, const uint8_t* frame) {
  std::string out(1, (char)ordinal);
  demo_put32(&out, tick);
  out.append((const char*)frame, 39);
  return out;
}

std::vector<uint8_t> demo_marked_frame(uint32_t marker, int size) {
  std::vector<uint8_t> f((size_t)size, 0);
  // Only the low 24 bits of the marker are kept. The size must be at least 17, as index 16 is
  // written below.
  f[0] = (uint8_t)marker;
  f[1] = (uint8_t)(marker >> 8);
  f[2] = (uint8_t)(marker >> 16);
  // A unit quaternion, so that applying it is harmless.
  f[9] = 0xFF;
  f[10] = 0xFF;
  for (int k = 11; k < 17; k += 2) {
    f[(size_t)k] = 0xFF;
    f[(size_t)k + 1] = 0x7F;
  }
  return f;
}

uint32_t demo_frame_marker(const uint8_t* frame) {
  return (uint32_t)frame[0] | (uint32_t)frame[1] << 8 | (uint32_t)frame[2] << 16;
}
