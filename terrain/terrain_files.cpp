/*
 * Loads a track folder's ground into a Terrain, writes it back and releases it. terrain_load reads
 * the height header first, because the grid size it gives sets the length of the sample arrays;
 * then come the heights, their detail errors and, in load_rest, the light images, tiles, tile map,
 * texture arrays and decals. The ground_gpu hooks do the graphics work and are skipped where they
 * are null. In memory the shading stays at half intensity and the shadows are inverted, so the
 * readers and writers here convert both. A load that fails in load_rest goes through terrain_free,
 * which copes with a partly filled Terrain.
 */
#include "terrain/terrain_files.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "assets/cursor.h"
#include "assets/image_files.h"
#include "assets/png_codec.h"
#include "assets/pnm.h"
#include "assets/skins.h"
#include "assets/textures.h"
#include "core/detail.h"
#include "core/lighting.h"
#include "files/paths.h"
#include "files/ripemd160.h"
#include "files/save_file.h"
#include "files/scanf.h"
#include "files/stream.h"
#include "files/util.h"
#include "platform/log.h"
#include "platform/vector.h"
#include "terrain/decals.h"
#include "terrain/ground_assets.h"
#include "terrain/heightfield.h"
#include "terrain/lod_error.h"
#include "terrain/tileinfo.h"

