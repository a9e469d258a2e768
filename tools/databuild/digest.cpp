#include "tools/databuild/digest.h"

#include <cstdio>

#include "files/ripemd160.h"
#include "tools/databuild/build.h"

std::string data_digest_hex(const std::string& bytes) {
  Ripemd160Context context;
  ripemd160_init(&context);
  ripemd160_update(&context, bytes.data(), bytes.size() < 1048576 ? bytes.size() : 1048576);
  ripemd160_final(&context);
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : context.digest) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

int digest_header_write(const char* archive_path, const char* header_path) {
  std::string bytes;
  if (!file_read(archive_path, &bytes)) return build_fail("digest", std::string("can't read ") + archive_path);
  std::string header =
      "// Made by the data builder from the built game data; do not edit.\n"
      "#pragma once\n"
      "#define GAME_DATA_DIGEST \"" +
      data_digest_hex(bytes) + "\"\n";
  FILE* file = fopen(header_path, "wb");
  if (!file) return build_fail("digest", std::string("can't write ") + header_path);
  size_t written = fwrite(header.data(), 1, header.size(), file);
  if (fclose(file) != 0 || written != header.size()) return build_fail("digest", "short write");
  return 1;
}
