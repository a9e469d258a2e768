// velmora_keygen: makes the scrambling key of a build.
//   velmora_keygen --seed TEXT --key OUT.key --header OUT.h
//   velmora_keygen --from KEYFILE --key OUT.key --header OUT.h
// The key file is what the scrambling tools read; the header carries the
// game's half (the private numbers and the check constant). Both always come
// from the same key, so the game reads what the tools scramble.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/pack/scramble_key.h"

namespace {

int file_write(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  size_t written = fwrite(text.data(), 1, text.size(), f);
  return (fclose(f) == 0 && written == text.size()) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string seed, from, key_path, header_path;
  bool have_seed = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--seed") == 0) {
      seed = argv[i + 1];
      have_seed = true;
    } else if (strcmp(argv[i], "--from") == 0) {
      from = argv[i + 1];
    } else if (strcmp(argv[i], "--key") == 0) {
      key_path = argv[i + 1];
    } else if (strcmp(argv[i], "--header") == 0) {
      header_path = argv[i + 1];
    } else {
      fprintf(stderr, "velmora_keygen: unknown option %s\n", argv[i]);
      return 1;
    }
  }
  if (have_seed == !from.empty() || key_path.empty() || header_path.empty() || argc % 2 == 0) {
    fprintf(stderr, "usage: velmora_keygen (--seed TEXT | --from KEYFILE) --key OUT.key --header OUT.h\n");
    return 1;
  }
  ScrambleKey key;
  if (have_seed) {
    scramble_key_generate(seed, &key);
  } else if (!scramble_key_read(from, &key)) {
    fprintf(stderr, "velmora_keygen: %s is not a usable scrambling key\n", from.c_str());
    return 1;
  }
  if (!scramble_key_write(key_path, key) || !file_write(header_path, scramble_key_game_header(key))) {
    fprintf(stderr, "velmora_keygen: cannot write %s or %s\n", key_path.c_str(), header_path.c_str());
    return 1;
  }
  return 0;
}
