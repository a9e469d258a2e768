// The sample track's ground for the benchmarks, from the build tree, loaded
// once: textures get made-up ids (one per name) and no GL is touched.
#pragma once

#include <cstdlib>
#include <map>
#include <string>

#include "files/index.h"
#include "files/paths.h"
#include "terrain/ground_assets.h"
#include "terrain/terrain_files.h"

namespace {

unsigned bench_texture(const char* name) {
  static std::map<std::string, unsigned> ids;
  auto found = ids.find(name);
  if (found != ids.end()) return found->second;
  unsigned id = (unsigned)ids.size() + 1;
  ids[name] = id;
  return id;
}

Terrain* sample_track() {
  static Terrain* terrain = nullptr;
  if (terrain) return terrain;
  static std::string home = std::string(VELMORA_BUILD_DIR) + "/bench-home";
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setenv("VL_HOME", VELMORA_BUILD_DIR, 1);
  search_folders_reset_for_test();
  file_index_reset_for_test();
  ground_assets = {bench_texture, nullptr};
  terrain = (Terrain*)calloc(1, sizeof(Terrain));
  if (!terrain_load(terrain, "@quarnridge", GROUND_TEXTURE_COPY)) abort();
  return terrain;
}

}  // namespace
