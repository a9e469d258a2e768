// How the ground reaches the texture manager for tile, roost and decal
// images, and the graphics card for its own textures. Keeping these in two
// tables lets the ground be loaded, queried, edited and saved without a GL
// context: tests and the data builder put their own loaders in, and with
// no graphics table the ground simply has no textures of its own.
#pragma once

#include <cstdint>

// An RGBA mip chain in memory (level 0 first), owned by the texture manager.
struct GroundImage {
  const uint8_t* pixels;
  int width;
  int height;
};

struct GroundAssetLoader {
  // A GL texture id by data name, 0 when it does not load.
  unsigned (*texture_load)(const char* name);
  // An image kept in memory by data name; 1 on success.
  int (*image_load)(const char* name, GroundImage* out);
};

// The loaders in use: the texture manager unless replaced; all null loads
// nothing.
extern GroundAssetLoader ground_assets;

// The ground's own textures: the framebuffer object of the direct method,
// the low-detail shading block textures and the ground texture cache. Each
// slot may be null.
struct Terrain;
struct GroundGpu {
  // A framebuffer object, 0 when the driver has none.
  unsigned (*framebuffer_create)();
  void (*framebuffer_delete)(unsigned framebuffer);
  // Makes and fills the shading block textures of a loaded ground.
  void (*shading_blocks_create)(Terrain* terrain);
  // Makes the placeholder window and base textures of the cache.
  void (*cache_create)(Terrain* terrain);
  // Deletes every texture the ground made itself.
  void (*textures_delete)(Terrain* terrain);
};

extern GroundGpu ground_gpu;

unsigned ground_texture_load(const char* name);
int ground_image_load(const char* name, GroundImage* out);
