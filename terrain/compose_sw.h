// The software ground compositor (ground texture method 1): the tiles of a
// square block are resampled into an RGB image of texture_size pixels in
// the terrain's compose buffer, the decals are rasterised on top, the baked
// shading is multiplied in with bilinear filtering, and the image with its
// own mip levels is uploaded into the texture. Pixel row y follows world z,
// column x world x.
#pragma once

#include "terrain/terrain.h"

// Builds the image of count x count tiles from tile (tile_x, tile_z) into
// compose_buffer (texture_size^2 RGB pixels); adds the tiles and decals
// drawn to ground_quad_count. Needs no GL.
void ground_texture_image_sw(Terrain* terrain, int tile_x, int tile_z, int count);

// Builds the image and uploads it into texture, with mip levels down to
// 1 x 1 while ground mipmaps are on. Ends with texture 0 bound.
void ground_texture_compose_sw(Terrain* terrain, unsigned texture, int tile_x, int tile_z, int count);
