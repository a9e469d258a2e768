// Fuzzes the ".saf" header reader through the file index: the input is an
// archive in a search folder; every member it yields is then opened and read
// to its end through the streams (plain, gzip or scrambled by its name).
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/index.h"
#include "files/paths.h"
#include "files/stream.h"

namespace {

std::string folder;

void folder_remove() {
  std::error_code error;
  std::filesystem::remove_all(folder, error);
}

void setup() {
  char pattern[] = "/tmp/velmora-fuzz-XXXXXX";
  folder = std::string(mkdtemp(pattern)) + "/";
  atexit(folder_remove);
  mkdir((folder + "user").c_str(), 0777);
  mkdir((folder + "data").c_str(), 0777);
  setenv("XDG_DATA_HOME", (folder + "user").c_str(), 1);
  setenv("VL_HOME", (folder + "data").c_str(), 1);
  setenv("ZENT_LOGFILE", "/dev/null", 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (folder.empty()) setup();
  FILE* f = fopen((folder + "data/a.saf").c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  search_folders_reset_for_test();
  file_index_reset_for_test();
  file_index_build();
  for (int i = 0; i < file_index_count(); i++) {
    const FileIndexEntry* entry = file_index_entry(i);
    if (entry->offset == 0) continue;
    std::string name = std::string("@") + entry->name;
    Stream* s = stream_open(name.c_str(), "rb");
    if (!s) continue;
    char buffer[512];
    long total = 0;
    for (int got; (got = stream_read(s, buffer, sizeof buffer)) > 0;) total += got;
    // A member, unless a loose file of that name came first, ends at its own
    // end. The stream opens the entry the lookup finds, which for a name
    // listed twice in one archive may be the other copy.
    const FileIndexEntry* opened = file_index_entry(file_index_find(entry->name));
    if (opened && s->base == opened->offset && !s->gzip && total > opened->size) abort();
    stream_close(s);
  }
  return 0;
}