namespace {

// The zero fill carries meaning for several arrays: a shadow of 0 is fully lit and a texture name
// of 0 is no texture.
void* zeroed(size_t count, size_t size) {
  void* block = alloc_or_die(count * size);
  memset(block, 0, count * size);
  return block;
}

// Clears the pointers without freeing them, so a Terrain that still holds arrays must go through
// terrain_free first. The null pointers left here let terrain_free run after a load that stopped
// halfway.
void terrain_reset(Terrain* t) {
  memset(t, 0, sizeof *t);
  // Marks that no camera cell is known yet; ground_textures_update tests for values below -999999
  // and then keeps nothing of the old windows.
  t->camera_cell[0] = t->camera_cell[1] = -1000000;
  t->texture_size = 128;
}

size_t samples_of(const Terrain* t) { return (size_t)t->size * (size_t)t->size; }

// A wrong size is kept apart from a failure so that the callers can print the dimensions they
// found.
enum ImageResult { IMAGE_FAILED, IMAGE_READ, IMAGE_WRONG_SIZE };

// Width and height from the header of a PPM, PGM or predictive image, read
// the way the image readers read them: the magic word, then each number
// after any comment lines, -1 for a number that is not there.
int image_header_size(const uint8_t* bytes, size_t length, int* width, int* height) {
  Stream* header = stream_open_memory(bytes, length);
  if (!header) return 0;
  char magic[16];
  int ok = stream_scanf(header, "%15s", magic) == 1;
  int* sizes[2] = {width, height};
  for (int* value : sizes) {
    char hash[2];
    // Each pass takes one comment, from its '#' to the end of the line; the part after '#' is not
    // stored and so not counted, hence the 1.
    while (stream_scanf(header, " %1[#]%*[^\n]", hash) == 1) {
    }
    // A missing number does not change the return value, which only tells whether the magic word
    // was read; the caller has to test for -1.
    if (stream_scanf(header, "%d", value) != 1) *value = -1;
  }
  stream_close(header);
  return ok;
}

// Reads an S x S image of channels 3 (PPM or predictive) or 1 (PGM) into
// out. The size in the header is checked before the pixels are made.
int read_square_image(Stream* stream, int size, int channels, uint8_t* out, int* width, int* height) {
  // The rest of the stream is held in memory because it is parsed twice from its start, once for
  // the header and once for the pixels.
  size_t length = 0;
  uint8_t* bytes = stream_read_rest(stream, &length);
  if (!bytes) return IMAGE_FAILED;
  int result = IMAGE_FAILED;
  // A negative size is no image at all, as the image readers say.
  if (image_header_size(bytes, length, width, height) && *width >= 0 && *height >= 0) {
    // width and height keep the sizes found, for the caller's message.
    if (*width != size || *height != size) {
      result = IMAGE_WRONG_SIZE;
    } else {
      ByteCursor c = cursor_make(bytes, length);
      uint8_t* pixels = nullptr;
      int w = 0, h = 0, ok = 0;
      char magic[16] = "";
      // pgm_decode gets the cursor still at the start, while the two colour decoders get the magic
      // word already taken from it, as it decides between them.
      if (channels == 1) {
        ok = pgm_decode(&c, &pixels, &w, &h);
      } else if (cursor_word(&c, magic, 15) && (!strcmp(magic, "P3") || !strcmp(magic, "P6"))) {
        ok = ppm_decode(magic, &c, &pixels, &w, &h);
      } else if (!strcmp(magic, "Q6") || !strcmp(magic, "Q7")) {
        ok = q6q7_decode(magic, &c, &pixels, &w, &h, 3);
      }
      // The decoder's own sizes are compared again before the copy, since out has room for exactly
      // size * size * channels bytes.
      if (ok && w == size && h == size) {
        memcpy(out, pixels, (size_t)size * size * channels);
        result = IMAGE_READ;
      }
      // pixels is still null when no decoder ran, and free accepts that.
      free(pixels);
    }
  }
  free(bytes);
  return result;
}

// The cap keeps count within an int. An error and the end of the stream both come back as 0 bytes.
size_t stream_png_read(void* user, void* out, size_t count) {
  if (count > (1u << 30)) count = 1u << 30;
  int got = stream_read((Stream*)user, out, (int)count);
  return got > 0 ? (size_t)got : 0;
}

// Writes in parts of at most 1 << 30 bytes, which fit an int, and goes on after a short write. A
// result below count tells the encoder that the stream took no more.
size_t stream_png_write(void* user, const void* bytes, size_t count) {
  const uint8_t* p = (const uint8_t*)bytes;
  size_t done = 0;
  while (done < count) {
    size_t part = count - done > (1u << 30) ? (1u << 30) : count - done;
    int wrote = stream_write((Stream*)user, p + done, (int)part);
    if (wrote <= 0) break;
    done += (size_t)wrote;
  }
  return done;
}

// The heights from "terrain.png": an image smaller than the grid repeats its
// last row and column, a larger one is cut. 0 when it cannot be read.
int read_heights_png(Terrain* t, const char* folder, uint16_t* samples) {
  int s = t->size;
  // The picture's size from its header, before the decoder makes room for it.
  Stream* peek = track_file_open(folder, "terrain.png", "rb", 0);
  if (!peek) return 0;
  // A PNG starts with an 8-byte signature, then the first chunk's 4-byte length and its type at
  // offset 12; width and height follow at offset 16, four bytes each.
  uint8_t head[24];
  int got = stream_read(peek, head, sizeof head);
  stream_close(peek);
  if (got != (int)sizeof head || memcmp(head + 12, "IHDR", 4) != 0) return 0;
  ByteCursor c = cursor_make(head + 16, 8);
  uint32_t size_words[2] = {0, 0};
  for (uint32_t& word : size_words) {
    // The high byte comes first: 00 00 04 01 builds up to 1025.
    for (int k = 0; k < 4; k++) word = (word << 8) | (uint32_t)cursor_byte(&c);
  }
  // Sides up to twice the grid are let through and cut below: a grid of 1025 accepts at most 2050.
  // This bounds the memory the decoder needs.
  if (size_words[0] == 0 || size_words[1] == 0 || size_words[0] > 2u * s || size_words[1] > 2u * s) return 0;
  // Opened a second time because the decoder needs the picture from its first byte.
  Stream* stream = track_file_open(folder, "terrain.png", "rb", 0);
  if (!stream) return 0;
  PngIo io = {stream_png_read, nullptr, nullptr, stream};
  uint16_t* picture = nullptr;
  int w = 0, h = 0;
  int ok = png_decode_gray16(&io, &picture, &w, &h);
  stream_close(stream);
  if (!ok) return 0;
  for (int row = 0; row < s; row++) {
    // Clamping repeats the edge: a picture 3 wide on a grid 5 wide supplies columns 0, 1, 2, 2, 2.
    int from_row = row < h ? row : h - 1;
    for (int column = 0; column < s; column++) {
      int from_column = column < w ? column : w - 1;
      samples[(size_t)row * s + column] = picture[(size_t)from_row * w + from_column];
    }
  }
  free(picture);
  return 1;
}

// Reads the samples after the header into heights, and their digest.
void read_heights(Terrain* t, Stream* hf, const char* folder) {
  size_t count = samples_of(t);
  uint16_t* samples = (uint16_t*)alloc_or_die(count * sizeof(uint16_t));
  // terrain_load's scan has already skipped the white space after the header, so this is the ':'
  // itself or a sign that the samples are in the picture.
  int next = stream_getc(hf);
  if (next == ':') {
    // Raw samples, low byte first; a short file reads 0xFF for what is missing.
    uint8_t block[1 << 16];
    size_t done = 0;
    while (done < count) {
      // Always an even number of bytes, because the block size is even and samples are counted in
      // pairs, so no sample is split between two blocks.
      size_t want = (count - done) * 2 > sizeof block ? sizeof block : (count - done) * 2;
      int got = stream_read(hf, block, (int)want);
      // A read error counts as zero bytes; the fill then covers the whole block and the loop still
      // moves on to its end.
      if (got < 0) got = 0;
      memset(block + got, 0xFF, want - (size_t)got);
      // Bytes 0x34 0x12 make the sample 0x1234, whatever the byte order of the machine.
      for (size_t k = 0; k < want / 2; k++) samples[done + k] = (uint16_t)(block[2 * k] | (block[2 * k + 1] << 8));
      done += want / 2;
    }
  } else if (!read_heights_png(t, folder, samples)) {
    // An unreadable picture does not stop the load: every sample becomes 0 and the ground is
    // level.
    memset(samples, 0, count * sizeof(uint16_t));
  }
  Ripemd160Context digest;
  ripemd160_init(&digest);
  uint8_t pair[2];
  for (size_t k = 0; k < count; k++) {
    t->heights[k] = heightfield_height(t->min_height, t->max_height, samples[k]);
    // The digest takes the samples low byte first, so the same ground gives the same digest from
    // raw data or from the picture.
    pair[0] = (uint8_t)(samples[k] & 255);
    pair[1] = (uint8_t)(samples[k] >> 8);
    ripemd160_update(&digest, pair, 2);
  }
  ripemd160_final(&digest);
  free(samples);
  if (detail_params.debug_level >= 2) {
    char hex[41];
    // Each call writes two digits and a terminator that the next call overwrites; the last
    // terminator lands in hex[40].
    for (int k = 0; k < 20; k++) snprintf(hex + 2 * k, 3, "%02x", digest.digest[k]);
    zent_log("%s\n", hex);
  }
}

// The half-intensity image is tried first and silently; only when the full-intensity one is
// missing too is a message printed and the load refused.
int read_shading(Terrain* t, const char* folder) {
  int halve = 0;
  Stream* stream = track_file_open(folder, "shadingx2.ppm", "rb", 0);
  if (!stream) {
    stream = track_file_open(folder, "shading.ppm", "rb", 1);
    if (!stream) return 0;
    halve = 1;
  }
  int w = 0, h = 0;
  int result = read_square_image(stream, t->size, 3, t->shading, &w, &h);
  stream_close(stream);
  if (result == IMAGE_FAILED) {
    console_print("Error reading shading");
    return 0;
  }
  if (result == IMAGE_WRONG_SIZE) {
    console_printf("Bad shading dimensions (%dx%d)", w, h);
    return 0;
  }
  if (halve) {
    // Brings full intensity to the stored half scale, so 200 becomes 100; shading_put doubles it
    // again when saving.
    for (size_t k = 0; k < samples_of(t) * 3; k++) t->shading[k] >>= 1;
  }
  return 1;
}

int read_shadows(Terrain* t, const char* folder) {
  Stream* stream = track_file_open(folder, "shadows.pgm", "rb", 0);
  if (!stream) return 1;  // every sample fully lit
  int w = 0, h = 0;
  int result = read_square_image(stream, t->size, 1, t->shadows, &w, &h);
  stream_close(stream);
  if (result == IMAGE_FAILED) {
    console_print("Error reading shadows");
    return 0;
  }
  if (result == IMAGE_WRONG_SIZE) {
    zent_log("Bad shadow dimensions (%dx%d)\n", w, h);
    return 0;
  }
  // Stored inverted, so that a file value of 255 becomes 0 and agrees with the zero-filled array
  // used when there is no file.
  for (size_t k = 0; k < samples_of(t); k++) t->shadows[k] = (uint8_t)(255 - t->shadows[k]);
  return 1;
}

// Has to run before read_tilemap, which limits its entries by the tile_count set here. The older
// list is opened only when there is no "tileinfo", and only its absence is reported.
int read_tiles(Terrain* t, const char* folder) {
  char file[1100];
  snprintf(file, sizeof file, "%s/tileinfo", folder);
  Stream* stream = track_file_open(folder, "tileinfo", "rb", 0);
  if (stream) {
    tileinfo_read(t, stream, file);
  } else {
    stream = track_file_open(folder, "texturelist", "rb", 1);
    if (!stream) return 0;
    snprintf(file, sizeof file, "%s/texturelist", folder);
    texturelist_read(t, stream, file);
  }
  stream_close(stream);
  if (t->tile_count == 0) {
    // Every tile map entry must name a tile.
    console_printf("No ground tiles in '%.900s'", folder);
    return 0;
  }
  return 1;
}

int read_tilemap(Terrain* t, const char* folder) {
  Stream* stream = track_file_open(folder, "tilemap", "rb", 1);
  if (!stream) return 0;
  // One byte per tile: n = 10 gives 1024 x 1024 tiles, or 1048576 bytes.
  size_t r = (size_t)1 << t->n, count = r * r, done = 0;
  while (done < count) {
    size_t want = count - done > (1u << 20) ? (1u << 20) : count - done;
    int got = stream_read(stream, t->tile_map + done, (int)want);
    if (got <= 0) break;
    done += (size_t)got;
  }
  stream_close(stream);
  // A short map leaves the rest on the first tile.
  memset(t->tile_map + done, 0, count - done);
  for (size_t k = 0; k < count; k++) {
    // After this every entry is below tile_count, so it can index the tiles directly: with 5 tiles
    // an entry of 9 becomes 4.
    if (t->tile_map[k] >= t->tile_count) t->tile_map[k] = (uint8_t)(t->tile_count - 1);
  }
  return 1;
}

// A companion map of a decal texture: the name with everything from its last
// '.' replaced by the suffix; 0 when the name has no '.'.
unsigned companion_texture(const char* name, const char* png_suffix, const char* ppm_suffix) {
  // Only the last '.' counts: "mud.v2.png" leads to "mud.v2_tnorm.png".
  const char* dot = strrchr(name, '.');
  if (!dot) return 0;
  unsigned texture = 0;
  for (const char* suffix : {png_suffix, ppm_suffix}) {
    char* other = replace_suffix(name, dot, suffix);
    // The PNG name is tried first, the PPM name only when that gives no texture; 0 after both
    // means there is no companion map.
    texture = other ? ground_texture_load(other) : 0;
    free(other);
    if (texture) break;
  }
  return texture;
}

// Packs x and z of the normal into bytes 0 and 2 and the light into byte 1, so the upward part is
// not stored. Needs the heights and the shadows to be loaded already.
void normal_map_fill(Terrain* t) {
  int s = t->size;
  for (int row = 0; row < s; row++) {
    for (int column = 0; column < s; column++) {
      float n[3];
      terrain_vertex_normal(t, column, row, n);
      size_t k = (size_t)row * s + column;
      auto byte_of = [](float v) {
        // Maps -1, 0 and 1 to 1, 128 and 255; the limits stop a slightly overlong normal from
        // wrapping round in the byte.
        int q = (int)(v * 127.0f);
        return (uint8_t)(128 + (q < -127 ? -127 : q > 127 ? 127 : q));
      };
      t->normal_map[k * 3 + 0] = byte_of(n[0]);
      // Turns the stored shadow back, so 255 is full light here.
      t->normal_map[k * 3 + 1] = (uint8_t)(255 - t->shadows[k]);
      t->normal_map[k * 3 + 2] = byte_of(n[2]);
    }
  }
}

// With debug logging, the texture memory in use at a step of the load.
void memory_log(const char* step) {
  if (detail_params.debug_level >= 1) zent_log("%lu bytes texture memory used %s\n", (unsigned long)texture_memory_used, step);
}

// Everything after the heights; 0 on a failure already reported.
int load_rest(Terrain* t, const char* folder, int method) {
  // Leaves method as one of the three known values. Direct rendering without a framebuffer falls
  // back to software, not to copying, and so does a value that is not known.
  if (method == GROUND_TEXTURE_DIRECT) {
    t->framebuffer = ground_gpu.framebuffer_create ? ground_gpu.framebuffer_create() : 0;
    if (!t->framebuffer) method = GROUND_TEXTURE_SOFTWARE;
  } else if (method != GROUND_TEXTURE_COPY) {
    method = GROUND_TEXTURE_SOFTWARE;
  }
  int wanted_size = ground_detail.texture_size;
  // Only direct rendering may go beyond 256: a wanted size of 512 becomes 256 for the other two
  // methods.
  t->texture_size = method == GROUND_TEXTURE_DIRECT ? wanted_size : wanted_size > 256 ? 256 : wanted_size;
  t->method = method;
  // Indexed by method, so the order of the lines must follow the values of GroundTextureMethod.
  static const char* const METHOD_LINES[] = {"", "Terrain texture rendering with TexSubImage",
                                             "Terrain texture rendering with CopyTexSubImage",
                                             "Terrain texture rendering with framebuffer objects"};
  console_print(METHOD_LINES[method]);
  // Settled before the arrays are made, because the normal map, the base companion textures and
  // decals_read all depend on it.
  t->dynamic_lighting = ground_detail.terrain_shaders && track_lighting.dynamic_lighting && method != GROUND_TEXTURE_SOFTWARE;

  size_t count = samples_of(t);
  t->shading = (uint8_t*)zeroed(count * 3, 1);
  t->shadows = (uint8_t*)zeroed(count, 1);
  if (!read_shading(t, folder) || !read_shadows(t, folder)) return 0;

  memory_log("before ground tiles loaded");
  size_t r = (size_t)1 << t->n;
  t->tile_map = (uint8_t*)zeroed(r * r, 1);
  if (!read_tiles(t, folder)) return 0;
  memory_log("after ground tiles loaded");
  if (!read_tilemap(t, folder)) return 0;

  if (t->dynamic_lighting) {
    t->normal_map = (uint8_t*)zeroed(count * 3, 1);
    normal_map_fill(t);
  }
  if (method != GROUND_TEXTURE_SOFTWARE) {
    // Divides the 2^(n+1) samples of a side into blocks of 384, rounded up in units of 128: n = 10
    // gives 2048 / 128 = 16, and (16 + 2) / 3 = 6 blocks.
    int v = ((1 << (t->n + 1)) / 128 + 2) / 3;
    t->shading_blocks_per_side = v;
    t->shading_block_textures = (unsigned*)zeroed((size_t)v * v, sizeof(unsigned));
    // One bit per block, rounded up to whole bytes: 36 blocks take 5 bytes.
    t->shading_block_dirty = (uint8_t*)zeroed(((size_t)v * v + 7) / 8, 1);
    t->shading_upload_cursor = 0;
    // What the last block has to cover, plus 128; side becomes the first power of two that holds
    // it, at most 512. With n = 10 that is 2048 - 5 * 384 + 128 = 256, so the scale is 1/256.
    int last = (1 << (t->n + 1)) - (v - 1) * 384 + 128, side = 1;
    while (side < last && side < 512) side <<= 1;
    t->shading_block_scale = 1.0f / (float)side;
    if (ground_gpu.shading_blocks_create) ground_gpu.shading_blocks_create(t);
    if (detail_params.debug_level >= 1) {
      zent_log("%dx%d low detail textures needed for %dx%d field\n", v, v, t->size, t->size);
    }
  }
  memory_log("after low detail ground textures");
  // One base texture covers 64 x 64 tiles: n = 10 gives 16 x 16 = 256 of them, and fewer than 64
  // tiles a side give none.
  size_t bases = (r / 64) * (r / 64);
  t->base_textures = (unsigned*)zeroed(bases, sizeof(unsigned));
  if (t->dynamic_lighting) {
    t->base_normal_textures = (unsigned*)zeroed(bases, sizeof(unsigned));
    t->base_specular_textures = (unsigned*)zeroed(bases, sizeof(unsigned));
  }
  t->base_texture_stamps = (int32_t*)alloc_or_die(bases * sizeof(int32_t));
  // -1 means never composed; ground_textures_update composes these before anything else.
  for (size_t k = 0; k < bases; k++) t->base_texture_stamps[k] = -1;
  if (ground_gpu.cache_create) ground_gpu.cache_create(t);

  // Comes last because decals_read looks at method and dynamic_lighting. A track without decals is
  // no failure.
  Stream* decals = track_file_open(folder, "decals", "rb", 0);
  if (decals) {
    decals_read(t, decals);
    stream_close(decals);
  }
  return 1;
}

// A file of the saved ground in the track's folder of the home folder.
int save_begin(SaveFile* f, const char* track_folder, const char* name) {
  char path[1100];
  // The '@' is added here, so track_folder must come without it. snprintf returns the full length
  // even when it cuts the text, which is how a cut path is noticed.
  if (snprintf(path, sizeof path, "@%s/%s", track_folder, name) >= int(sizeof path)) {
    console_printf("Can't open '%s'", name);  // cut to fit, it would be another file
    return 0;
  }
  return save_file_begin(f, path, name);
}

// The files of a saved ground in the order they are written; the decals
// only when the track has decal storage.
const char* const GROUND_FILE_NAMES[] = {"terrain.png", "terrain.hf", "shading.ppm",
                                         "shadingx2.ppm", "tilemap",    "decals"};
// The decals must stay the last name, since terrain_save leaves them out by counting one file
// less; ground_file_put also goes by these positions.
enum { GROUND_FILE_COUNT = sizeof GROUND_FILE_NAMES / sizeof GROUND_FILE_NAMES[0] };

// Writes the stored half-intensity light as a binary PPM, unchanged or doubled to full intensity.
void shading_put(const Terrain* t, SaveFile* f, int doubled) {
  char header[64];
  int length = snprintf(header, sizeof header, "P6\n%d %d\n255\n", t->size, t->size);
  save_file_write(f, header, (size_t)length);
  size_t bytes = samples_of(t) * 3;
  if (doubled) {
    // The doubled bytes are made in pieces of this buffer, so the Terrain's own shading stays as
    // it is.
    uint8_t row[3 * 4096];
    for (size_t at = 0; at < bytes; at += sizeof row) {
      size_t part = bytes - at > sizeof row ? sizeof row : bytes - at;
      // Doubling saturates: 127 becomes 254, and everything from 128 up becomes 255.
      for (size_t k = 0; k < part; k++) row[k] = (uint8_t)(t->shading[at + k] > 127 ? 255 : t->shading[at + k] * 2);
      save_file_write(f, row, part);
    }
  } else {
    save_file_write(f, t->shading, bytes);
  }
}

// Writes file k of the ground (GROUND_FILE_NAMES) into its open temporary
// file; a failed write clears f->ok.
void ground_file_put(const Terrain* t, int k, SaveFile* f, float lo, float hi) {
  switch (k) {
    case 0: {
      size_t count = samples_of(t);
      uint16_t* samples = (uint16_t*)alloc_or_die(count * sizeof(uint16_t));
      // The samples are scaled to lo and hi, the same range that goes into the header of
      // "terrain.hf"; the two files only make sense together.
      for (size_t i = 0; i < count; i++) samples[i] = heightfield_sample(t->heights[i], lo, hi);
      PngIo io = {nullptr, stream_png_write, nullptr, f->stream};
      if (!png_encode_gray16(&io, samples, t->size, t->size)) f->ok = 0;
      free(samples);
      break;
    }
    case 1:
      // No ':' follows the header, which makes read_heights take the samples from "terrain.png".
      if (stream_printf(f->stream, "%d %f %f %f\n", t->n, t->spacing, lo, hi) < 0) f->ok = 0;
      break;
    case 2:
    case 3:
      // File 2 is "shading.ppm", the one at full intensity.
      shading_put(t, f, k == 2);
      break;
    case 4: {
      size_t r = (size_t)1 << t->n;
      save_file_write(f, t->tile_map, r * r);
      break;
    }
    default: {
      const Decal* decals = (const Decal*)t->decals.items;
      for (int i = 0; i < t->decals.count; i++) {
        const Decal& d = decals[i];
        // The layout has to match the scan format in decals_read.
        if (stream_printf(f->stream, "[%f %f] %f %f %f %s\n", d.x, d.z, d.angle, d.size, d.aspect,
                          d.name ? d.name : "") < 0) {
          f->ok = 0;
        }
      }
      break;
    }
  }
}

}  // namespace

