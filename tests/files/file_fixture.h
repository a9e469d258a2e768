// Search folders in a temporary folder for the file layer's tests: a home
// folder and a second data folder, with a fresh folder list and file index
// before and after each test, and helpers that write loose, packed and
// archived fixtures.
#pragma once

#include <string>
#include <vector>

#include "files/index.h"
#include "files/paths.h"
#include "files/stream.h"
#include "support/testing.h"
#include "tools/pack/saf_write.h"
#include "tools/pack/scramble_key.h"

struct DataFolders {
  TempFolder temp;
  EnvGuard xdg{"XDG_DATA_HOME", (temp.path + "user").c_str()};
  EnvGuard vl_home{"VL_HOME", (temp.path + "data").c_str()};
  EnvGuard log{"ZENT_LOGFILE", "/dev/null"};
  std::string home;  // search folder 0
  std::string data;  // search folder 1

  DataFolders();
  ~DataFolders();
  // Writes bytes below a folder, making the folders on the way.
  void write(const std::string& folder, const std::string& name, const std::string& bytes) const;
};

// The build's scrambling key, the one the game was built with.
const ScrambleKey& build_scramble_key();
// The bytes scrambled with a key (the build's unless given).
std::string scrambled(const std::string& plain, const ScrambleKey* key = nullptr);
std::string gzipped(const std::string& plain);

// Opens bytes written to a file of the temporary folder.
Stream* stream_over(const TempFolder& temp, const std::string& bytes, const char* name = "bytes");
// Everything the stream still delivers, a byte at a time or in blocks.
std::string stream_rest(Stream* stream);
std::string stream_rest_blocks(Stream* stream, int block);
// Text that compresses but is not all alike.
std::string sample_text(size_t size, unsigned seed = 1);
