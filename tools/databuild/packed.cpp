/*
 * Stages two short documents as plain text and registers them with a packing each. Nothing is
 * compressed or scrambled here: the packing step does that later, so a missing scramble key stops
 * the build there and not in this step.
 */
#include "tools/databuild/packed.h"

namespace {

// Both texts state the names they are stored under, so a change of name or packing below must be
// made in them too.
const char MODDING[] =
    "Velmora data for modders\n"
    "\n"
    "The game finds every data file by its name below a data folder: the home\n"
    "folder first, then the folder named by VL_HOME (or the game's own\n"
    "folder), then the members of the .saf archives found there. A loose file\n"
    "always wins over an archive member of the same name, and archives rank\n"
    "by their names: a.saf before b.saf, zzzz.saf last.\n"
    "\n"
    "Any file may be stored packed under its name with a suffix: .gz for gzip,\n"
    ".scram for scrambled, .gz.scram for gzip inside scrambled. This text is\n"
    "stored as docs/modding.txt.gz and read as docs/modding.txt.\n"
    "\n"
    "An archive is a text header of lines \"<size> <name>\", a line \"-\", and\n"
    "the members back to back in header order.\n";

const char SCRAMBLED[] =
    "This member is stored as docs/scrambled.txt.gz.scram: compressed, then\n"
    "scrambled with the key this build of the game was made with.\n";

}  // namespace

int packed_step(DataBuild* build) {
  if (!staged_write(build, "docs/modding.txt", MODDING) || !staged_write(build, "docs/scrambled.txt", SCRAMBLED)) {
    return build_fail("packed", "can't stage the docs");
  }
  // The name is given without its suffix, which saf_pack appends from the packing.
  archive_member_add(build, "zzzz.saf", "docs/modding.txt", "docs/modding.txt", ".gz");
  archive_member_add(build, "zzzz.saf", "docs/scrambled.txt", "docs/scrambled.txt", ".gz.scram");
  return 1;
}