void decals_read(Terrain* t, Stream* stream) {
  if (!t->decals.items && !decal_storage_create(t)) return;
  float x, z, angle, size, aspect;
  char name[1024];
  // The width of 1023 leaves room for the terminator in name. %s stops at white space, so a
  // texture name cannot contain any.
  while (stream_scanf(stream, "[ %f %f ] %f %f %f %1023s ", &x, &z, &angle, &size, &aspect, name) == 6) {
    // Numbers that make no rectangle are refused.
    if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(angle) || !std::isfinite(size) ||
        !std::isfinite(aspect) || !(size > 0) || !(aspect > 0)) {
      continue;
    }
    Decal d = {};
    // The software method composes from pixels in memory, the others from a texture; an entry
    // whose image fails is left out and reading goes on.
    if (t->method == GROUND_TEXTURE_SOFTWARE) {
      GroundImage image;
      if (!ground_image_load(name, &image)) continue;
      d.pixels = image.pixels;
      d.width = image.width;
      d.height = image.height;
    } else {
      d.texture = ground_texture_load(name);
      if (!d.texture) continue;
    }
    if (t->dynamic_lighting) {
      d.normal_texture = companion_texture(name, "_tnorm.png", "_tnorm.ppm");
      d.specular_texture = companion_texture(name, "_tspec.png", "_tspec.ppm");
    }
    d.x = x;
    d.z = z;
    d.angle = angle;
    d.size = size;
    d.aspect = aspect;
    // Worked out once here and kept with the decal beside its angle.
    d.sin_angle = std::sin(angle);
    d.cos_angle = std::cos(angle);
    // name is a local buffer that the next entry overwrites, so the decal needs a string that
    // outlasts it.
    d.name = string_intern(name);
    decal_append(t, &d);
  }
  // The grid is emptied and filled again from the whole list, because decals present before the
  // call would otherwise be entered twice.
  for (ZentVector& cell : t->decal_grid) cell.count = 0;
  for (int k = 0; k < t->decals.count; k++) decal_grid_insert(t, k);
}

