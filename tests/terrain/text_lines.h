// Text lines from memory for the tile readers, in the manner of fgets, and
// the console lines printed since a mark.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "files/util.h"
#include "terrain/tileinfo.h"

struct MemoryLines {
  std::string text;
  size_t at = 0;
};

inline char* memory_lines_gets(void* source, char* buffer, int size) {
  MemoryLines* m = (MemoryLines*)source;
  if (m->at >= m->text.size() || size < 2) return nullptr;
  int n = 0;
  while (n < size - 1 && m->at < m->text.size()) {
    char c = m->text[m->at++];
    buffer[n++] = c;
    if (c == '\n') break;
  }
  buffer[n] = 0;
  return buffer;
}

inline TextLines memory_lines(MemoryLines* m) { return {memory_lines_gets, m}; }

inline std::vector<std::string> console_since(int mark) {
  std::vector<std::string> out;
  for (int i = mark; i != console_ring.next; i = (i + 1) % CONSOLE_LINES) out.push_back(console_ring.lines[i]);
  return out;
}
