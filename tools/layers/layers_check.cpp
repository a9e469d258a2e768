// Checks that the source folders stack: every `#include "folder/..."` of the
// game's own code names a folder on a lower floor than the file's own
// folder. A header's globals and inline functions are seen with its
// includes, which a look at the libraries' symbols would miss. The tests,
// benchmarks and fuzz targets sit above everything and are not read; no
// folder of the table may include them.
//
// Usage: layers_check SOURCE_DIR FLOOR... with the floors bottom up, the
// folders of one floor joined by commas ("files,gfx"). Prints each include
// that runs up or sideways and exits 1 when there is one.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Floor {
  std::string folder;
  int floor;
};

std::vector<Floor> floors;

// 0 for a folder outside the table.
int floor_of(const std::string& folder) {
  for (const Floor& f : floors)
    if (folder == f.folder) return f.floor;
  return 0;
}

// The folder an include names, or "" for a system or same-folder include.
std::string include_folder(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return "";
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
  size_t open = line.find('"', at + 7);
  if (open == std::string::npos) return "";
  size_t close = line.find('"', open + 1);
  size_t slash = line.find('/', open + 1);
  if (close == std::string::npos || slash == std::string::npos || slash > close) return "";
  return line.substr(open + 1, slash - open - 1);
}

// The folders above every floor.
bool above_all(const std::string& folder) {
  return folder == "tests" || folder == "support" || folder == "bench" || folder == "fuzz";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: layers_check SOURCE_DIR FLOOR...\n");
    return 2;
  }
  for (int i = 2; i < argc; i++) {
    std::string floor = argv[i];
    for (size_t from = 0; from <= floor.size();) {
      size_t comma = floor.find(',', from);
      if (comma == std::string::npos) comma = floor.size();
      if (comma > from) floors.push_back({floor.substr(from, comma - from), i - 1});
      from = comma + 1;
    }
  }
  namespace fs = std::filesystem;
  const fs::path top = argv[1];
  int faults = 0, read = 0;
  for (const Floor& own : floors) {
    std::error_code error;
    fs::path dir = top / own.folder;
    if (!fs::is_directory(dir, error)) continue;
    for (fs::recursive_directory_iterator it(dir, error), end; it != end; it.increment(error)) {
      if (error) break;
      std::string ext = it->path().extension().string();
      if (!it->is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::ifstream in(it->path());
      std::string line;
      read++;
      for (int number = 1; std::getline(in, line); number++) {
        std::string folder = include_folder(line);
        if (folder.empty() || folder == own.folder) continue;
        int floor = floor_of(folder);
        if (floor == 0 && !above_all(folder)) continue;  // not a folder of the tree (a generated header's)
        if (floor != 0 && floor < own.floor) continue;
        printf("%s:%d: %s (floor %d) includes %s\n", fs::relative(it->path(), top).c_str(), number, own.folder.c_str(),
               own.floor, line.c_str() + line.find('"'));
        faults++;
      }
    }
  }
  printf("%d files read, %d includes out of order\n", read, faults);
  return faults ? 1 : 0;
}
