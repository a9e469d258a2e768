// Fuzzes the tile description readers: the input is a "tileinfo" file, or
// with a first byte of '#' an older "texturelist". Every texture loads, so
// the tables fill as far as the text lets them.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/stream.h"
#include "terrain/ground_assets.h"
#include "terrain/tileinfo.h"

namespace {

unsigned any_texture(const char* name) { return (unsigned)strlen(name) + 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Terrain* terrain = (Terrain*)calloc(1, sizeof(Terrain));
  ground_assets = {any_texture, nullptr};
  terrain->method = GROUND_TEXTURE_COPY;
  bool old = size > 0 && data[0] == '#';
  Stream* stream = stream_open_memory(data + (old ? 1 : 0), size - (old ? 1 : 0));
  if (!stream) return 0;
  if (old) texturelist_read(terrain, stream, "texturelist");
  else tileinfo_read(terrain, stream, "tileinfo");
  stream_close(stream);
  if (terrain->tile_count < 0 || terrain->tile_count > TERRAIN_MAX_TILES) abort();
  for (int t = 0; t < terrain->tile_count; t++) {
    float ab[2];
    tile_friction(&terrain->tile_properties[t], 12.5f);
    tile_roll_resist(&terrain->tile_properties[t], 12.5f, ab);
  }
  return 0;
}
