#include "assets/textures.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/image_files.h"
#include "assets/mipchain.h"
#include "assets/texture_anim.h"
#include "core/detail.h"
#include "files/scanf.h"
#include "files/stream.h"
#include "files/util.h"
#include "gfx/gl_caps.h"
#include "platform/vector.h"

TextureSettings texture_settings = {0, 1};
int asset_generation = 0;
int64_t texture_memory_used = 0;
ZentVector texture_table = {nullptr, 0, 0, 0};
ZentVector image_table = {nullptr, 0, 0, 0};

namespace {

// glGetError is drained at most this often: a broken context may report
// errors for ever.
constexpr int GL_ERROR_DRAIN_LIMIT = 64;

void print_name(const char* format, const char* name) {
  char line[1100];
  snprintf(line, sizeof line, format, name);
  console_print(line);
}

void tables_create() {
  if (texture_table.element_size) return;
  zent_vector_init(&texture_table, sizeof(TextureEntry*));
  texture_anims_create();
}

TextureEntry* texture_at(int i) { return static_cast<TextureEntry**>(texture_table.items)[i]; }
ImageEntry* image_at(int i) { return static_cast<ImageEntry**>(image_table.items)[i]; }

// The first entry in load order whose name is equal ignoring letter case
// (a match in letter case only is warned about on every request); -1 when
// none.
template <typename Entry>
int lookup(const ZentVector& table, const char* name) {
  for (int i = 0; i < table.count; i++) {
    const Entry* e = static_cast<Entry* const*>(table.items)[i];
    if (strcasecmp(e->name, name)) continue;
    if (strcmp(e->name, name)) print_name("Warning: case mismatch on '%.900s'", name);
    return i;
  }
  return -1;
}

// A record with its name stored after it.
template <typename Entry>
Entry* entry_make(const char* name) {
  size_t length = strlen(name);
  uint8_t* block = static_cast<uint8_t*>(alloc_or_die(sizeof(Entry) + length + 1));
  Entry* e = reinterpret_cast<Entry*>(block);
  memset(e, 0, sizeof(Entry));
  char* stored = reinterpret_cast<char*>(block + sizeof(Entry));
  memcpy(stored, name, length + 1);
  e->name = stored;
  return e;
}

void vector_remove(ZentVector* v, int i) {
  uint8_t* items = static_cast<uint8_t*>(v->items);
  size_t size = size_t(v->element_size);
  memmove(items + size_t(i) * size, items + size_t(i + 1) * size, size_t(v->count - i - 1) * size);
  v->count--;
}

bool stale(int generation) { return generation != 0 && generation != asset_generation; }

// The decoders of the plain formats, by the file's first word; null when the
// word names none of them or the decoder failed.
uint8_t* decode_plain(const char* magic, Stream* s, int* w, int* h, int* channels) {
  uint8_t* pixels = nullptr;
  if (!strcmp(magic, "Q7")) {
    if (q6q7_read(magic, s, &pixels, w, h, 4)) *channels = 4;
  } else if (!strcmp(magic, "Q6")) {
    if (q6q7_read(magic, s, &pixels, w, h, 3)) *channels = 3;
  } else if (!strcmp(magic, "P3") || !strcmp(magic, "P6")) {
    if (ppm_read(magic, s, &pixels, w, h)) *channels = 3;
  }
  return pixels;
}

}  // namespace

bool is_power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

int texture_name_flags(const char* name) {
  int flags = 0;
  if (strstr(name, "-hrepeat.")) flags |= TEXTURE_REPEAT_S;
  if (strstr(name, "-vrepeat.")) flags |= TEXTURE_REPEAT_T;
  if (strstr(name, "-repeat.")) flags |= TEXTURE_REPEAT_S | TEXTURE_REPEAT_T;
  return flags;
}

