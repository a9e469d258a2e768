#include "terrain/ground_assets.h"

#include "assets/textures.h"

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
GroundGpu ground_gpu = {nullptr, nullptr, nullptr, nullptr, nullptr};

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
