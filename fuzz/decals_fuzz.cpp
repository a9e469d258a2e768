// Fuzzes the "decals" reader over a stream of the input bytes, then moves
// through the grid the way the editor and the compositors do.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "files/stream.h"
#include "terrain/decals.h"
#include "terrain/ground_assets.h"
#include "terrain/terrain_files.h"

namespace {

unsigned any_texture(const char*) { return 7; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Terrain* terrain = (Terrain*)calloc(1, sizeof(Terrain));
  ground_assets = {any_texture, nullptr};
  terrain_set_grid(terrain, 6, 2.0f);
  terrain->method = GROUND_TEXTURE_COPY;
  std::vector<uint8_t> bytes(data, data + size);
  bytes.push_back(0);  // fmemopen wants room for at least one byte
  Stream s = {};
  s.file = fmemopen(bytes.data(), size ? size : 1, "rb");
  if (!s.file) return 0;
  s.limit = (int64_t)size;
  s.pushback = -1;
  decals_read(terrain, &s);
  fclose(s.file);
  int count = terrain->decals.count;
  if (count > 0) {
    decal_grid_query(terrain, 0, 0, terrain->world_size, terrain->world_size);
    decal_grid_remove(terrain, count / 2);
    decal_grid_renumber(terrain, count / 2, -1);
    decal_grid_query(terrain, 10, 10, 20, 20);
  }
  decal_storage_free(terrain);
  return 0;
}