void texture_border_colour(const uint8_t* pixels, int width, int height, int channels, float out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0;
  if (channels != 3) return;
  int bins[512] = {};
  auto count = [&](int x, int y) {
    const uint8_t* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 3;
    bins[(p[0] * 7 / 255) * 64 + (p[1] * 7 / 255) * 8 + p[2] * 7 / 255]++;
  };
  for (int x = 0; x < width; x++) {
    count(x, 0);
    count(x, height - 1);
  }
  for (int y = 0; y < height; y++) {
    count(0, y);
    count(width - 1, y);
  }
  int best = 0;
  for (int b = 1; b < 512; b++)
    if (bins[b] > bins[best]) best = b;
  out[0] = float(best / 64) / 7.0f;
  out[1] = float(best / 8 % 8) / 7.0f;
  out[2] = float(best % 8) / 7.0f;
}

const uint8_t* texture_detail_start(const uint8_t* pixels, int* width, int* height, int channels, int detail,
                                    int* skipped) {
  int w = *width, h = *height, n = 0;
  while (n < detail && w > 128 && h > 128) {
    pixels += size_t(w) * size_t(h) * size_t(channels);
    w /= 2;
    h /= 2;
    n++;
  }
  *width = w;
  *height = h;
  if (skipped) *skipped = n;
  return pixels;
}

uint8_t* texture_resample_pow2(const uint8_t* pixels, int width, int height, int channels, int* out_width,
                               int* out_height) {
  int W = 1, H = 1;
  while (W < width) W *= 2;
  while (H < height) H *= 2;
  uint8_t* chain = mipchain_alloc(W, H, channels);
  if (!chain) return nullptr;
  size_t cs = size_t(channels);
  for (int j = 0; j < H; j++) {
    size_t sy = size_t(int64_t(j) * height / H);
    for (int i = 0; i < W; i++) {
      size_t sx = size_t(int64_t(i) * width / W);
      memcpy(chain + (size_t(j) * size_t(W) + size_t(i)) * cs, pixels + (sy * size_t(width) + sx) * cs, cs);
    }
  }
  mipchain_build(chain, W, H, channels, 0);
  *out_width = W;
  *out_height = H;
  return chain;
}

unsigned texture_upload(const uint8_t* pixels, int width, int height, int channels, int flags) {
  bool compress = (flags & TEXTURE_COMPRESS) && gl_caps.version_major >= 2;
  GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
  GLint internal = compress ? (channels == 4 ? GL_COMPRESSED_RGBA : GL_COMPRESSED_RGB) : GLint(format);
  GLuint id = 0;
  glGenTextures(1, &id);
  if (!id) return 0;
  glBindTexture(GL_TEXTURE_2D, id);
  bool repeat_s = flags & TEXTURE_REPEAT_S, repeat_t = flags & TEXTURE_REPEAT_T;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat_s ? GL_REPEAT : GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat_t ? GL_REPEAT : GL_CLAMP);
  for (int i = 0; i < GL_ERROR_DRAIN_LIMIT && glGetError() != GL_NO_ERROR; i++) {
  }
  if (!repeat_s) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  if (!repeat_t) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  bool single = flags & TEXTURE_SINGLE_LEVEL;
  // A GL without clamp-to-edge refuses it: then nearest filtering hides the
  // border colour below.
  if (glGetError() == GL_NO_ERROR)
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, single ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
  else
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, single ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  float border[4];
  texture_border_colour(pixels, width, height, channels, border);
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  // Chain rows are packed: an RGB row of one or two pixels is not a
  // multiple of four bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  int w = width, h = height;
  const uint8_t* level = pixels;
  for (int k = 0;; k++) {
    glTexImage2D(GL_TEXTURE_2D, k, internal, w, h, 0, format, GL_UNSIGNED_BYTE, level);
    if (compress) {
      GLint size = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, k, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
      texture_memory_used += size;
    } else {
      texture_memory_used += int64_t(w) * h * channels;
    }
    if (single || (w == 1 && h == 1)) break;
    level += size_t(w) * size_t(h) * size_t(channels);
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return id;
}

unsigned texture_upload_mipmapped(const uint8_t* pixels, int width, int height, int channels) {
  return texture_upload(pixels, width, height, channels, 0);
}

unsigned texture_upload_single(const uint8_t* pixels, int width, int height, int channels) {
  return texture_upload(pixels, width, height, channels, TEXTURE_SINGLE_LEVEL);
}

