// Streams: every file the game reads or writes. A reading stream hides where
// its bytes come from (a plain file, a member of a ".saf" archive, a gzip
// member, a scrambled file, or a gzip member inside a scrambled file) behind
// one byte sequence with a one-byte push-back. Writing streams are plain
// files. Names beginning with "@" are data names, looked up in the search
// folders and then in the file index with the packed variants ".gz",
// ".scram" and ".gz.scram"; files written under such names land in the home
// folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct GzipState;
struct ScrambledReader;

// The limit of a stream opened by path, and of gzip data.
constexpr int64_t STREAM_NO_LIMIT = 2147483647;

struct Stream {
  FILE* file;
  int64_t base;      // where the data begins in the file (the member offset)
  int64_t limit;     // bytes a plain source may deliver
  int64_t position;  // bytes taken from the source so far
  int pushback;      // a byte taken but not consumed, or -1
  int gzip;
  int scrambled;
  GzipState* gz;              // with the gzip flag
  ScrambledReader* scrambler;  // with the scrambled flag
};

// Opens a name for reading or writing with a standard library mode ("rb",
// "wb"); a mode with 'r' and no '+' reads. Logs "opened <name>". Null when
// nothing is found or nothing can be opened; nothing is logged then.
Stream* stream_open(const char* name, const char* mode);
// Closes and frees the stream; 0 on success, -1 when closing the file failed
// (for a written stream: its last bytes may not have reached the file).
int stream_close(Stream* stream);
// Reads bytes held in memory (text already in a buffer, such as one line of
// a line-oriented file) as a stream, so that they go through the same
// formatted reader as a file. The bytes must outlive the stream; it is
// closed with stream_close. Null when no stream can be made.
Stream* stream_open_memory(const void* bytes, size_t size);

// Reading. stream_getc gives 0..255, or -1 at the end; stream_gets stores up
// to size - 1 bytes and the newline, and gives null when the data ended
// before the first byte; stream_read gives the number of bytes stored.
int stream_getc(Stream* stream);
char* stream_gets(Stream* stream, char* buffer, int size);
int stream_read(Stream* stream, void* buffer, int length);
// Moves to an offset from the start of the stream's data; only plain and
// archived streams seek, and only to offsets below their limit. 1 on success.
int stream_seek(Stream* stream, int64_t offset);

// Writing, straight to the file.
int stream_putc(Stream* stream, int byte);  // 1 when written
int stream_puts(Stream* stream, const char* text);  // -1 on error
int stream_write(Stream* stream, const void* data, int length);
int stream_printf(Stream* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int stream_flush(Stream* stream);  // 0 on success
// Ends a stream written under name: flushes and closes it; 1 when ok was
// set and every byte reached the file (no write, flush or close failed).
// Otherwise a plain file left half written is removed; what is not a plain
// file (a device such as /dev/full) is left alone.
int stream_close_written(Stream* stream, const char* name, int ok);

// Fill a stream the caller allocated; 1 on success.
int stream_open_named(Stream* stream, const char* name, const char* mode);
int stream_open_path(Stream* stream, const char* path, const char* mode);

// Bytes straight from the stream's source, passing over the push-back byte
// and counted in its position: the next byte (-1 at the end), or up to
// length bytes. The look-ahead of stream_scanf takes its bytes here.
int stream_source_byte(Stream* stream);
int stream_source_read(Stream* stream, uint8_t* buffer, int length);
