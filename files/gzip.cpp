#include "files/gzip.h"

#include <cstdlib>
#include <cstring>

#include "files/scramble.h"
#include "files/stream.h"

namespace {

enum { FLAG_HCRC = 2, FLAG_EXTRA = 4, FLAG_NAME = 8, FLAG_COMMENT = 16, FLAG_RESERVED = 0xe0 };

// Compressed bytes come through the scrambled reader for ".gz.scram", else
// straight from the file, never past the member's compressed size.
int compressed_read(Stream* stream, uint8_t* buffer, int wanted) {
  GzipState* gz = stream->gz;
  int64_t left = gz->compressed_limit - gz->compressed_read;
  if (wanted > left) wanted = int(left > 0 ? left : 0);
  if (wanted <= 0) return 0;
  int got = stream->scrambled ? scrambled_read(stream->scrambler, buffer, wanted)
                              : int(fread(buffer, 1, size_t(wanted), stream->file));
  gz->compressed_read += got;
  return got;
}

// Inflates into out[0..room); the count made. Sets the end flag at the end
// of the deflate data, on an error, and when the input runs out first.
int inflate_into(Stream* stream, uint8_t* out, int room) {
  GzipState* gz = stream->gz;
  z_stream* z = &gz->inflater;
  z->next_out = out;
  z->avail_out = uInt(room);
  while (z->avail_out > 0 && !gz->end) {
    if (z->avail_in == 0) {
      int got = compressed_read(stream, gz->input, GZIP_INPUT_BYTES);
      if (got == 0) {
        gz->end = 1;
        break;
      }
      z->next_in = gz->input;
      z->avail_in = uInt(got);
    }
    int result = inflate(z, Z_NO_FLUSH);
    if (result != Z_OK) gz->end = 1;
  }
  return room - int(z->avail_out);
}

}  // namespace

int gzip_header_length(const uint8_t* bytes, int count) {
  if (count < 4 || bytes[0] != 0x1f || bytes[1] != 0x8b || bytes[2] != 8) return -1;
  int flags = bytes[3];
  if (flags & FLAG_RESERVED) return -1;
  int at = 4 + 6;  // modification time, extra flags, operating system
  if (at > count) at = count;
  if (flags & FLAG_EXTRA) {
    if (count - at < 2) return -1;
    int extra = bytes[at] | bytes[at + 1] << 8;
    at += 2;
    if (count - at < extra) return -1;
    at += extra;
  }
  const int text_fields[2] = {FLAG_NAME, FLAG_COMMENT};
  for (int field : text_fields) {
    if (!(flags & field)) continue;
    while (at < count && bytes[at] != 0) at++;
    if (at < count) at++;  // the terminating zero
  }
  if (flags & FLAG_HCRC) {
    if (count - at < 2) return -1;
    at += 2;
  }
  return at;
}

int stream_gzip_begin(Stream* stream) {
  GzipState* gz = static_cast<GzipState*>(calloc(1, sizeof(GzipState)));
  if (!gz) return 0;
  stream->gz = gz;
  gz->compressed_limit = stream->limit;
  stream->limit = STREAM_NO_LIMIT;
  int chunk = compressed_read(stream, gz->input, GZIP_INPUT_BYTES);
  int header = gzip_header_length(gz->input, chunk);
  if (header >= 0) {
    gz->inflater.next_in = gz->input + header;
    gz->inflater.avail_in = uInt(chunk - header);
    if (inflateInit2(&gz->inflater, -15) == Z_OK) return 1;
  }
  free(gz);
  stream->gz = nullptr;
  return 0;
}

int stream_inflate_read(Stream* stream, uint8_t* buffer, int length) {
  GzipState* gz = stream->gz;
  int stored = 0;
  for (;;) {
    int waiting = gz->window_fill - gz->window_read;
    int n = length - stored < waiting ? length - stored : waiting;
    if (n > 0) {
      memcpy(buffer + stored, gz->window + gz->window_read, size_t(n));
      gz->window_read += n;
      stored += n;
    }
    if (stored >= length || gz->end) return stored;
    if (gz->window_fill == GZIP_WINDOW_BYTES || gz->window_read == gz->window_fill) {
      gz->window_read = gz->window_fill = 0;
    }
    // A large block read skips the window: nothing is waiting in it, so
    // inflating straight into the caller's buffer delivers the same bytes.
    if (gz->window_fill == 0 && length - stored >= GZIP_WINDOW_BYTES) {
      stored += inflate_into(stream, buffer + stored, length - stored);
      continue;
    }
    gz->window_fill += inflate_into(stream, gz->window + gz->window_fill, GZIP_WINDOW_BYTES - gz->window_fill);
  }
}

void stream_gzip_end(Stream* stream) {
  if (!stream->gz) return;
  inflateEnd(&stream->gz->inflater);
  free(stream->gz);
  stream->gz = nullptr;
}
