// The cache of composed ground textures. Each is a square RGB image of
// texture_size texels showing a block of tiles with their decals and baked
// shading. Window levels 0..5 hold the 4 x 4 textures around the camera,
// a level-L texture covering 2^L x 2^L tiles; the base level 6 tiles the
// whole terrain with textures of 64 x 64 tiles. Textures are composed by
// the ground texture method's compositor when the camera's window moves or
// the ground under them changes: every never-composed base texture at
// once, otherwise at most one texture per frame, coarse levels first, then
// the oldest change first.
//
// Window slot [L][r][c] shows the level-L texture at window position
// (ox + c, oz + r), with (ox, oz) = texture_window_origin of the camera
// cell. Stamps: 0 up to date, -1 (base only) never composed, else the
// frame_stamp at which the ground under it first changed.
#pragma once

#include "terrain/terrain.h"

// Composes one ground texture covering tiles x tiles from (tile_x, tile_z)
// into the colour texture and, with dynamic lighting, the normal and
// specular ones.
typedef void (*GroundComposeFn)(Terrain* terrain, unsigned colour, unsigned normal, unsigned specular, int tile_x,
                                int tile_z, int tiles);

// The compositor of each GroundTextureMethod: 1 software, 2 copy from the
// back buffer, 3 framebuffer object. Tests put stubs in.
extern GroundComposeFn ground_compositors[4];

// -1 not decided yet, 0 off, 1 on: large decals are cut into pieces for a
// renderer that draws them wrongly.
extern int ground_renderer_workaround;

// Once per frame, after camera_position is set and before anything else is
// drawn: composes what is missing or changed. Leaves the viewport and the
// matrices as the compositor set them.
void ground_textures_update(Terrain* terrain);

// Binds the texture of texture level that holds node (x, z) of level:
// colour on unit 0 and, with dynamic lighting, normal and specular on
// units 1 and 2. A repeat of the last texture and level binds nothing.
void ground_texture_bind(Terrain* terrain, int level, int x, int z, int texture_level);

// Forgets the last bound texture (every frame starts afresh).
void ground_texture_bind_reset();

// Composes one texture of any level by the terrain's method.
void ground_texture_compose(Terrain* terrain, unsigned colour, unsigned normal, unsigned specular, int tile_x,
                            int tile_z, int tiles);

// A new ground texture showing a checkerboard of squares checker texels
// wide, white dimmed to brightness / 255, with the filtering the method
// needs; 0 when GL gave no texture.
unsigned ground_texture_placeholder(Terrain* terrain, int checker, int brightness);

// Makes every window and base texture of a freshly loaded ground as a
// placeholder: window level L with checker 64 >> L and brightness
// (1530 - 255 L) / 6, the base level black with checker 16.
void ground_cache_create(Terrain* terrain);

// Deletes every texture the ground made itself (cache and shading blocks).
void ground_textures_delete(Terrain* terrain);
