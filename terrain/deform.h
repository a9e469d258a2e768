// Changing the ground while the game runs: ruts and editor brushes raise or
// lower it, the changed samples are lit again from the track's light, and
// the ground textures and shading blocks over them are flagged as stale.
// Rectangles are (x0, z0, x1, z1) in samples (column, row), ends included.
#pragma once

#include "core/lighting.h"
#include "terrain/terrain.h"

// Raises (amount > 0) or lowers the ground around (x, z) with a smooth
// falloff to 0 at radius (feet), then reshades the samples whose normals
// changed. While deform_locked is set no height changes, but the reshading
// and the lod_changes count still happen.
void terrain_deform(Terrain* terrain, float x, float z, float radius, float amount);

// Relights a rectangle of samples from the current track's light.
void terrain_reshade(Terrain* terrain, int x0, int z0, int x1, int z1);

// The same with the light given; the data builder bakes a track's shading
// through it.
void terrain_reshade_with(Terrain* terrain, const Lighting* light, int x0, int z0, int x1, int z1);

// Flags the ground textures (software method) or shading blocks (hardware
// methods) over a rectangle of samples for renewal.
void ground_textures_mark_dirty(Terrain* terrain, int x0, int z0, int x1, int z1);

// Window origin of level L around the camera cell, per axis, pushed inside
// the terrain at its edges.
int texture_window_origin(const Terrain* terrain, int level, int camera_cell);

// Stamps the base and window textures (software-method flagging) over a
// rectangle of samples; a stamp already set is kept.
void ground_textures_stamp(Terrain* terrain, int x0, int z0, int x1, int z1);
