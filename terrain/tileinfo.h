// The ground tiles: their surface properties with the friction and
// rolling-resistance curves, the dirt they throw, the two tile description
// files of a track folder ("tileinfo" and the older "texturelist"), and the
// transition codes that tell the tile map editor which corners of a tile
// belong to which plain tile.
#pragma once

#include "terrain/terrain.h"

struct Stream;

void roost_type_default(RoostType* roost, unsigned texture);
void tile_properties_default(TileProperties* tile);

// Reads a "tileinfo" description line by line into the tile tables and sets
// tile_count. Bad lines only warn. Every figure is brought into its physical
// range, with a warning naming the file (as given), the line and the key.
// Tile textures are loaded as images in memory with the software method,
// else as textures. Returns 1.
int tileinfo_read(Terrain* terrain, Stream* stream, const char* file);

// Reads an older "texturelist": one tile per line, "friction a b name",
// the figures brought into range as above. Returns 1.
int texturelist_read(Terrain* terrain, Stream* stream, const char* file);

// The transition code of a tile name among the names of all tiles:
// (A << 16) | (B << 8) | corner mask for a name "A-B-dddd.ext", (A << 16) |
// (A << 8) for "A-altN...", -1 when the name does not name two known tiles.
int tile_transition_code(const char* name, const char* const* names, int count);

// A tile's friction coefficient at a sliding speed (ft/s), interpolated
// linearly in the squared speed.
float tile_friction(const TileProperties* tile, float speed);

// A tile's rolling-resistance coefficients (a, b) at a speed, interpolated
// linearly in the speed.
void tile_roll_resist(const TileProperties* tile, float speed, float out[2]);
