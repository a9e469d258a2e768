// Writing ".saf" archives: a text header of "<size> <name>" lines and a "-"
// line, then the members back to back in header order.
#pragma once

#include <string>
#include <vector>

struct SafMember {
  std::string name;  // a data name: '/' separators, no "..", no control characters
  std::string data;
};

std::string saf_bytes(const std::vector<SafMember>& members);
// 1 when the name can stand in an archive header and be found by the game.
int saf_name_valid(const std::string& name);
