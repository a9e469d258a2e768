// The ground tiles of a sample track: four plain surfaces (track dirt, loose
// dirt, grass, sand) with "-alt" variants, the transition tiles between
// neighbouring surfaces for every corner pattern, their generated textures,
// the "tileinfo" that describes them and the tile map painted from the
// course.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/databuild/track_course.h"

enum TrackMaterial { MATERIAL_DIRT, MATERIAL_LOOSE, MATERIAL_GRASS, MATERIAL_SAND, MATERIAL_COUNT };

// One tile: a plain surface (a == b, mask 0) or a transition whose corners
// named by mask carry b and the others a. Mask bits: 8 the corner toward
// -x -z, 4 +x -z, 2 -x +z, 1 +x +z.
struct TrackTile {
  std::string name;  // file name, such as "grass-dirt-0110.png"
  int a, b;
  int mask;
  int alt;  // 0 for the tile itself, 1.. for its variants
};

enum { TILE_TEXTURE_SIZE = 128, TILE_TEXTURE_BORDER = 8 };

std::vector<TrackTile> track_tiles();

// The grip of a surface: the first value of its friction curve.
float track_material_grip(int material);

// The RGB texture of a tile: TILE_TEXTURE_SIZE pixels square, the tile in
// the middle 112 and around it a border that continues the surface past the
// tile's edges (wrapped), as the compositor shows only the middle.
std::vector<uint8_t> track_tile_texture(const TrackTile& tile);

// The "tileinfo" text for the tiles, with textures named "@<folder>/<name>".
std::string track_tileinfo(const std::vector<TrackTile>& tiles, const std::string& folder);

// The tile map (R x R, R = 2^n) of a course on a grid of the given spacing:
// a surface at every tile corner from the distance to the track, then per
// tile the plain tile or transition whose corners match.
std::vector<uint8_t> track_tilemap(const Course* course, const std::vector<TrackTile>& tiles, int n, float spacing);
