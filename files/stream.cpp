/*
 * Resolves a name to a file and delivers its bytes through the layers its packed form calls for.
 * The path and archive routes pass through stream_fill, which resets the struct, and stream_start,
 * which adds the decoders; stream_open_memory needs only the first, as its bytes are plain. Reads
 * come down to stream_source_byte or stream_source_read, which advance position and stop at limit,
 * while stream_getc and stream_read hand out the push-back byte first. Writes go directly to the
 * file and leave position alone.
 */
#include "files/stream.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "files/gzip.h"
#include "files/index.h"
#include "files/paths.h"
#include "files/scramble.h"
#include "platform/folder.h"
#include "platform/log.h"

namespace {

enum { NAMED_PATH_SIZE = 512, VARIANT_PATH_SIZE = 1023, INDEX_NAME_SIZE = 4096 };

struct Variant {
  const char* suffix;
  int gzip;
  int scrambled;
};

// The packed forms of a name, in the order that decides between equals.
const Variant VARIANTS[4] = {{"", 0, 0}, {".gz", 1, 0}, {".scram", 0, 1}, {".gz.scram", 1, 1}};

// A mode such as "r+" counts as writing: it tries no packed forms, and a data name opens in the
// first search folder only.
bool reading_mode(const char* mode) { return strchr(mode, 'r') && !strchr(mode, '+'); }

// On POSIX systems fopen can succeed on a folder opened for reading. Refusing it here lets the
// search go on to the next form or folder.
FILE* file_open(const char* path, const char* mode) {
  FILE* file = fopen(path, mode);
  if (file && zent_file_is_folder(file)) {
    fclose(file);
    return nullptr;
  }
  return file;
}

// The file is open at the start of the data: start the scrambled reader and
// the gzip member the flags ask for. On failure the file is closed.
int stream_start(Stream* stream) {
  // The scrambled layer lies outside the gzip layer, so its reader must exist before the gzip
  // member is begun. The Stream itself is not freed on failure; it belongs to the caller.
  if (stream->scrambled) {
    stream->scrambler = scrambled_open(stream->file, stream->limit);
    if (!stream->scrambler) {
      fclose(stream->file);
      return 0;
    }
  }
  if (stream->gzip && !stream_gzip_begin(stream)) {
    scrambled_close(stream->scrambler);
    stream->scrambler = nullptr;
    fclose(stream->file);
    return 0;
  }
  return 1;
}

void stream_fill(Stream* stream, FILE* file, int64_t base, int64_t limit, const Variant& variant) {
  *stream = Stream{};
  stream->file = file;
  stream->base = base;
  stream->limit = limit;
  // 0 would count as a held byte, so clearing the struct is not enough.
  stream->pushback = -1;
  stream->gzip = variant.gzip;
  stream->scrambled = variant.scrambled;
}

}  // namespace

Stream* stream_open(const char* name, const char* mode) {
  Stream* stream = static_cast<Stream*>(malloc(sizeof(Stream)));
  if (!stream) return nullptr;
  if (!stream_open_named(stream, name, mode)) {
    free(stream);
    return nullptr;
  }
  zent_log("opened %s\n", name);
  return stream;
}

