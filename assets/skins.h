// Skins and their companions. A rider's look is chosen by texture names; a
// skin named (after its folder) "bike-red-2014.png" has the variant "-red"
// (its file part from the first "-" up to the next), and brings its own
// part models ("frame-red.qm" beside "frame.qm", or in the skin's folder)
// and, for the shader programs, "_norm" and "_spec" maps. A skin with fewer
// than two "-" in its file part has no variant and uses the stock models.
#pragma once

#include "assets/model.h"

// The name with its old ending replaced (a new text, free it); null when
// the name does not end with it.
char* replace_suffix(const char* name, const char* old_ending, const char* new_ending);
// The file's name up to the first "-" of its file part (else up to its last
// "."), then the skin's variant, then the extension (a new text); null when
// the skin has no variant or the file's name has neither place.
char* skin_variant_name(const char* file, const char* skin, const char* extension);
// The part model to use with a skin (or none); never falls back from a
// variant to the stock model. With warn, a missing model is reported.
Model* model_load_variant(const char* path, const char* skin, int warn);
// The normal and specular maps of a skin (0 where none), searched only
// while the shader programs are usable.
void texture_find_normal_spec_maps(unsigned* normal_map, unsigned* specular_map, const char* skin,
                                   const char* default_texture);
