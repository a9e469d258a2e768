// How the ground reaches the texture manager for tile, roost and decal
// images. The terrain only needs these three services; keeping them in one
// table lets the ground be loaded, queried and edited without a GL context
// (tests and the data builder put their own loaders in).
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

// The loaders in use; all null loads nothing.
extern GroundAssetLoader ground_assets;

unsigned ground_texture_load(const char* name);
int ground_image_load(const char* name, GroundImage* out);
