/*
 * Builds starting inputs for four fuzz targets, well-formed and damaged ones, so that mutation
 * begins close to what the readers parse. Text formats are literals with generated pixel bytes
 * behind them, while PNG images are assembled chunk by chunk with real checksums and zlib data.
 * Nothing is random, so each run gives the same seeds.
 */
#include "asset_seeds.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace {

// Most significant byte first, as PNG stores its integers: 5 goes out as 0, 0, 0, 5.
void be32(std::string* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(char((v >> shift) & 255));
}

void chunk(std::string* out, const char* type, const std::string& body) {
  // The length counts the body alone, while the checksum also covers the four type letters.
  be32(out, uint32_t(body.size()));
  std::string typed = std::string(type, 4) + body;
  out->append(typed);
  be32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

// A small PNG: colour type 0 grey, 2 RGB, 6 RGBA; rows unfiltered.
std::string png(int w, int h, int colour, int depth, const char* text) {
  int samples = colour == 6 ? 4 : colour == 2 ? 3 : 1;
  std::string raw;
  for (int y = 0; y < h; y++) {
    raw.push_back(0);
    for (int x = 0; x < w * samples * depth / 8; x++) raw.push_back(char((x * 31 + y * 17) & 255));
  }
  uLongf packed_size = compressBound(uLong(raw.size()));
  std::string packed(packed_size, '\0');
  compress(reinterpret_cast<Bytef*>(&packed[0]), &packed_size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
  // compress has replaced the capacity in packed_size with the length it wrote; without this cut,
  // zero bytes would trail the zlib data.
  packed.resize(packed_size);
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  be32(&header, uint32_t(w));
  be32(&header, uint32_t(h));
  header += char(depth);
  header += char(colour);
  // The compression, filter and interlace methods, 0 each.
  header += std::string(3, '\0');
  chunk(&out, "IHDR", header);
  if (text) chunk(&out, "tEXt", std::string("Comment") + '\0' + text);
  chunk(&out, "IDAT", packed);
  chunk(&out, "IEND", "");
  return out;
}

std::string bytes(int n, int seed) {
  std::string out;
  for (int i = 0; i < n; i++) out.push_back(char((i * 13 + seed) & 255));
  return out;
}

}  // namespace

bool asset_seeds(const char* target, std::vector<std::string>* seeds) {
  if (!strcmp(target, "image")) {
    *seeds = {
        "P6\n2 2\n255\n" + bytes(12, 1),
        "P6\n# made by hand\n3 1\n127\n" + bytes(9, 2),
        "P3\n# c\n2 1\n# d\n10\n1 2 3 # e\n4 5 6\n",
        "P5 2 2 255\n" + bytes(4, 3),
        "P2\n2 1\n7\n3 4\n",
        "Q6 2 2\n" + bytes(12, 4),
        "Q7\n# x\n3 2\n" + bytes(24, 5),
        "P6 0 0 0\n",
    };
    return true;
  }
  if (!strcmp(target, "png")) {
    // The last one's text chunk claims almost 2 GiB.
    std::string claims = png(5, 2, 0, 8, "[mip_max_alpha]");
    // Byte 33 comes after the 8-byte signature and the 25-byte IHDR chunk, so it is the top byte
    // of the text chunk's length: 23 becomes 0x74000017.
    claims[33] = char(0x74);
    *seeds = {png(4, 4, 2, 8, nullptr), png(4, 6, 6, 8, "[mip_custom]"), png(3, 3, 0, 16, nullptr),
              png(5, 2, 0, 8, "[mip_max_alpha]"), png(2, 2, 6, 16, nullptr), claims};
    return true;
  }
  if (!strcmp(target, "anim1")) {
    *seeds = {
        " 2 2 4 1\n0 1\nQ7 1 1\n" + bytes(4, 6) + "PNG ok1.png\n",
        " 3 2 8 0\n1 0 1\nPNG ok.png\nPNG  ok22.png  \n",
        " 1 1 0 1\n0\nQ7 1 1\n" + bytes(4, 7),
        " 2 1 4 1\n0 1\nPNG nowhere.png\n",
        " 1 2 1 1\n0\nQ7 2 1\n" + bytes(8, 8) + "Q7 1 2\n" + bytes(8, 9),
    };
    return true;
  }
  if (!strcmp(target, "qm")) {
    *seeds = {
        "QM1\n8 1 1 1 1 3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 1 0 0 1 0 0 1\n0 1 2\n"
        "-1 0.5 1 0.9 0.8 3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 1 0 0 1 0 0 1\n0 2 1\n",
        "QM2\n3 rider\n16 1 0.5 0.5 0.5 3 1\n0 0 0 0 1 0 0 0 1 0 0\n1 0 0 0 1 0 1 0 0.5 0.5 0\n"
        "0 1 0 0 1 0 0 1 0 0 0\n0 1 2\n",
        "3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n2 1 0\n",
        "QM1\n-2 1 0.2 0.2 0.2 4 2\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n1 1 0 0 1 0 1 1\n0 1 0 0 1 0 0 1\n0 1 2 0 2 3\n",
        "QM1\n8 1 1 1 1 2 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 1 5\n",
    };
    return true;
  }
  return false;
}
