/*
 * Moves pictures between streams and memory, leaving the pixel coding to the PNM, predictive and
 * PNG codecs. The PNM and predictive formats are loaded whole by stream_read_rest and decoded
 * through a ByteCursor, after the magic word has been taken off the stream. PNG is pulled or
 * pushed piece by piece through a PngIo whose callbacks get the Stream back from user.
 * image_load_rgba tries PNG first, then opens the same name again for Q6 or Q7. Pictures returned
 * belong to the caller.
 */
#include "assets/image_files.h"

#include <cstdlib>
#include <cstring>

#include "assets/cursor.h"
#include "assets/mipchain.h"
#include "assets/png_codec.h"
#include "assets/pnm.h"
#include "files/scanf.h"
#include "files/stream.h"
#include "files/util.h"

namespace {

// Big enough for the largest picture the readers accept, in any format.
constexpr size_t STREAM_REST_LIMIT = IMAGE_MAX_PIXELS * 4 * 2 + (1u << 20);

// Repeats until count bytes are there, since one stream_read may deliver fewer. A smaller result
// tells the codec that the stream ended or failed. Each request is held to 2^30 bytes to fit
// stream_read's int.
size_t png_stream_read(void* user, void* out, size_t count) {
  Stream* s = static_cast<Stream*>(user);
  size_t done = 0;
  while (done < count) {
    size_t want = count - done;
    int got = stream_read(s, static_cast<uint8_t*>(out) + done, want > (1u << 30) ? (1 << 30) : int(want));
    if (got <= 0) break;
    done += size_t(got);
  }
  return done;
}

size_t png_stream_write(void* user, const void* bytes, size_t count) {
  int n = stream_write(static_cast<Stream*>(user), bytes, int(count));
  // A negative result must become 0 here: converted to size_t it would look like a huge count.
  return n < 0 ? 0 : size_t(n);
}

int png_stream_flush(void* user) { return stream_flush(static_cast<Stream*>(user)); }

PngIo stream_io(Stream* s) {
  PngIo io;
  io.read = png_stream_read;
  io.write = png_stream_write;
  io.flush = png_stream_flush;
  io.user = s;
  return io;
}

// Takes over a, which may be null and is freed, and returns a new NUL-terminated block. b needs no
// NUL of its own, so raw file bytes can be appended.
char* text_join(char* a, const char* b, size_t b_length) {
  size_t a_length = a ? strlen(a) : 0;
  char* out = static_cast<char*>(alloc_or_die(a_length + b_length + 1));
  if (a_length) memcpy(out, a, a_length);
  if (b_length) memcpy(out + a_length, b, b_length);
  out[a_length + b_length] = 0;
  free(a);
  return out;
}

// format must hold exactly one string conversion, as name is the sole argument passed for it.
void warn_name(const char* format, const char* name) {
  char line[1100];
  snprintf(line, sizeof line, format, name);
  console_print(line);
}

}  // namespace

uint8_t* stream_read_rest(Stream* stream, size_t* size) {
  size_t capacity = 1 << 16, used = 0;
  uint8_t* block = static_cast<uint8_t*>(alloc_or_die(capacity));
  for (;;) {
    // The limit is tested when the block is full, so what is refused is the first doubling of 64
    // KB that reaches it, not the exact limit.
    if (used == capacity) {
      if (capacity >= STREAM_REST_LIMIT) {
        free(block);
        return nullptr;
      }
      uint8_t* grown = static_cast<uint8_t*>(alloc_or_die(capacity * 2));
      memcpy(grown, block, used);
      free(block);
      block = grown;
      capacity *= 2;
    }
    int got = stream_read(stream, block + used, int(capacity - used > (1u << 30) ? (1u << 30) : capacity - used));
    // An error ends the loop like the end of the stream, so a cut-off file reaches the decoder as
    // it is. An empty rest still gives a block, with size 0.
    if (got <= 0) break;
    used += size_t(got);
  }
  *size = used;
  return block;
}

