// Fuzzes tile painting over a tile set from a "tileinfo" file: the input is
// 16 bytes of map and stroke (the first map byte, the painted tile, the
// stroke's ends and radius), then the file. Painting never writes outside the
// map, and every cell it writes holds a tile of the set.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "editor/tilemap_paint.h"
#include "files/stream.h"
#include "terrain/ground_assets.h"
#include "terrain/terrain.h"
#include "terrain/tileinfo.h"

namespace {

enum { LEVELS = 3, CELLS = 1 << LEVELS, SIZE = 2 * CELLS + 1 };

unsigned any_texture(const char* name) { return (unsigned)strlen(name) + 1; }

float coordinate(uint8_t b) { return (float)b * 0.15f - 4; }  // a little beyond both edges

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16) return 0;
  static Terrain* terrain = (Terrain*)calloc(1, sizeof(Terrain));
  static float heights[SIZE * SIZE];
  static uint8_t shading[SIZE * SIZE * 3];
  // One spare byte each side shows a write outside the map.
  static uint8_t map[CELLS * CELLS + 2];
  memset(terrain, 0, sizeof *terrain);
  terrain_set_grid(terrain, LEVELS, 2.0f);
  terrain->heights = heights;
  terrain->shading = shading;
  terrain->tile_map = map + 1;
  terrain->deform_locked = data[15] == 0xFF;
  ground_assets = {any_texture, nullptr};
  terrain->method = GROUND_TEXTURE_COPY;
  Stream* stream = stream_open_memory(data + 16, size - 16);
  if (!stream) return 0;
  tileinfo_read(terrain, stream, "tileinfo");
  stream_close(stream);
  int count = terrain->tile_count;
  map[0] = map[CELLS * CELLS + 1] = 0xA5;
  for (int k = 0; k < CELLS * CELLS; k++) map[k + 1] = (uint8_t)(count > 0 ? (data[0] + k) % count : 0);
  tilemap_stroke(terrain, data[1] % (count + 2) - 1, coordinate(data[2]), coordinate(data[3]), coordinate(data[4]),
                 coordinate(data[5]), (float)data[6] * 0.05f);
  for (int k = 0; k < 4; k++)
    editor_tilemap_set_cell(terrain, data[7 + k] % (CELLS + 4) - 2, data[11 + k] % (CELLS + 4) - 2, data[7] % 4,
                            data[8 + k] & 15);
  if (map[0] != 0xA5 || map[CELLS * CELLS + 1] != 0xA5) abort();
  for (int k = 0; k < CELLS * CELLS; k++)
    if (count > 0 && map[k + 1] >= count) abort();
  return 0;
}
