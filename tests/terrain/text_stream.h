// Text from memory read through a stream by one of the ground's readers,
// and the console lines printed since a mark.
#pragma once

#include <string>
#include <vector>

#include "files/stream.h"
#include "files/util.h"
#include "terrain/terrain.h"

inline int read_text(int (*reader)(Terrain*, Stream*), Terrain* terrain, const std::string& text) {
  Stream* stream = stream_open_memory(text.data(), text.size());
  if (!stream) return -1;
  int result = reader(terrain, stream);
  stream_close(stream);
  return result;
}

inline std::vector<std::string> console_since(int mark) {
  std::vector<std::string> out;
  for (int i = mark; i != console_ring.next; i = (i + 1) % CONSOLE_LINES) out.push_back(console_ring.lines[i]);
  return out;
}
