// The data builder's shared record. Each kind of data is one step: it writes
// its files into the staging folder (or straight into the output folder when
// the game reads them loose) and names the staged files that go into which
// archive. The last step packs the archives into the output folder.
#pragma once

#include <string>
#include <vector>

#include "tools/pack/scramble_key.h"

struct ArchiveMember {
  std::string name;     // the data name inside the archive
  std::string staged;   // path of the file below the staging folder
  std::string packing;  // "", ".gz", ".scram" or ".gz.scram": how it is stored
};

struct Archive {
  std::string name;  // file name in the output folder, such as "zzzz.saf"
  std::vector<ArchiveMember> members;  // in header order
};

struct DataBuild {
  std::string output;   // the folder beside the game's executable, ending in '/'
  std::string staging;  // scratch space, emptied at the start, ending in '/'
  std::vector<Archive> archives;
  ScrambleKey scramble_key;  // the build's key, for scrambled files
  int have_scramble_key;
};

// One step of the builder; 0 stops the build after the step's message.
struct BuildStep {
  const char* name;
  int (*run)(DataBuild* build);
};

// Writes bytes to a file below the staging folder (relative path, '/'
// separated; folders are made as needed). 1 on success.
int staged_write(DataBuild* build, const std::string& relative, const std::string& bytes);
// The same below the output folder.
int output_write(DataBuild* build, const std::string& relative, const std::string& bytes);
// Reads a whole file; 0 when it cannot be read.
int file_read(const std::string& path, std::string* bytes);

// Names a staged file as the next member of an archive, creating the
// archive entry on first use. With a packing the member is stored gzipped,
// scrambled or both, under its name with the packing's suffix, and the game
// reads it back under the plain name.
void archive_member_add(DataBuild* build, const std::string& archive, const std::string& member,
                        const std::string& staged, const std::string& packing = "");

// The bytes as stored with a packing ("", ".gz", ".scram", ".gz.scram"); 0
// for an unknown packing, or a scrambled one without the build's key.
int data_pack(const DataBuild* build, const std::string& packing, const std::string& name,
              const std::string& bytes, std::string* stored);

// Logs a failure of the step to standard error and answers 0.
int build_fail(const char* step, const std::string& what);

// The text a printf format makes, whatever its length.
std::string text_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
