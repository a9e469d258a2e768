/*
 * Writes an art file's bytes under art/ and adds it to the archive only once that write succeeds.
 */
#include "tools/databuild/art.h"

const char ART_ARCHIVE[] = "art.saf";

int art_stage(DataBuild* build, const std::string& name, const std::string& bytes) {
  std::string staged = "art/" + name;
  if (!staged_write(build, staged, bytes)) return 0;
  archive_member_add(build, ART_ARCHIVE, name, staged);
  return 1;
}