unsigned texture_upload_detail(const uint8_t* pixels, int width, int height, int channels, int detail, int flags) {
  if (is_power_of_two(width) && is_power_of_two(height)) {
    const uint8_t* start = texture_detail_start(pixels, &width, &height, channels, detail, nullptr);
    return texture_upload(start, width, height, channels, flags);
  }
  int W, H;
  uint8_t* resampled = texture_resample_pow2(pixels, width, height, channels, &W, &H);
  if (!resampled) return 0;
  const uint8_t* start = texture_detail_start(resampled, &W, &H, channels, detail, nullptr);
  unsigned id = texture_upload(start, W, H, channels, flags);
  free(resampled);
  return id;
}

uint8_t* image_apply_detail(uint8_t* pixels, int* width, int* height, int channels, int detail) {
  int w = *width, h = *height, skipped = 0;
  const uint8_t* start = texture_detail_start(pixels, &w, &h, channels, detail, &skipped);
  if (!is_power_of_two(w) || !is_power_of_two(h)) {
    int W, H;
    uint8_t* resampled = texture_resample_pow2(start, w, h, channels, &W, &H);
    free(pixels);
    if (!resampled) return nullptr;
    *width = W;
    *height = H;
    return resampled;
  }
  if (!skipped) return pixels;
  size_t bytes = mipchain_bytes(w, h, channels);
  uint8_t* copy = static_cast<uint8_t*>(alloc_or_die(bytes));
  memcpy(copy, start, bytes);
  free(pixels);
  *width = w;
  *height = h;
  return copy;
}

// Opens a texture file and reads its first word, which names its format;
// null (the stream closed) when it cannot be opened or has no word.
static Stream* texture_open(const char* name, char magic[16]) {
  Stream* s = stream_open(name, "rb");
  if (!s) {
    if (detail_params.debug_level) print_name("Can't open texture \"%.900s\"", name);
    return nullptr;
  }
  if (stream_scanf(s, "%15s", magic) != 1) {
    stream_close(s);
    return nullptr;
  }
  return s;
}

unsigned texture_load(const char* name) {
  tables_create();
  int64_t memory_before = texture_memory_used;
  int decoded_w = 1, decoded_h = 1;
  int detail = texture_settings.detail;
  if (name[0] == '!') {
    detail = 0;
    name++;
  }
  if (const char* target = texture_alias_target(name)) name = target;

  int found = lookup<TextureEntry>(texture_table, name);
  if (found >= 0) {
    TextureEntry* e = texture_at(found);
    if (stale(e->generation)) {
      e->generation = asset_generation;
      texture_memory_used += e->bytes;
    }
    return e->id;
  }

  char magic[16];
  Stream* s = texture_open(name, magic);
  if (!s) return 0;
  int flags = texture_name_flags(name);
  unsigned id = 0;
  if (!strcmp(magic, "ANIM1")) {
    id = texture_anim_load(s, name, flags);
  } else if (!strcmp(magic, "LINK")) {
    // The link closes the stream itself and makes no entry of its own.
    return texture_link_load(s, name);
  } else {
    int channels = 0;
    if (uint8_t* pixels = decode_plain(magic, s, &decoded_w, &decoded_h, &channels)) {
      id = texture_upload_detail(pixels, decoded_w, decoded_h, channels, detail, flags);
      free(pixels);
    }
  }
  stream_close(s);

  char* info = nullptr;
  if (!id) {
    uint8_t* pixels = nullptr;
    int channels = 0;
    if (!image_read_png(name, &pixels, &decoded_w, &decoded_h, &channels, &info)) return 0;
    if (info && strstr(info, "[compress]")) flags |= TEXTURE_COMPRESS;
    if (texture_settings.compression == 0) flags &= ~TEXTURE_COMPRESS;
    if (texture_settings.compression == 2) flags |= TEXTURE_COMPRESS;
    id = texture_upload_detail(pixels, decoded_w, decoded_h, channels, detail, flags);
    free(pixels);
    if (!id) {
      free(info);
      return 0;
    }
  }
  if (!is_power_of_two(decoded_w) || !is_power_of_two(decoded_h))
    print_name("Warning: Non power of 2 texture '%.950s'", name);

  TextureEntry* e = entry_make<TextureEntry>(name);
  e->id = id;
  e->generation = asset_generation;
  e->bytes = texture_memory_used - memory_before;
  e->info_text = info;
  if (!zent_vector_append(&texture_table, &e)) {
    // The texture stays uploaded; only the sharing is lost.
    free(e->info_text);
    free(e);
  }
  return id;
}

