// Fuzzes the names the scene export writes: a name from a modder's statue
// or billboard file becomes a POV-Ray identifier of letters, digits and "_"
// only, and text inside a quoted string that no byte can end.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/pov_scene.h"
#include "files/stream.h"

namespace {

// The written bytes, through a scratch file of this process.
std::string written(void (*write)(Stream*, const char*), const char* name) {
  static std::string path = "/tmp/pov_names_fuzz." + std::to_string(getpid());
  Stream* s = stream_open(path.c_str(), "wb");
  if (!s) return "";
  write(s, name);
  stream_close(s);
  std::string out;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    fclose(f);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string name((const char*)data, size);
  name = name.c_str();  // a name ends at its first zero byte
  std::string id = written(pov_identifier, name.c_str());
  for (char c : id)
    if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) abort();
  if (!id.empty() && id[0] >= '0' && id[0] <= '9') abort();
  std::string text = written(pov_string, name.c_str());
  for (size_t k = 0; k < text.size(); k++) {
    unsigned char c = (unsigned char)text[k];
    if (c < 0x20 || c == 0x7F) abort();
    if (c == '\\' || c == '"') {
      // Each is the second byte of an escape pair.
      if (c == '"' || k + 1 >= text.size() || (text[k + 1] != '"' && text[k + 1] != '\\')) abort();
      k++;
    }
  }
  return 0;
}