// Loose files win over indexed ones: each search folder is tried with every packed form before the
// index is asked. On failure no file is left open, so stream_open has only the struct to free.
int stream_open_named(Stream* stream, const char* name, const char* mode) {
  file_index_build();
  if (name[0] != '@') return stream_open_path(stream, name, mode);
  const char* data_name = name + 1;
  if (!data_name_valid(data_name)) return 0;
  bool reading = reading_mode(mode);
  // Written files land in the home folder only, never among the game's data.
  int folders = reading ? 1 << 30 : 1;
  // A null from search_folder ends the search when reading; the count matters for writing, where
  // it stops after folder 0.
  for (int i = 0; i < folders && search_folder(i); i++) {
    // A path cut to fit would name another file: a folder too long for the
    // name is passed over.
    char path[NAMED_PATH_SIZE];
    if (snprintf(path, sizeof path, "%s%s", search_folder(i), data_name) >= int(sizeof path)) continue;
    if (stream_open_path(stream, path, mode)) return 1;
  }
  if (!reading) return 0;
  int best = -1;
  const Variant* variant = nullptr;
  for (const Variant& v : VARIANTS) {
    // A name cut to fit would be another name: one that does not fit is not looked up.
    char packed[INDEX_NAME_SIZE];
    if (snprintf(packed, sizeof packed, "%s%s", data_name, v.suffix) >= int(sizeof packed)) continue;
    int i = file_index_find(packed);
    // The lowest source wins, and the strict comparison leaves ties to the earlier form. A plain
    // entry from source 3 loses to a ".gz" entry from source 1, but wins if both are from source
    // 1.
    if (i >= 0 && (best < 0 || file_index_entry(i)->source < file_index_entry(best)->source)) {
      best = i;
      variant = &v;
    }
  }
  if (best < 0) return 0;
  const FileIndexEntry* entry = file_index_entry(best);
  FILE* file = file_open(entry->container, "rb");
  if (!file) return 0;
  if (fseeko(file, off_t(entry->offset), SEEK_SET) != 0) {
    fclose(file);
    return 0;
  }
  // With the member's offset as base and its size as limit, position 0 is the member's first byte
  // and plain reads cannot run into the next member.
  stream_fill(stream, file, entry->offset, entry->size, *variant);
  return stream_start(stream);
}

int stream_open_path(Stream* stream, const char* path, const char* mode) {
  bool reading = reading_mode(mode);
  if (!reading) folder_path_create(path);
  FILE* file = file_open(path, mode);
  const Variant* variant = &VARIANTS[0];
  for (int i = 1; !file && reading && i < 4; i++) {
    char packed[VARIANT_PATH_SIZE + 1];
    if (strlen(path) + strlen(VARIANTS[i].suffix) >= VARIANT_PATH_SIZE) continue;
    snprintf(packed, sizeof packed, "%s%s", path, VARIANTS[i].suffix);
    file = file_open(packed, mode);
    // The loop ends at the first file that opens, so variant matches file whenever file is not
    // null.
    variant = &VARIANTS[i];
  }
  if (!file) return 0;
  stream_fill(stream, file, 0, STREAM_NO_LIMIT, *variant);
  return stream_start(stream);
}

Stream* stream_open_memory(const void* bytes, size_t size) {
  // The stream's limit keeps reads inside the bytes; the file needs room for
  // at least one byte even when there are none.
  static char nothing[1];
  // Mode "r" does not write to the bytes, which is what allows the const to be cast away.
  void* data = size ? const_cast<void*>(bytes) : nothing;
  FILE* file = fmemopen(data, size ? size : 1, "r");
  if (!file) return nullptr;
  Stream* stream = static_cast<Stream*>(malloc(sizeof(Stream)));
  if (!stream) {
    fclose(file);
    return nullptr;
  }
  stream_fill(stream, file, 0, int64_t(size), VARIANTS[0]);
  return stream;
}

// Frees the struct as well, so the stream must come from malloc, never from the stack. The
// decoders are ended before the file they read from is closed.
int stream_close(Stream* stream) {
  if (!stream) return 0;
  stream_gzip_end(stream);
  scrambled_close(stream->scrambler);
  int closed = fclose(stream->file);
  free(stream);
  return closed == 0 ? 0 : -1;
}

int stream_source_byte(Stream* stream) {
  if (stream->position >= stream->limit) return -1;
  // Bytes already decoded are taken straight from the window or the block:
  // byte readers such as stream_scanf come through here for every byte.
  if (stream->gzip && stream->gz->window_read < stream->gz->window_fill) {
    stream->position++;
    return stream->gz->window[stream->gz->window_read++];
  }
  ScrambledReader* r = stream->scrambler;
  // At a multiple of 16 the held block is used up or was never filled, so that byte must come
  // through scrambled_read, which loads the next one. Under gzip the block holds compressed bytes,
  // so this shortcut is closed.
  if (!stream->gzip && r && r->position < r->length && r->position % 16 != 0) {
    stream->position++;
    return r->block[r->position++ % 16];
  }
  int c;
  if (stream->gzip || stream->scrambled) {
    uint8_t byte;
    int got = stream->gzip ? stream_inflate_read(stream, &byte, 1) : scrambled_read(stream->scrambler, &byte, 1);
    c = got == 1 ? byte : -1;
  } else {
    c = getc(stream->file);
  }
  // position counts delivered bytes only; the end of the data leaves it unchanged.
  if (c >= 0) stream->position++;
  return c < 0 ? -1 : c;
}

