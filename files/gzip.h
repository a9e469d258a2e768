// Gzip members (".gz", ".gz.scram"): the member header is parsed here and
// zlib only inflates the raw deflate data. The trailer is never checked, and
// whatever follows the deflate data, further members included, is ignored.
#pragma once

#include <zlib.h>

#include <cstdint>

struct Stream;

enum { GZIP_INPUT_BYTES = 16384, GZIP_WINDOW_BYTES = 1024 };

struct GzipState {
  int64_t compressed_limit;  // compressed bytes the member has
  int64_t compressed_read;   // compressed bytes taken from the source
  int end;                   // the decompressed data has ended
  z_stream inflater;
  int window_read;  // next byte of the window to deliver
  int window_fill;  // end of the decompressed bytes in the window
  uint8_t input[GZIP_INPUT_BYTES];
  uint8_t window[GZIP_WINDOW_BYTES];
};

// Starts the member at the stream's current source position: the stream's
// limit becomes the compressed limit. 1 when the header is good and inflate
// is ready; on failure nothing is left to end.
int stream_gzip_begin(Stream* stream);
// Stores up to length decompressed bytes; fewer only at the end of the data,
// which truncated or corrupt input brings early.
int stream_inflate_read(Stream* stream, uint8_t* buffer, int length);
void stream_gzip_end(Stream* stream);

// The length of a gzip member header at the start of bytes[0..count), or -1
// when it is not one this reader takes (wrong magic or method, reserved
// flags, or an extra field or header checksum cut short).
int gzip_header_length(const uint8_t* bytes, int count);
