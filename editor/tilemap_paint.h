// Painting ground tiles in the editor's Tilemap Edit mode. The tile map has
// one byte per tile square of 2 x 2 height cells; besides the plain tiles
// there are alternative versions of them (the same transition code) and
// transition tiles whose four corners belong to two plain tiles (terrain/
// terrain.h: A << 16 | B << 8 | corner mask, a set bit meaning B). A stroke
// gives the squares under a round brush the painted tile, or one of its
// alternatives drawn at random, and switches the eight squares around each
// one to the transition tile whose corners toward it carry the painted tile.
#pragma once

struct Terrain;

// The corners of the mask bits, in a square's own terms.
enum {
  TILE_CORNER_PX_PZ = 1,  // toward +x and +z
  TILE_CORNER_NX_PZ = 2,  // toward -x and +z
  TILE_CORNER_PX_NZ = 4,  // toward +x and -z
  TILE_CORNER_NX_NZ = 8,  // toward -x and -z
};

// The material (plain tile) at each corner of a tile, in the order of the
// bits 1, 2, 4, 8.
void tile_corners(const Terrain* terrain, int tile, int out[4]);

// Paints tile m over every square whose centre lies within r feet of the
// segment (x0, z0)-(x1, z1), with the transitions around each, and relights
// the box of samples around the segment so that the new tiles show. Nothing
// changes while the ground is locked, but the box is still relit.
void tilemap_stroke(Terrain* terrain, int m, float x0, float z0, float x1, float z1, float r);

// Makes the corners of square (tx, tz) named by mask carry material,
// keeping its other corners, by switching it to the first tile with those
// four corners. With no such tile, outside the map or while the ground is
// locked, nothing changes.
void editor_tilemap_set_cell(Terrain* terrain, int tx, int tz, int material, int mask);

// The editor's stroke: the tile of the "Tile" setting on the edited ground.
void editor_tilemap_stroke(float x0, float z0, float x1, float z1, float r);