Stream* track_file_open(const char* folder, const char* name, const char* mode, int complain) {
  // A path cut to fit would name another file: it is not opened.
  char path[2048];
  // The returned length is that of the uncut path, so anything that does not fit with its
  // terminator is turned away.
  int length = snprintf(path, sizeof path, "%s/%s", folder, name);
  Stream* stream = length < int(sizeof path) ? stream_open(path, mode) : nullptr;
  if (!stream && complain) console_printf("Can't open '%.950s'", path);
  return stream;
}

int terrain_load(Terrain* t, const char* folder, int method) {
  terrain_reset(t);
  Stream* hf = track_file_open(folder, "terrain.hf", "rb", 1);
  if (!hf) return 0;
  int n = 0;
  float spacing = 0, min_height = 0, max_height = 0;
  // The blank at the end of the format skips the white space after the fourth number, leaving the
  // stream where read_heights expects it.
  int got = stream_scanf(hf, "%d %f %f %f ", &n, &spacing, &min_height, &max_height);
  if (got != 4 || !heightfield_header_valid(n, spacing, min_height, max_height)) {
    // Closer samples than the physics can scan would let every wheel fall through.
    if (got == 4 && spacing > 0 && spacing < TERRAIN_MIN_SPACING) {
      console_printf("Ground spacing %g ft is too small: the least is %g ft", (double)spacing,
                     (double)TERRAIN_MIN_SPACING);
    } else {
      console_print("Bad height field parameters");
    }
    console_print("Error reading heights");
    stream_close(hf);
    return 0;
  }
  // Comes before the allocations, as samples_of depends on the grid size.
  terrain_set_grid(t, n, spacing);
  t->min_height = min_height;
  t->max_height = max_height;
  t->detail = ground_detail.detail;
  t->lod_changes = 1;
  t->lod_pass = {0, 0.0f, 0, n, 0, 0, 0, 0};
  size_t r = (size_t)1 << n;
  // Counts the nodes of a full quadtree with r x r leaves: n = 10 gives 4 * 1048576 / 3 = 1398101,
  // which is 1 + 4 + 16 and so on up to 4^10.
  size_t nodes = 4 * r * r / 3;
  t->split_bits = (uint8_t*)zeroed((nodes + 7) / 8, 1);
  t->heights = (float*)alloc_or_die(samples_of(t) * sizeof(float));
  read_heights(t, hf, folder);
  t->lod_error = (float*)zeroed(nodes, sizeof(float));
  t->lod_error_next = (float*)zeroed(nodes, sizeof(float));
  // Follows the heights and both zeroed error arrays, which must be in place by now.
  terrain_lod_error_step(t, LOD_BUDGET_ALL);
  stream_close(hf);
  if (!load_rest(t, folder, method)) {
    terrain_free(t);
    return 0;
  }
  return 1;
}