int image_load(const char* name, uint8_t** pixels, int* width, int* height) {
  if (!image_table.element_size) zent_vector_init(&image_table, sizeof(ImageEntry*));
  int detail = texture_settings.detail;
  if (name[0] == '!') {
    detail = 0;
    name++;
  }
  int found = lookup<ImageEntry>(image_table, name);
  if (found >= 0) {
    ImageEntry* e = image_at(found);
    if (stale(e->generation)) e->generation = asset_generation;
    *pixels = e->pixels;
    *width = e->width;
    *height = e->height;
    return 1;
  }
  char magic[16];
  Stream* s = texture_open(name, magic);
  if (!s) return 0;
  int w = 0, h = 0, channels = 0;
  uint8_t* chain = decode_plain(magic, s, &w, &h, &channels);
  stream_close(s);
  if (!chain) {
    char* info = nullptr;
    if (!image_read_png(name, &chain, &w, &h, &channels, &info)) return 0;
    free(info);
  }
  chain = image_apply_detail(chain, &w, &h, channels, detail);
  if (!chain) return 0;
  if (channels == 3) {
    uint8_t* wide = mipchain_widen_rgba(chain, w, h);
    free(chain);
    chain = wide;
  }
  ImageEntry* e = entry_make<ImageEntry>(name);
  e->width = w;
  e->height = h;
  e->pixels = chain;
  e->generation = asset_generation;
  if (!zent_vector_append(&image_table, &e)) {
    // Not cached, so nobody else would release it: hand out nothing.
    free(chain);
    free(e);
    return 0;
  }
  *pixels = chain;
  *width = w;
  *height = h;
  return 1;
}

const char* texture_name(unsigned id) {
  for (int i = 0; i < texture_table.count; i++)
    if (texture_at(i)->id == id) return texture_at(i)->name;
  return nullptr;
}

const char* texture_info_text(unsigned id) {
  for (int i = 0; i < texture_table.count; i++)
    if (texture_at(i)->id == id) return texture_at(i)->info_text;
  return nullptr;
}

const char* image_name(const uint8_t* pixels) {
  for (int i = 0; i < image_table.count; i++)
    if (image_at(i)->pixels == pixels) return image_at(i)->name;
  return nullptr;
}

void textures_purge() {
  char line[1100];
  for (int i = texture_table.count - 1; i >= 0; i--) {
    TextureEntry* e = texture_at(i);
    if (!stale(e->generation)) continue;
    if (detail_params.debug_level) {
      snprintf(line, sizeof line, "deleting tid %u (%.900s)", e->id, e->name);
      console_print(line);
    }
    glDeleteTextures(1, &e->id);
    free(e->info_text);
    free(e);
    vector_remove(&texture_table, i);
  }
  for (int i = image_table.count - 1; i >= 0; i--) {
    ImageEntry* e = image_at(i);
    if (!stale(e->generation)) continue;
    if (detail_params.debug_level) print_name("deleting image %.900s", e->name);
    free(e->pixels);
    free(e);
    vector_remove(&image_table, i);
  }
  texture_anims_purge();
}

void textures_reset_for_test() {
  for (int i = 0; i < texture_table.count; i++) {
    free(texture_at(i)->info_text);
    free(texture_at(i));
  }
  for (int i = 0; i < image_table.count; i++) {
    free(image_at(i)->pixels);
    free(image_at(i));
  }
  zent_vector_free(&texture_table);
  zent_vector_free(&image_table);
  texture_table = ZentVector{nullptr, 0, 0, 0};
  image_table = ZentVector{nullptr, 0, 0, 0};
  texture_anims_reset_for_test();
  asset_generation = 0;
  texture_memory_used = 0;
}