int stream_source_read(Stream* stream, uint8_t* buffer, int length) {
  // The subtraction is done in 64 bits, and left is narrowed to int only when it is below length.
  // With limit 100 and position 90, a request for 64 becomes 10.
  int64_t left = stream->limit - stream->position;
  if (length > left) length = int(left > 0 ? left : 0);
  if (length <= 0) return 0;
  int got;
  if (stream->gzip) got = stream_inflate_read(stream, buffer, length);
  else if (stream->scrambled) got = scrambled_read(stream->scrambler, buffer, length);
  else got = int(fread(buffer, 1, size_t(length), stream->file));
  stream->position += got;
  return got;
}

int stream_getc(Stream* stream) {
  if (stream->pushback >= 0) {
    int c = stream->pushback;
    stream->pushback = -1;
    return c;
  }
  return stream_source_byte(stream);
}

// Stops after a newline, at the end of the data or when the buffer is full, and always terminates
// the text. A longer line continues in the next call.
char* stream_gets(Stream* stream, char* buffer, int size) {
  if (size <= 0) return nullptr;
  int n = 0;
  while (n < size - 1) {
    int c = stream_getc(stream);
    if (c < 0) {
      if (n == 0) return nullptr;
      break;
    }
    buffer[n++] = char(c);
    if (c == '\n') break;
  }
  buffer[n] = 0;
  return buffer;
}

int stream_read(Stream* stream, void* buffer, int length) {
  if (length <= 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int stored = 0;
  // The held byte was counted in position when it left the source, so here it only shortens the
  // request.
  if (stream->pushback >= 0) {
    out[stored++] = uint8_t(stream->pushback);
    stream->pushback = -1;
  }
  return stored + stream_source_read(stream, out + stored, length - stored);
}

// The held byte belongs to the old place and is dropped. Offsets count from base: offset 100 in a
// member at 4096 seeks to 4196. Gzip and scrambled streams are refused because their decoders only
// run forward.
int stream_seek(Stream* stream, int64_t offset) {
  if (stream->gzip || stream->scrambled || offset < 0 || offset >= stream->limit) return 0;
  stream->pushback = -1;
  stream->position = offset;
  return fseeko(stream->file, off_t(stream->base + offset), SEEK_SET) == 0 ? 1 : 0;
}

int stream_putc(Stream* stream, int byte) { return fputc(byte, stream->file) == EOF ? 0 : 1; }

int stream_puts(Stream* stream, const char* text) { return fputs(text, stream->file) < 0 ? -1 : 0; }

int stream_write(Stream* stream, const void* data, int length) {
  if (length <= 0) return 0;
  return int(fwrite(data, 1, size_t(length), stream->file));
}

int stream_printf(Stream* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int written = vfprintf(stream->file, format, args);
  va_end(args);
  return written;
}

int stream_flush(Stream* stream) { return fflush(stream->file) == 0 ? 0 : -1; }

int stream_close_written(Stream* stream, const char* name, int ok) {
  // An earlier write that failed leaves the error flag even when the last
  // flush succeeds.
  if (stream_flush(stream) != 0 || ferror(stream->file)) ok = 0;
  // The kind of file must be asked while the descriptor is open. If fstat fails, plain is false
  // and nothing is removed.
  struct stat st;
  bool plain = fstat(fileno(stream->file), &st) == 0 && S_ISREG(st.st_mode);
  // The stream is freed here whatever the outcome, so the caller must not use it again.
  if (stream_close(stream) != 0) ok = 0;
  if (!ok && plain) file_remove(name);
  return ok ? 1 : 0;
}
