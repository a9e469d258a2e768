// Demo files for the tests, written byte by byte as the format lays them
// out: headers of any version (the game itself writes only version 6), the
// chained blocks of version 6 and the fixed records of versions 4 and 5.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DemoFileRider {
  std::string looks = "crf450(2013)||||";  // bike|body|bike skin|wheels|helmet
  std::string number = "1";
  std::string name = "Rider";
};

// "VL0<version> ..." with the numbers given, the track and the riders (the
// name line and the empty line only in version 6).
std::string demo_header(int version, const std::vector<long long>& numbers, const std::string& track,
                        const std::vector<DemoFileRider>& riders);

// Blocks chained by their lengths.
struct DemoBlocks {
  std::string bytes;
  uint32_t previous = 0;
  // A block with its length field chained to the previous block's.
  void block(uint32_t tick, int type, const std::string& payload);
  // A block whose length field says length, whatever the payload holds.
  void block_claiming(uint32_t length, uint32_t tick, int type, const std::string& payload);
};

// One 44-byte entry of a state block.
std::string demo_entry(int ordinal, uint32_t tick, const uint8_t* frame);
// A frame whose first bytes (the position x) carry a marker.
std::vector<uint8_t> demo_marked_frame(uint32_t marker, int size = 39);
uint32_t demo_frame_marker(const uint8_t* frame);
void demo_put32(std::string* out, uint32_t value);
