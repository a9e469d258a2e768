// Fuzzes the ANIM1 reader from just after its magic word. Images named on
// "PNG" lines are not looked up in the file system: a name beginning with
// "ok" gives a 4 x 4 picture of 3 or 4 channels, any other name fails.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "assets/mipchain.h"
#include "assets/texture_anim.h"

namespace {

int fake_png(const char* name, uint8_t** pixels, int* width, int* height, int* channels, char** info) {
  if (strncmp(name, "ok", 2) != 0) return 0;
  *channels = strlen(name) % 2 ? 3 : 4;
  *width = 4;
  *height = 4;
  *pixels = mipchain_alloc(4, 4, *channels);
  *info = nullptr;
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteCursor c = cursor_make(data, size);
  TextureAnim* anim = anim1_parse(&c, fake_png);
  if (!anim) return 0;
  if (anim->frame_count < 1 || anim->ticks_per_frame < 1 || anim->image_count < 1) abort();
  for (int tick : {0, 1, 1000, 1 << 30}) {
    int image = texture_anim_image_at(anim, tick);
    if (image < 0 || image >= anim->image_count) abort();
  }
  for (int i = 0; i < anim->image_count; i++) {
    const TextureAnimImage& im = anim->images[i];
    if (im.width != anim->images[0].width || im.channels != anim->images[0].channels) abort();
  }
  texture_anim_free(anim);
  return 0;
}