int ppm_read(const char* magic, Stream* stream, uint8_t** pixels, int* width, int* height) {
  if (strcmp(magic, "P6") && strcmp(magic, "P3")) return 0;
  size_t size;
  uint8_t* bytes = stream_read_rest(stream, &size);
  if (!bytes) return 0;
  ByteCursor c = cursor_make(bytes, size);
  int ok = ppm_decode(magic, &c, pixels, width, height);
  free(bytes);
  return ok;
}

int pgm_read(Stream* stream, uint8_t** pixels, int* width, int* height) {
  size_t size;
  uint8_t* bytes = stream_read_rest(stream, &size);
  if (!bytes) return 0;
  ByteCursor c = cursor_make(bytes, size);
  int ok = pgm_decode(&c, pixels, width, height);
  free(bytes);
  return ok;
}

int q6q7_read(const char* magic, Stream* stream, uint8_t** pixels, int* width, int* height, int channels) {
  // The test of the first letter comes first, so an empty magic is refused before magic[1] is
  // read.
  if (magic[0] != 'Q' || (magic[1] != '6' && magic[1] != '7')) return 0;
  size_t size;
  uint8_t* bytes = stream_read_rest(stream, &size);
  if (!bytes) return 0;
  ByteCursor c = cursor_make(bytes, size);
  int ok = q6q7_decode(magic, &c, pixels, width, height, channels);
  free(bytes);
  return ok;
}

int image_read_rgb(Stream* stream, uint8_t** pixels, int* width, int* height) {
  char magic[16];
  // Fifteen characters and the NUL fill magic exactly.
  if (stream_scanf(stream, "%15s", magic) != 1) return 0;
  if (!strcmp(magic, "P3") || !strcmp(magic, "P6")) return ppm_read(magic, stream, pixels, width, height);
  if (!strcmp(magic, "Q6") || !strcmp(magic, "Q7")) return q6q7_read(magic, stream, pixels, width, height, 3);
  return 0;
}

int image_load_rgba(const char* name, uint8_t** pixels, int* width, int* height) {
  uint8_t* chain = nullptr;
  int w = 0, h = 0, channels = 0;
  char* info = nullptr;
  if (image_read_png(name, &chain, &w, &h, &channels, &info)) {
    free(info);
    if (channels == 4) {
      *pixels = chain;
      *width = w;
      *height = h;
      return 1;
    }
    // The widened chain is a new block, so the 3-channel one is freed here.
    if (channels == 3) {
      *pixels = mipchain_widen_rgba(chain, w, h);
      free(chain);
      *width = w;
      *height = h;
      return 1;
    }
    // A PNG with another channel count is dropped. The second attempt below then fails on its
    // magic word, and the result is 0.
    free(chain);
  }
  Stream* s = stream_open(name, "rb");
  if (!s) return 0;
  char magic[16];
  int ok = 0;
  if (stream_scanf(s, "%15s", magic) == 1 && (!strcmp(magic, "Q6") || !strcmp(magic, "Q7")))
    ok = q6q7_read(magic, s, pixels, width, height, 4);
  stream_close(s);
  return ok;
}

