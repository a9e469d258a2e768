#include "terrain/ground_assets.h"

#include "assets/textures.h"
#include "terrain/compose_hw.h"
#include "terrain/shading_upload.h"
#include "terrain/texture_cache.h"

namespace {

int image_from_cache(const char* name, GroundImage* out) {
  uint8_t* pixels = nullptr;
  if (!image_load(name, &pixels, &out->width, &out->height)) return 0;
  out->pixels = pixels;
  return 1;
}

}  // namespace

// The texture manager serves the ground; tests and tools put their own
// loaders in.
GroundAssetLoader ground_assets = {texture_load, image_from_cache};
// The ground makes its own textures through GL once the capabilities are
// probed; before that (and without a window) it makes none.
GroundGpu ground_gpu = {ground_framebuffer_create, ground_framebuffer_delete, shading_blocks_create,
                        ground_cache_create, ground_textures_delete};

unsigned ground_texture_load(const char* name) {
  return ground_assets.texture_load ? ground_assets.texture_load(name) : 0;
}

int ground_image_load(const char* name, GroundImage* out) {
  out->pixels = nullptr;
  out->width = 0;
  out->height = 0;
  if (!ground_assets.image_load || !ground_assets.image_load(name, out)) return 0;
  return out->pixels != nullptr;
}
