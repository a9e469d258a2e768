#include "assets/skins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/model_cache.h"
#include "assets/textures.h"
#include "files/util.h"
#include "gfx/gl_caps.h"

namespace {

char* text_join(const char* a, size_t a_length, const char* b, size_t b_length, const char* c) {
  size_t c_length = strlen(c);
  char* out = static_cast<char*>(alloc_or_die(a_length + b_length + c_length + 1));
  memcpy(out, a, a_length);
  memcpy(out + a_length, b, b_length);
  memcpy(out + a_length + b_length, c, c_length + 1);
  return out;
}

const char* file_part(const char* name) {
  const char* slash = strrchr(name, '/');
  return slash ? slash + 1 : name;
}

// The map of one kind ("_norm", "_spec") for a base name: ".seq", then
// ".png", then ".ppm" in place of the base's extension.
unsigned map_search(const char* base, const char* kind) {
  const char* dot = strrchr(base, '.');
  if (!dot) return 0;
  static const char* const extensions[] = {".seq", ".png", ".ppm"};
  for (const char* extension : extensions) {
    char ending[32];
    snprintf(ending, sizeof ending, "%s%s", kind, extension);
    char* name = replace_suffix(base, dot, ending);
    unsigned id = name ? texture_load(name) : 0;
    free(name);
    if (id) return id;
  }
  return 0;
}

// Fills the kinds still missing from a base name; true when both are found.
bool maps_search(const char* base, unsigned* normal, unsigned* specular) {
  if (!base) return *normal && *specular;
  if (!*normal) *normal = map_search(base, "_norm");
  if (!*specular) *specular = map_search(base, "_spec");
  return *normal && *specular;
}

void warn(const char* format, const char* a, const char* b) {
  char line[1100];
  snprintf(line, sizeof line, format, a, b);
  console_print(line);
}

}  // namespace

char* replace_suffix(const char* name, const char* old_ending, const char* new_ending) {
  size_t n = strlen(name), k = strlen(old_ending);
  if (n < k || strcmp(name + n - k, old_ending) != 0) return nullptr;
  return text_join(name, n - k, "", 0, new_ending);
}

char* skin_variant_name(const char* file, const char* skin, const char* extension) {
  const char* cut = strchr(file_part(file), '-');
  if (!cut) {
    cut = strrchr(file, '.');
    if (!cut || strchr(cut, '/')) return nullptr;
  }
  const char* first = strchr(file_part(skin), '-');
  const char* second = first ? strchr(first + 1, '-') : nullptr;
  if (!second) return nullptr;
  return text_join(file, size_t(cut - file), first, size_t(second - first), extension);
}

Model* model_load_variant(const char* path, const char* skin, int warn_missing) {
  char* variant = skin ? skin_variant_name(path, skin, ".qm") : nullptr;
  if (!variant) {
    Model* model = model_get(path);
    if (!model && warn_missing) warn("Warning: Can't load %.900s%s", path, "");
    return model;
  }
  Model* model = model_get(variant);
  if (!model) {
    const char* slash = strrchr(skin, '/');
    if (slash) {
      // The skin's own folder, with the variant's file part.
      const char* part = strchr(variant, '/') ? file_part(variant) : variant + (variant[0] == '@');
      char* beside_skin = text_join(skin, size_t(slash + 1 - skin), part, strlen(part), "");
      model = model_get(beside_skin);
      if (!model && warn_missing) warn("Warning: Can't load %.450s or %.450s", variant, beside_skin);
      free(beside_skin);
    } else if (warn_missing) {
      warn("Warning: Can't load %.900s%s", variant, "");
    }
  }
  free(variant);
  return model;
}

void texture_find_normal_spec_maps(unsigned* normal_map, unsigned* specular_map, const char* skin,
                                   const char* default_texture) {
  *normal_map = 0;
  *specular_map = 0;
  if (!gl_caps.shaders_usable || !skin) return;
  if (maps_search(skin, normal_map, specular_map)) return;
  char* own = skin_variant_name(skin, skin, ".foo");
  bool done = maps_search(own, normal_map, specular_map);
  free(own);
  if (done || !default_texture) return;
  char* fallback = skin_variant_name(default_texture, skin, ".foo");
  maps_search(fallback, normal_map, specular_map);
  free(fallback);
}
