// Fuzzes the "decals" reader over a stream of the input bytes, then moves
// through the grid the way the editor and the compositors do.
#include <cstdint>
#include <cstdlib>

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
  Stream* stream = stream_open_memory(data, size);
  if (!stream) return 0;
  decals_read(terrain, stream);
  stream_close(stream);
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
