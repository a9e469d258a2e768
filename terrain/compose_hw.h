// The hardware ground compositors (ground texture methods 2 and 3): a
// ground texture is drawn by the graphics card into a texture_size square,
// in the lower-left corner of the back buffer (method 2, copied into the
// texture afterwards) or straight into the texture through the framebuffer
// object (method 3). Tiles are one quad each, decals rotated quads, and the
// block's low-detail shading texture is multiplied in. With dynamic
// lighting a normal map and a specular map are composed as well.
//
// Composition space: geometry at z = -1 with x and y from -1 to 1 fills the
// texture; x follows world x and y world z.
#pragma once

#include "terrain/terrain.h"

// Composes one texture and its companions by method 2 or 3 (the cache's
// compositor for those methods). Depth writes are on again afterwards.
void ground_texture_compose_hw(Terrain* terrain, unsigned colour, unsigned normal, unsigned specular, int tile_x,
                               int tile_z, int tiles);

// Prepares drawing into one texture: depth off, the viewport, and for
// method 3 the texture attached to the framebuffer object. An incomplete
// framebuffer shows "Framebuffer error <status>" on the console and leaves
// the texture as it was.
void ground_texture_target_begin(Terrain* terrain, unsigned texture);

// Tiles, colour decals and (without dynamic lighting) the shading.
void ground_texture_pass_colour(Terrain* terrain, int tile_x, int tile_z, int count);
// The terrain's normals and the decals' normal maps.
void ground_texture_pass_normal(Terrain* terrain, int tile_x, int tile_z, int count);
// The specular base value and the decals' specular maps.
void ground_texture_pass_specular(Terrain* terrain, int tile_x, int tile_z, int count);

// The decals over the texture; kind 0 colour, 1 normal map, 2 specular map.
void ground_decals_draw_hw(Terrain* terrain, int tile_x, int tile_z, int count, int kind);

// Binds the shading block texture of a square of cells and sets the current
// texture matrix so that texture coordinates -1 .. 1 cover it (the texel
// centres of its first and last samples). Leaves the texture matrix mode
// selected.
void shading_texture_matrix(Terrain* terrain, int cell_x, int cell_z, int cells);

// The framebuffer object of method 3; 0 when the driver has none (or
// before the GL capabilities are known).
unsigned ground_framebuffer_create();
void ground_framebuffer_delete(unsigned framebuffer);