int terrain_save(Terrain* t, const char* track_folder) {
  // Also guards the reads of heights[0] below.
  if (!t->heights) return 0;  // no ground is loaded
  size_t count = samples_of(t);
  // The range is measured from the present heights and not taken from the loaded header, so the
  // 16-bit samples span exactly what is there.
  float lo = t->heights[0], hi = t->heights[0];
  for (size_t k = 1; k < count; k++) {
    if (t->heights[k] < lo) lo = t->heights[k];
    if (t->heights[k] > hi) hi = t->heights[k];
  }
  t->min_height = lo;
  t->max_height = hi;

  // Every file goes to its temporary name first and replaces the old one
  // only once all of them were written: a failed save leaves the old ground
  // whole, never new samples beside the old height range.
  int file_count = t->decals.items ? GROUND_FILE_COUNT : GROUND_FILE_COUNT - 1;
  SaveFile files[GROUND_FILE_COUNT];
  int written = 0;
  // written counts the files that were both filled and closed, and is the number to discard when a
  // later one fails.
  while (written < file_count) {
    SaveFile* f = &files[written];
    if (!save_begin(f, track_folder, GROUND_FILE_NAMES[written])) break;
    ground_file_put(t, written, f, lo, hi);
    if (!save_file_close(f)) break;
    written++;
  }
  if (written < file_count) {
    for (int k = 0; k < written; k++) save_file_discard(&files[k]);
    return 0;
  }
  for (int k = 0; k < file_count; k++) {
    if (!save_file_commit(&files[k])) {
      for (int j = k + 1; j < file_count; j++) save_file_discard(&files[j]);
      return 0;
    }
  }
  return 1;
}

// The hooks run before the arrays are freed, because deleting textures needs the names stored in
// them. Arrays that were never made are null, which free accepts, and the closing reset leaves
// nothing for a second call to free.
void terrain_free(Terrain* t) {
  if (t->framebuffer && ground_gpu.framebuffer_delete) ground_gpu.framebuffer_delete(t->framebuffer);
  if (t->decals.items) decal_storage_free(t);
  if (ground_gpu.textures_delete) ground_gpu.textures_delete(t);
  free(t->base_textures);
  free(t->base_normal_textures);
  free(t->base_specular_textures);
  free(t->shadows);
  free(t->shading_block_dirty);
  free(t->base_texture_stamps);
  free(t->shading_block_textures);
  free(t->tile_map);
  free(t->shading);
  free(t->normal_map);
  free(t->heights);
  free(t->split_bits);
  free(t->lod_error);
  free(t->lod_error_next);
  terrain_reset(t);
}
