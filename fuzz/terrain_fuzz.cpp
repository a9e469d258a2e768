// Fuzzes loading a track folder's ground. The input holds the folder's
// files one after another, each ended by the line "@@@@": "terrain.hf",
// "shadows.pgm", "tilemap", "tileinfo" and "decals"; "shadingx2.ppm" is made
// to the height file's size so that loading reaches the later files. Height
// files of more than 8 levels are skipped to keep each run short.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "terrain/ground_assets.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"

namespace {

unsigned any_texture(const char*) { return 3; }

void file_put(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string folder;
  static Terrain* terrain = (Terrain*)calloc(1, sizeof(Terrain));
  if (folder.empty()) {
    char pattern[] = "/tmp/velmora-fuzz-terrain-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    folder = pattern;
  }
  std::string input((const char*)data, size);
  static const char* const NAMES[] = {"terrain.hf", "shadows.pgm", "tilemap", "tileinfo", "decals"};
  size_t at = 0;
  for (const char* name : NAMES) {
    std::string path = folder + "/" + name;
    if (at > input.size()) {
      unlink(path.c_str());
      continue;
    }
    size_t end = input.find("@@@@\n", at);
    std::string part = input.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? input.size() + 1 : end + 5;
    file_put(path, part);
  }
  int n = 0;
  if (sscanf(input.c_str(), "%d", &n) != 1 || n > 8) return 0;
  int s = n >= 0 && n <= 8 ? (1 << (n + 1)) + 1 : 1;
  file_put(folder + "/shadingx2.ppm", "P6\n" + std::to_string(s) + " " + std::to_string(s) + "\n255\n" +
                                          std::string((size_t)s * s * 3, 'x'));
  ground_assets = {any_texture, nullptr};
  if (terrain_load(terrain, folder.c_str(), GROUND_TEXTURE_COPY)) {
    terrain_height(terrain, 10, 10);
    terrain_free(terrain);
  }
  return 0;
}
