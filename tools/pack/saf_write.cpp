/*
 * Joins members into archive bytes and checks member names. saf_bytes does not check names itself,
 * so that is up to its caller.
 */
#include "tools/pack/saf_write.h"

std::string saf_bytes(const std::vector<SafMember>& members) {
  std::string header, body;
  for (const SafMember& m : members) {
    header += std::to_string(m.data.size()) + " " + m.name + "\n";
    body += m.data;
  }
  return header + "-\n" + body;
}

int saf_name_valid(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.size() > 1000) return 0;
  size_t start = 0;
  // Running to size() itself closes the last part as a slash would: "a/.." is refused, "a/..b"
  // passes.
  for (size_t i = 0; i <= name.size(); i++) {
    if (i < name.size()) {
      unsigned char c = static_cast<unsigned char>(name[i]);
      if (c < 32 || c == 127 || c == '\\' || c == ':') return 0;
      if (c != '/') continue;
    }
    if (name.compare(start, i - start, "..") == 0 && i - start == 2) return 0;
    start = i + 1;
  }
  return 1;
}
