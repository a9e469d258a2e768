/*
 * Stages the readme and the version line and names them as unpacked members of the game data
 * archive. Their bytes reach that archive only when the packing step runs.
 */
#include "tools/databuild/texts.h"

// External, although const, because the included header declares it extern.
const char DATA_VERSION[] = "Velmora sample data 1\n";

namespace {

const char README[] =
    "Velmora sample data\n"
    "\n"
    "This archive is the game data set made by the Velmora data builder from\n"
    "the sources of the game itself. Everything in it is generated: the game\n"
    "checks at start-up that zzzz.saf beside it is this very archive, so a\n"
    "changed copy is refused.\n"
    "\n"
    "Files in the home folder take the place of the members of this archive\n"
    "with the same name.\n";

}  // namespace

int texts_step(DataBuild* build) {
  if (!staged_write(build, "texts/readme.txt", README)) return build_fail("texts", "can't stage readme.txt");
  if (!staged_write(build, "texts/version.txt", DATA_VERSION)) return build_fail("texts", "can't stage version.txt");
  // Members keep the order of these calls, so swapping them changes the archive's bytes.
  archive_member_add(build, "zzzz.saf", "readme.txt", "texts/readme.txt");
  archive_member_add(build, "zzzz.saf", "version.txt", "texts/version.txt");
  return 1;
}
