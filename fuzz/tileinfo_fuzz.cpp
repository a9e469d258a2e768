// Fuzzes the tile description readers: the input is a "tileinfo" file, or
// with a first byte of '#' an older "texturelist". Every texture loads, so
// the tables fill as far as the text lets them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "terrain/ground_assets.h"
#include "terrain/tileinfo.h"

namespace {

struct Lines {
  const uint8_t* data;
  size_t size;
  size_t at;
};

char* lines_gets(void* source, char* buffer, int size) {
  Lines* l = (Lines*)source;
  if (l->at >= l->size || size < 2) return nullptr;
  int n = 0;
  while (n < size - 1 && l->at < l->size) {
    char c = (char)l->data[l->at++];
    buffer[n++] = c;
    if (c == '\n') break;
  }
  buffer[n] = 0;
  return buffer;
}

unsigned any_texture(const char* name) { return (unsigned)strlen(name) + 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Terrain* terrain = (Terrain*)calloc(1, sizeof(Terrain));
  ground_assets = {any_texture, nullptr};
  terrain->method = GROUND_TEXTURE_COPY;
  bool old = size > 0 && data[0] == '#';
  Lines lines = {data + (old ? 1 : 0), size - (old ? 1 : 0), 0};
  if (old) texturelist_read_lines(terrain, {lines_gets, &lines});
  else tileinfo_read_lines(terrain, {lines_gets, &lines});
  if (terrain->tile_count < 0 || terrain->tile_count > TERRAIN_MAX_TILES) abort();
  for (int t = 0; t < terrain->tile_count; t++) {
    float ab[2];
    tile_friction(&terrain->tile_properties[t], 12.5f);
    tile_roll_resist(&terrain->tile_properties[t], 12.5f, ab);
  }
  return 0;
}