// Level 0 fills the top 2H/3 rows and the smaller levels share the strip below. In a 4 x 6
// picture, level 0 is 4 x 4 at row 0, the 2 x 2 level is at row 4, column 0, and the 1 x 1 level
// at row 4, column 2. Once a level touches the bottom edge, the next goes to its right instead of
// below it.
int mip_custom_extract(const uint8_t* picture, int width, int height, int channels, uint8_t** chain) {
  if ((2 * height) % 3 != 0) return 0;
  int depth = 2 * height / 3;
  if (!image_size_ok(width, depth, channels)) return 0;
  // Check every level's rectangle first: a narrow picture walks its cursor
  // out of the picture.
  int r = 0, col = 0, w = width, h = depth;
  for (;;) {
    // A 1 x 6 picture fails here: its 1 x 2 level ends at the bottom, so the last level would
    // start at column 1, outside the width.
    if (r + h > height || col + w > width) return 0;
    if (w == 1 && h == 1) break;
    if (r + h < height)
      r += h;
    else
      col += w;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  uint8_t* out = mipchain_alloc(width, depth, channels);
  size_t cs = size_t(channels), row_bytes = size_t(width) * cs;
  uint8_t* level = out;
  // This walk must take the same steps as the check above, since that check is what keeps the
  // copies inside the picture.
  r = 0, col = 0, w = width, h = depth;
  for (;;) {
    // Source rows are a full picture width apart, while the chain's rows are packed at the level's
    // own width w.
    for (int y = 0; y < h; y++)
      memcpy(level + size_t(y) * size_t(w) * cs, picture + size_t(r + y) * row_bytes + size_t(col) * cs, size_t(w) * cs);
    level += size_t(w) * size_t(h) * cs;
    if (w == 1 && h == 1) break;
    if (r + h < height)
      r += h;
    else
      col += w;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  *chain = out;
  return 1;
}

// Decodes the picture, gathers its text, then lets tags in that text choose how the lower levels
// are made. On success the text passes to the caller through info.
int image_read_png(const char* name, uint8_t** pixels, int* width, int* height, int* channels, char** info) {
  Stream* s = stream_open(name, "rb");
  if (!s) return 0;
  PngIo io = stream_io(s);
  PngPicture p = {};
  int ok = png_decode_rgb(&io, &p);
  stream_close(s);
  if (!ok) return 0;
  char* text = p.text;
  // The side file beside the image adds to the text.
  size_t name_length = strlen(name);
  // Six bytes hold ".info" and its NUL, which the second memcpy brings along.
  char* side_name = static_cast<char*>(alloc_or_die(name_length + 6));
  memcpy(side_name, name, name_length);
  memcpy(side_name + name_length, ".info", 6);
  if (Stream* side = stream_open(side_name, "rb")) {
    size_t size;
    if (uint8_t* bytes = stream_read_rest(side, &size)) {
      text = text_join(text, reinterpret_cast<char*>(bytes), size);
      free(bytes);
    }
    stream_close(side);
  }
  free(side_name);
  int flags = 0;
  // The search covers the joined text, so a tag works from the PNG's chunks or from the side file.
  if (text && strstr(text, "[mip_max_alpha]")) flags |= MIP_MAX_ALPHA;
  bool custom = text && strstr(text, "[mip_custom]");
  *info = text;
  *channels = p.channels;
  if (custom) {
    uint8_t* chain = nullptr;
    // A refusal leaves chain null and the picture untouched, so the ordinary path below can still
    // use it.
    if (mip_custom_extract(p.pixels, p.width, p.height, p.channels, &chain)) {
      free(p.pixels);
      *pixels = chain;
      *width = p.width;
      *height = 2 * p.height / 3;
      return 1;
    }
    // Not a valid layout: the picture as read, with levels of its own.
    warn_name("Warning: Invalid height for custom MIP map in '%.950s'", name);
  }
  // The levels go into the decoder's own block, which must therefore have room for the whole
  // chain.
  mipchain_build(p.pixels, p.width, p.height, p.channels, flags);
  *pixels = p.pixels;
  *width = p.width;
  *height = p.height;
  return 1;
}

// Gives plain 16-bit samples: the side file is not looked for and no lower levels are built.
int image_read_png_gray16(const char* name, uint16_t** samples, int* width, int* height) {
  Stream* s = stream_open(name, "rb");
  if (!s) return 0;
  PngIo io = stream_io(s);
  int ok = png_decode_gray16(&io, samples, width, height);
  stream_close(s);
  return ok;
}

// A PNG is written only when every byte reached the file; a file left half
// written on a full disk is removed.
int image_write_png_gray16(const char* name, const uint16_t* samples, int width, int height) {
  Stream* s = stream_open(name, "wb");
  if (!s) return 0;
  PngIo io = stream_io(s);
  int ok = png_encode_gray16(&io, samples, width, height);
  return stream_close_written(s, name, ok);
}

int image_write_png_rgb(const char* name, const uint8_t* pixels, int width, int height) {
  Stream* s = stream_open(name, "wb");
  if (!s) return 0;
  PngIo io = stream_io(s);
  int ok = png_encode_rgb_bottom_up(&io, pixels, width, height);
  return stream_close_written(s, name, ok);
}
