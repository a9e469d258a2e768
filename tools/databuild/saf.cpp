#include "tools/databuild/saf.h"

int saf_pack(const DataBuild* build, const Archive& archive, std::string* bytes) {
  std::string header;
  std::string data;
  for (const ArchiveMember& member : archive.members) {
    // The reader takes the name up to the line end and collapses '/' runs,
    // and the line with its feed must fit in 1024 bytes.
    if (member.name.empty() || member.name.find('\n') != std::string::npos ||
        member.name.find("//") != std::string::npos || member.name.size() > 1000) {
      return build_fail("saf", "bad member name \"" + member.name + "\"");
    }
    std::string contents;
    if (!file_read(build->staging + member.staged, &contents)) {
      return build_fail("saf", "can't read " + member.staged);
    }
    header += std::to_string(contents.size()) + " " + member.name + "\n";
    data += contents;
  }
  *bytes = header + "-\n" + data;
  return 1;
}

int saf_step(DataBuild* build) {
  for (const Archive& archive : build->archives) {
    std::string bytes;
    if (!saf_pack(build, archive, &bytes)) return 0;
    if (!output_write(build, archive.name, bytes)) return build_fail("saf", "can't write " + archive.name);
  }
  return 1;
}
