#include "race/track.h"

#include <cstring>

#include "assets/model_cache.h"
#include "assets/textures.h"
#include "files/util.h"

Track track;

namespace {

void fog_set_gl(const float[4], float) {}

}  // namespace

TrackAssetLoader track_assets = {texture_load, model_get, fog_set_gl};

unsigned track_texture_load(const char* name) {
  return name && track_assets.texture_load ? track_assets.texture_load(name) : 0;
}

Model* track_model_get(const char* name) { return name && track_assets.model_get ? track_assets.model_get(name) : nullptr; }

char* track_file_name(const char* file) {
  const char* folder = track.folder_name ? track.folder_name : "";
  size_t a = strlen(folder), b = strlen(file);
  char* name = (char*)alloc_or_die(a + b + 3);
  name[0] = '@';
  memcpy(name + 1, folder, a);
  name[a + 1] = '/';
  memcpy(name + a + 2, file, b + 1);
  return name;
}

// Not built yet: no track loads.
int track_load() { return 0; }
void track_free() {}
void track_digest_add_shapes(Ripemd160Context*) {}
