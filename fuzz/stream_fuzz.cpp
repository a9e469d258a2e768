// Fuzzes the stream reader over gzip and scrambled data. The first byte
// picks the packing (bit 0 gzip, bit 1 scrambled) and how the data is read;
// the rest is the file. The stream lies in memory, so no file is written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/gzip.h"
#include "files/scramble.h"
#include "files/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int mode = data[0];
  std::vector<uint8_t> bytes(data + 1, data + size);
  Stream s = {};
  s.file = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!s.file) return 0;
  s.limit = (mode & 4) ? int64_t(bytes.size() / 2) : STREAM_NO_LIMIT;  // as an archive member would be
  s.pushback = -1;
  s.gzip = mode & 1;
  s.scrambled = (mode >> 1) & 1;
  if (!s.gzip && !s.scrambled) s.gzip = 1;
  if (s.scrambled) {
    s.scrambler = scrambled_open(s.file, s.limit);
    if (!s.scrambler) {
      fclose(s.file);
      return 0;
    }
  }
  if (s.gzip && !stream_gzip_begin(&s)) {
    scrambled_close(s.scrambler);
    fclose(s.file);
    return 0;
  }
  // Mixed reads, each size from the mode, until the data ends.
  const int sizes[4] = {1, 7, 1024, 5000};
  std::vector<char> buffer(5000);
  for (int round = 0, ended = 0; !ended && round < 100000; round++) {
    int kind = (mode >> 3) + round;
    switch (kind % 3) {
      case 0:
        ended = stream_getc(&s) < 0;
        break;
      case 1:
        ended = stream_gets(&s, buffer.data(), sizes[kind % 4]) == nullptr;
        break;
      default:
        ended = stream_read(&s, buffer.data(), sizes[kind % 4]) == 0;
        break;
    }
  }
  stream_gzip_end(&s);
  scrambled_close(s.scrambler);
  fclose(s.file);
  return 0;
}
