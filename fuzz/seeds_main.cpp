// fuzz_seeds TARGET FOLDER: writes a small seed corpus for one fuzz target.
// Scrambled seeds use the build's key, so the fuzzer starts from headers the
// game accepts and mutates the data behind them.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/pack/gzip_write.h"
#include "tools/pack/saf_write.h"
#include "tools/pack/scramble_key.h"
#include "tools/pack/scramble_write.h"

namespace {

ScrambleKey key;

std::string scrambled(const std::string& plain) {
  uint8_t aes_key[32];
  scramble_file_key("fuzz", plain, aes_key);
  return scramble_bytes(key, aes_key, plain);
}

std::string text(int lines) {
  std::string out;
  for (int i = 0; i < lines; i++) out += "gate " + std::to_string(i) + " 12.5 -3 \"start straight\"\n";
  return out;
}

std::vector<std::string> saf_seeds() {
  return {
      saf_bytes({{"a.txt", "hello"}, {"maps//x.png", "xy"}, {"b.gz", gzip_bytes(text(20))}}),
      saf_bytes({{"s.scram", scrambled(text(3))}, {"g.gz.scram", scrambled(gzip_bytes(text(40)))}}),
      "12 a.txt\n5 b/c.txt\n-\nabcdefghijklVWXYZ",
      "3 a.txt\r\n-\r\nabc",
      "-\n",
      "  +2  two\n-\nxy",
  };
}

std::vector<std::string> stream_seeds() {
  std::vector<std::string> out;
  std::string gz = gzip_bytes(text(200));
  std::string named = std::string("\x1f\x8b\x08\x1c\0\0\0\0\0\xff\x03\0abcname\0comment\0", 28) + gz.substr(10);
  // First byte: bit 0 gzip, bit 1 scrambled, bit 2 member-sized limit, the rest the read pattern.
  out.push_back(std::string(1, char(0x01)) + gz);
  out.push_back(std::string(1, char(0x19)) + named);
  out.push_back(std::string(1, char(0x02)) + scrambled(text(30)));
  out.push_back(std::string(1, char(0x0a)) + scrambled(""));
  out.push_back(std::string(1, char(0x03)) + scrambled(gz));
  out.push_back(std::string(1, char(0x05)) + gz + gz);
  return out;
}

std::vector<std::string> scanf_seeds() {
  const char* pairs[][2] = {
      {"%d %d", "12 x"},
      {"%d,%d", "1;2"},
      {"%f %lf %Lf", "-. 1e 2.5E-3"},
      {"%i %x %o", "0x1A 0x1F 017"},
      {"%hd %ld %3d", "70000 4294967297 -1234"},
      {"%5s %c %3c", "abcdefg  ab"},
      {"%9[]a] %9[^a-c]", "]a] xyzb"},
      {" \"%255[^\"]\"", "  \"big jump\""},
      {"%d%n %% %*s", "42 % skip"},
      {" %1[#]%*[^\n] %d", "# comment\n7"},
  };
  std::vector<std::string> out;
  for (auto& p : pairs) out.push_back(std::string(p[0]) + std::string(1, '\0') + p[1]);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || !scramble_key_read(VELMORA_SCRAMBLE_KEY_FILE, &key)) {
    fprintf(stderr, "usage: fuzz_seeds saf_header|stream|scanf FOLDER (needs %s)\n", VELMORA_SCRAMBLE_KEY_FILE);
    return 1;
  }
  std::vector<std::string> seeds;
  if (strcmp(argv[1], "saf_header") == 0) seeds = saf_seeds();
  else if (strcmp(argv[1], "stream") == 0) seeds = stream_seeds();
  else if (strcmp(argv[1], "scanf") == 0) seeds = scanf_seeds();
  else return 1;
  for (size_t i = 0; i < seeds.size(); i++) {
    std::string path = std::string(argv[2]) + "/seed" + std::to_string(i);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || fwrite(seeds[i].data(), 1, seeds[i].size(), f) != seeds[i].size() || fclose(f) != 0) return 1;
  }
  return 0;
}
