// The texture manager: a data name in, a GL texture out, each file decoded
// and uploaded once and shared by every user of the name. Entries are
// stamped with the asset generation so that a race restart can release what
// the new track no longer uses. A second cache keeps decoded 4-channel
// images in memory for the software ground compositor and the tile images.
//
// Names: a leading "!" loads without detail reduction ("!x" and "x" are one
// entry); "-repeat." repeats both ways, "-hrepeat." horizontally,
// "-vrepeat." vertically; "[compress]" in a PNG's info text asks for a
// compressed upload. A lookup takes the first entry in load order whose name
// is equal ignoring letter case, warning when only the case differs.
//
// Main thread only, with the game's GL context current (the image cache
// needs no context).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vector.h"

// Upload flags.
enum {
  TEXTURE_REPEAT_S = 1,      // repeat horizontally (else clamp)
  TEXTURE_REPEAT_T = 2,      // repeat vertically
  TEXTURE_COMPRESS = 4,      // compressed internal format (GL 2 and later)
  TEXTURE_SINGLE_LEVEL = 8,  // level 0 only, no mipmaps
};

struct TextureEntry {
  unsigned id;
  int generation;     // of its last use; 0 for textures loaded before the first track
  int64_t bytes;      // texture memory its load counted, all levels
  char* info_text;    // PNG text chunks and ".info" side file; null for other formats
  const char* name;   // inside the record: without "!", after alias substitution
};

struct ImageEntry {
  int width, height;  // level 0 after detail reduction and resampling
  uint8_t* pixels;    // 4-channel MipChain, owned by the entry
  int generation;
  const char* name;   // inside the record
};

// Values the start-up derives from the settings and the command line.
struct TextureSettings {
  int detail;       // top mip levels dropped from textures larger than 128 (0..4)
  int compression;  // 0 never, 1 when the image's info text asks, 2 always
};

extern TextureSettings texture_settings;
// The generation of textures, images and animations; the race restart
// raises it before loading a track.
extern int asset_generation;
// Bytes of texture memory used by the current generation.
extern int64_t texture_memory_used;
// Entries in load order (TextureEntry* and ImageEntry* elements).
extern ZentVector texture_table;
extern ZentVector image_table;

// A GL texture id, 0 when the file is missing or cannot be decoded (then
// nothing is cached and the next request tries again).
unsigned texture_load(const char* name);
// Uploads every level of a MipChain (or level 0 with TEXTURE_SINGLE_LEVEL);
// counts its bytes in texture_memory_used. 0 when GL gave no name.
unsigned texture_upload(const uint8_t* pixels, int width, int height, int channels, int flags);
unsigned texture_upload_mipmapped(const uint8_t* pixels, int width, int height, int channels);
unsigned texture_upload_single(const uint8_t* pixels, int width, int height, int channels);
// Drops up to `detail` top levels while both sides exceed 128, resampling
// first when a side is not a power of two; the caller keeps the pixels.
unsigned texture_upload_detail(const uint8_t* pixels, int width, int height, int channels, int detail, int flags);

// A shared 4-channel chain owned by the cache (callers must not free it).
int image_load(const char* name, uint8_t** pixels, int* width, int* height);
// The chain to keep after detail reduction and resampling: the input, or a
// new block (the input is then released). Null, with the input released,
// when the resampled picture would be too large.
uint8_t* image_apply_detail(uint8_t* pixels, int* width, int* height, int channels, int detail);

// The entry's name or info text, null when the id is not in the table.
const char* texture_name(unsigned id);
const char* texture_info_text(unsigned id);
// The name of the image entry holding those pixels, or null.
const char* image_name(const uint8_t* pixels);
// Releases the textures, images and animations of older non-zero generations.
void textures_purge();

// The parts of loading that need no GL context.
// Wrap flags from the name's "-repeat.", "-hrepeat." and "-vrepeat.".
int texture_name_flags(const char* name);
// The clamped border colour: transparent black for 4 channels; for 3, the
// most frequent edge colour of level 0 in 8 x 8 x 8 bins.
void texture_border_colour(const uint8_t* pixels, int width, int height, int channels, float out[4]);
// Steps past up to `detail` top levels while both sides exceed 128; returns
// the level to start from and updates the sides. Powers of two only.
const uint8_t* texture_detail_start(const uint8_t* pixels, int* width, int* height, int channels, int detail,
                                    int* skipped);
// A new chain of the next powers of two, nearest-sampled from level 0 and
// with plain lower levels; null when it would be too large.
uint8_t* texture_resample_pow2(const uint8_t* pixels, int width, int height, int channels, int* out_width,
                               int* out_height);
bool is_power_of_two(int n);

// For tests: release every entry and forget the tables and the generation.
void textures_reset_for_test();
