/*
 * Finds the texture images that can be chosen for a bike or rider part by matching file names
 * against a prefix, and offers them as the options of a menu choice. texture_variants_fill builds
 * two parallel lists, texture names and menu labels, and points the choice at the labels.
 * texture_variant_name later uses the selected index to read the other list, so both must stay
 * equal in length and order. For bikes, bike_graphics_prefix supplies the prefix from the bike's
 * name.
 */
#include "ui/variants.h"

#include <cstdlib>
#include <cstring>

#include "files/index.h"
#include "files/util.h"
#include "platform/vector.h"
#include "ui/widgets.h"

// Zeroed here, so items is null until the first fill, which is how vector_ready knows to
// initialise them.
TextureVariants rider_body_variants = {};
TextureVariants rider_head_variants = {};
TextureVariants bike_graphics_variants = {};
TextureVariants wheel_variants = {};

// Laid out as a table of the bikes' families rather than in catalogue
// order: the pairs are looked up by bike name.
const BikeGraphicsPrefix BIKE_GRAPHICS_PREFIXES[BIKE_GRAPHICS_PREFIX_COUNT] = {
    {"450sxf(2013)", "450sxfv2013-"},  {"rm250(2008)", "rm250-"},          {"yz250f(2008)", "yz250f-"},
    {"crf450(2013)", "crf450v2013-"},  {"yz250(2012)", "yz250-"},          {"crf250(2007)", "crf250-"},
    {"kx450f(2013)", "kx450f-"},       {"250sxf(2013)", "250sxfv2013-"},   {"kx250f(2007)", "kx250f-"},
    {"rmz450(2013)", "rmz450-"},       {"crf250(2013)", "crf250v2010-"},   {"rmz250(2007)", "rmz250-"},
    {"yz450f(2013)", "yz450f-"},       {"kx250f(2013)", "kx250fv2013-"},   {"yz250f(2007)", "yz250f-"},
    {"350sxf(2013)", "350sxfv2013-"},  {"rmz250(2013)", "rmz250v2010-"},   {"yz250f_se(2006)", "yz250f_se-"},
    {"450sxf(2011)", "450sxf-"},       {"yz250f(2013)", "yz250fv2010-"},   {"125sx", "125sx-"},
    {"crf450(2011)", "crf450-"},       {"250sxf(2009)", "250sxf-"},        {"cr125", "cr125-"},
    {"kx450f(2011)", "kx450f-"},       {"crf250(2009)", "crf250-"},        {"kx125", "kx125-"},
    {"rmz450(2011)", "rmz450-"},       {"kx250f(2009)", "kx250f-"},        {"rm125", "rm125-"},
    {"yz450f(2011)", "yz450f-"},       {"rmz250(2009)", "rmz250-"},        {"yz125", "yz125-"},
    {"350sxf(2011)", "350sxf-"},       {"yz250f(2009)", "yz250f-"},        {"rs50cr", "cr125-"},
    {"250sx(2012)", "250sx-"},         {"crf250(2008)", "crf250-"},        {"rs50kx", "kx125-"},
    {"cr250(2007)", "cr250-"},         {"kx250f(2008)", "kx250f-"},        {"rs50rm", "rm125-"},
    {"kx250(2006)", "kx250-"},         {"rmz250(2008)", "rmz250-"},        {"rs50yz", "yz125-"},
};

