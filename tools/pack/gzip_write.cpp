/*
 * Builds a gzip member in memory: fixed header, deflate body, then checksum and length of the
 * input. An empty result means zlib failed, since even empty input yields a header and trailer.
 */
#include "tools/pack/gzip_write.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

std::string gzip_bytes(const std::string& data) {
  // Magic, deflate, no flags, mtime 0, "maximum compression", OS unknown.
  static const unsigned char header[10] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 2, 255};
  std::string out(reinterpret_cast<const char*>(header), sizeof header);
  z_stream z;
  memset(&z, 0, sizeof z);
  // Negative window bits select raw deflate, without the zlib wrapper that would not belong
  // between this header and trailer.
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::string();
  // Room for the worst case, so one Z_FINISH call can complete.
  std::string body(deflateBound(&z, uLong(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(body.data());
  z.avail_out = uInt(body.size());
  int result = deflate(&z, Z_FINISH);
  body.resize(z.total_out);
  deflateEnd(&z);
  if (result != Z_STREAM_END) return std::string();
  out += body;
  uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
  uint32_t size = uint32_t(data.size());
  // Least significant byte first: a size of 300 is stored as 2c 01 00 00.
  for (int i = 0; i < 4; i++) out += char(crc >> (8 * i));
  for (int i = 0; i < 4; i++) out += char(size >> (8 * i));
  return out;
}
