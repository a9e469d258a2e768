#include "terrain/ground_assets.h"

GroundAssetLoader ground_assets = {nullptr, nullptr};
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
