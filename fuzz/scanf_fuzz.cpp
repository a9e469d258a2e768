// Fuzzes stream_scanf: the input is a format, a zero byte, then the data it
// reads. Every argument points at its own roomy buffer, and formats whose
// widths or conversion counts those buffers could not take are skipped, so
// any fault found is the reader's own.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/scanf.h"
#include "files/stream.h"

#pragma clang diagnostic ignored "-Wformat-nonliteral"
#pragma clang diagnostic ignored "-Wformat-security"

namespace {

enum { ARGUMENTS = 12, ROOM = 300, WIDEST = 256 };

bool format_fits(const char* format) {
  int percents = 0;
  for (const char* p = format; *p; p++) {
    if (*p != '%') continue;
    percents++;
    // Digits anywhere among the flags make up the width, as the reader takes them.
    int width = 0;
    while (p[1] && strchr("0123456789*hlLq", p[1])) {
      p++;
      if (*p >= '0' && *p <= '9') width = width * 10 + (*p - '0');
      if (width > WIDEST) return false;
    }
  }
  return percents <= ARGUMENTS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* zero = static_cast<const uint8_t*>(memchr(data, 0, size < 64 ? size : 64));
  if (!zero) return 0;
  std::string format(reinterpret_cast<const char*>(data), size_t(zero - data));
  if (!format_fits(format.c_str())) return 0;
  std::vector<uint8_t> bytes(zero + 1, data + size);
  bytes.push_back(0);  // fmemopen wants room for at least one byte
  Stream s = {};
  s.file = fmemopen(bytes.data(), bytes.size() - 1 ? bytes.size() - 1 : 1, "rb");
  if (!s.file) return 0;
  s.limit = int64_t(bytes.size() - 1);
  s.pushback = -1;
  alignas(16) static char room[ARGUMENTS][ROOM];
  void* a[ARGUMENTS];
  for (int i = 0; i < ARGUMENTS; i++) a[i] = room[i];
  for (int call = 0; call < 8; call++) {
    int result = stream_scanf(&s, format.c_str(), a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10],
                              a[11]);
    if (result <= 0 && stream_getc(&s) < 0) break;
  }
  fclose(s.file);
  return 0;
}
