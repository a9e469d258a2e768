// The ground's files in a track folder and loading, saving and freeing the
// Terrain from them:
//   "terrain.hf"     header "n spacing min max", then ':' and raw 16-bit
//                    little-endian samples, or the samples in "terrain.png"
//   "terrain.png"    16-bit grey, row r = sample row r
//   "shadingx2.ppm"  RGB light of every sample at half intensity, or
//   "shading.ppm"    the same at full intensity
//   "shadows.pgm"    grey, 255 fully lit (optional)
//   "tileinfo"       the tiles, or the older "texturelist"
//   "tilemap"        R x R bytes, one tile index per tile
//   "decals"         "[x z] angle size aspect texture" per decal (optional)
#pragma once

#include "terrain/terrain.h"

struct Stream;

// Opens folder + "/" + name; when that fails and complain is set, prints
// "Can't open '<path>'".
Stream* track_file_open(const char* folder, const char* name, const char* mode, int complain);

// Loads the ground of a track folder (a data name such as "@quarnridge")
// with the wanted GroundTextureMethod. 1 on success; on failure the record
// is freed again and 0 is returned.
int terrain_load(Terrain* terrain, const char* folder, int method);

// Writes the ground back into the track's folder in the home folder
// ("@" + track_folder): every file goes through a temporary file and a
// rename, so a failed write leaves the previous files whole. 1 when every
// file was written.
int terrain_save(Terrain* terrain, const char* track_folder);

// Reads "decals" entries until one no longer converts, setting up the decal
// storage when there is none, and enters every decal into the grid. Entries
// whose numbers make no rectangle or whose image does not load are skipped.
void decals_read(Terrain* terrain, Stream* stream);

// Releases everything the record holds; it is then as before the first load.
void terrain_free(Terrain* terrain);