namespace {

bool ends_with(const char* text, size_t length, const char* end) {
  size_t n = strlen(end);
  return length >= n && memcmp(text + length - n, end, n) == 0;
}

// The length of ".png" or ".png.scram" that ends a variant's name; 0 for a
// name that is no variant image (a normal or specular map among them).
size_t variant_suffix(const char* name, size_t length) {
  if (ends_with(name, length, ".png.scram"))
    return ends_with(name, length, "_norm.png.scram") || ends_with(name, length, "_spec.png.scram") ? 0 : 10;
  if (ends_with(name, length, ".png"))
    return ends_with(name, length, "_norm.png") || ends_with(name, length, "_spec.png") ? 0 : 4;
  return 0;
}

void vector_ready(ZentVector* v) {
  // Only a vector without storage is initialised; a later fill just resets the count and reuses
  // the array.
  if (!v->items) zent_vector_init(v, int(sizeof(const char*)));
  v->count = 0;
}

// Appends one entry to both lists, or to neither.
void variant_append(ZentVector* names, ZentVector* labels, const char* name, const char* label) {
  if (!zent_vector_append(names, &name)) return;
  // When the label cannot be added the name is taken back, so an index means the same variant in
  // both lists.
  if (!zent_vector_append(labels, &label)) names->count--;
}

}  // namespace

// With the prefix "yz125-", a file "a/yz125-red.png.scram" yields the texture "@a/yz125-red.png"
// and the label "red". Files are matched on the part after the last slash, whatever their folder.
void texture_variants_list(ZentVector* names, ZentVector* labels, const char* prefix) {
  vector_ready(names);
  vector_ready(labels);
  // Entry 0 is the default, with a null texture name; with a null prefix it is the only entry.
  variant_append(names, labels, nullptr, "default");
  if (!prefix) return;
  size_t prefix_length = strlen(prefix);
  const char* const* all = file_index_names();
  for (int i = 0; all && all[i]; i++) {
    const char* name = all[i];
    size_t length = strlen(name);
    size_t suffix = variant_suffix(name, length);
    if (!suffix) continue;
    const char* slash = strrchr(name, '/');
    const char* base = slash ? slash + 1 : name;
    size_t base_length = length - size_t(base - name);
    // The length test keeps prefix and suffix from overlapping; without it the unsigned
    // label_length below could wrap round to a huge value.
    if (base_length < prefix_length + suffix || strncmp(base, prefix, prefix_length) != 0) continue;
    // "@" + the name, without ".scram": the file layer finds the packed
    // file under its plain name.
    size_t kept = suffix == 10 ? length - 6 : length;
    // Two extra bytes hold the "@" and the terminator. The buffer is used again for the label,
    // which is shorter than the name and so fits.
    char* text = static_cast<char*>(alloc_or_die(kept + 2));
    text[0] = '@';
    memcpy(text + 1, name, kept);
    text[kept + 1] = 0;
    // The lists hold the interned pointers, not text, which is overwritten just below and then
    // freed.
    const char* texture = string_intern(text);
    size_t label_length = base_length - prefix_length - suffix;
    memcpy(text, base + prefix_length, label_length);
    text[label_length] = 0;
    const char* label = string_intern(text);
    free(text);
    variant_append(names, labels, texture, label);
  }
}

// The choice borrows the label array instead of copying it, so the list must outlive the choice.
// Appending can move the array, which is why options and count are set again after each fill. The
// selected index is left as it was and may lie beyond a shorter list.
void texture_variants_fill(TextureVariants* list, MenuChoice* choice, const char* prefix) {
  texture_variants_list(&list->names, &list->labels, prefix);
  choice->options = static_cast<const char* const*>(list->labels.items);
  choice->option_count = list->labels.count;
}

const char* texture_variant_name(const TextureVariants* list, const MenuChoice* choice) {
  int i = choice->selected;
  // A selection left over from a longer list gives null, the same result as the default entry.
  if (i < 0 || i >= list->names.count) return nullptr;
  return static_cast<const char* const*>(list->names.items)[i];
}

// The name must match exactly, year included. Several bikes may share one prefix: "rs50cr" and
// "cr125" both give "cr125-". An unknown bike gives null, which texture_variants_list turns into a
// list of the default alone.
const char* bike_graphics_prefix(const char* bike_name) {
  if (!bike_name) return nullptr;
  for (const BikeGraphicsPrefix& p : BIKE_GRAPHICS_PREFIXES)
    if (strcmp(p.bike, bike_name) == 0) return p.prefix;
  return nullptr;
}
