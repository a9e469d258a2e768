// The rider's looks: the texture variants found among the game data. A
// variant is any image whose file name begins with a look's prefix
// ("rider_body-", "rider_head-", "wheels-", or the selected bike's own), so
// a modder who adds "rider_body-<word>.png" sees "<word>" offered. Each look
// keeps two parallel lists: the labels the choice shows and the texture
// names the rider is built with; entry 0 is "default" with no name (the
// model's own texture).
#pragma once

#include "platform/vector.h"

struct MenuChoice;

struct TextureVariants {
  ZentVector names;   // const char*: null, then "@" + the index name without ".scram"
  ZentVector labels;  // const char*: "default", then the file name between the prefix and ".png"
};

extern TextureVariants rider_body_variants;      // "Riding Gear"
extern TextureVariants rider_head_variants;      // "Helmet"
extern TextureVariants bike_graphics_variants;   // "Bike Graphics", for the selected bike
extern TextureVariants wheel_variants;           // "Wheel Graphics"

// Empties both lists (making them on first use) and fills them from the
// file index for the prefix, in index order: every ".png" or ".png.scram"
// whose name after its last "/" begins with the prefix, except normal and
// specular maps ("_norm", "_spec").
void texture_variants_list(ZentVector* names, ZentVector* labels, const char* prefix);
// The same for one look's lists, then the choice shows the labels.
void texture_variants_fill(TextureVariants* list, MenuChoice* choice, const char* prefix);

// The texture name of the selected variant; null for "default" or a
// selection outside the list.
const char* texture_variant_name(const TextureVariants* list, const MenuChoice* choice);

// The file-name prefix of a bike model's graphics ("rs50cr" wears the
// "cr125-" ones); null for a name outside the catalogue.
const char* bike_graphics_prefix(const char* bike_name);

struct BikeGraphicsPrefix {
  const char* bike;
  const char* prefix;
};

enum { BIKE_GRAPHICS_PREFIX_COUNT = 45 };
extern const BikeGraphicsPrefix BIKE_GRAPHICS_PREFIXES[BIKE_GRAPHICS_PREFIX_COUNT];
