// The loaded track: one folder of files turned into the ground, the start
// gates, the timing gates with the lap layout, the billboards (the first
// 2000 carry the roost particles), the statues (the start-gate statues
// first), the flaggers, the statue grid, the trackside cameras and the map.
// One track at a time: the record is in core/track.h, the track's light,
// sky, fog and flares in core/lighting.h.
//
// A track file named F is the data name "@" + folder name + "/" + F.
#pragma once

#include "core/track.h"

struct Shape;
struct Model;
struct Terrain;

// How the track reaches the texture manager, the model cache and the GL
// fog. Tests put recorders in the slots; a slot left null loads nothing.
struct TrackAssetLoader {
  unsigned (*texture_load)(const char* name);
  Model* (*model_get)(const char* name);
  // Exponential fog of the density and colour; the game's slot sets it only
  // while a window is open.
  void (*fog_set)(const float colour[4], float density);
};

extern TrackAssetLoader track_assets;

unsigned track_texture_load(const char* name);
// The ground the track stands on: the loaded track's, else the game's one
// ground record.
Terrain* track_terrain();
Model* track_model_get(const char* name);

// "@" + folder name + "/" + file, allocated (free it); dies when memory runs out.
char* track_file_name(const char* file);
// The place of a folder in the track list, -1 when it is not listed.
int track_list_find(const char* folder);

// Loads the folder named by track.folder_name: the digest, the light, the
// ground, the gates, the objects, the map, the grid and the cameras. 1 on
// success; 0 when the ground does not load, and then no track is loaded
// (folder and display name null).
int track_load();
// Releases what track_load made; the counts become 0 and the lists go, so
// nothing reads a freed track. The trackside cameras stay.
void track_free();
// Feeds each distinct statue shape file, in statue order, to the digest.
struct Ripemd160Context;
void track_digest_add_shapes(Ripemd160Context* digest);

// Racing-line segment boundaries among the first c gates passed; periodic
// after the first lap.
int segments_passed(int c);
