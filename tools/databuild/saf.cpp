/*
 * Turns the archive records gathered by the earlier steps into files. saf_pack reads, packs and
 * collects each member, and saf_step writes the result, so it must run while the staged files
 * still exist.
 */
#include "tools/databuild/saf.h"

#include "tools/pack/saf_write.h"

int saf_pack(const DataBuild* build, const Archive& archive, std::string* bytes) {
  std::vector<SafMember> members;
  for (const ArchiveMember& member : archive.members) {
    // The name must stand in a header line as the game reads it back.
    std::string name = member.name + member.packing;
    // Checked with the suffix on, as the header will hold it, for example docs/modding.txt.gz.
    if (!saf_name_valid(name) || name.find("//") != std::string::npos) {
      return build_fail("saf", "bad member name \"" + name + "\"");
    }
    std::string contents, stored;
    if (!file_read(build->staging + member.staged, &contents)) {
      return build_fail("saf", "can't read " + member.staged);
    }
    if (!data_pack(build, member.packing, name, contents, &stored)) {
      return build_fail("saf", "can't pack " + name);
    }
    members.push_back({name, stored});
  }
  *bytes = saf_bytes(members);
  return 1;
}

int saf_step(DataBuild* build) {
  for (const Archive& archive : build->archives) {
    std::string bytes;
    // saf_pack has already logged its reason, so no second message follows.
    if (!saf_pack(build, archive, &bytes)) return 0;
    if (!output_write(build, archive.name, bytes)) return build_fail("saf", "can't write " + archive.name);
  }
  return 1;
}
