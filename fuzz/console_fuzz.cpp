// Fuzzes the console's command language: the input is lines typed at the
// console, run one after another in a home folder of the fuzzer's own.
// Chat goes nowhere (no server). A line beginning with '#' changes the
// race first: the rest names the loaded track's folder (as "--track" would)
// and its first byte sets the race tick, so that key frames, the track info
// file and the name checks all see changing input. Whatever the lines say,
// the settings the commands set stay within their ranges, the key frames
// stay sorted by tick, every ring line stays terminated, and a track info
// file that is reported saved holds the six lines of its track.
#include <ftw.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/main_loop.h"
#include "core/race_state.h"
#include "files/stream.h"
#include "files/util.h"
#include "race/track.h"
#include "render/cameras.h"
#include "ui/console.h"
#include "ui/settings.h"

namespace {

char home_root[] = "/tmp/velmora-console-fuzz-XXXXXX";

int entry_remove(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }
void home_remove() { nftw(home_root, entry_remove, 16, FTW_DEPTH | FTW_PHYS); }

bool home_make() {
  if (!mkdtemp(home_root)) return false;
  setenv("XDG_DATA_HOME", home_root, 1);
  setenv("ZENT_LOGFILE", "/dev/null", 1);
  unsetenv("VL_HOME");
  atexit(home_remove);
  return true;
}

void check() {
  if (message_lines < 0 || message_lines > CONSOLE_MESSAGE_LINES_MAX) abort();
  if (!std::isfinite(map_scale) || map_scale < 0.125f || map_scale > 8) abort();
  if (!std::isfinite(fov_slider.value) || fov_slider.value < fov_slider.min || fov_slider.value > fov_slider.max)
    abort();
  const CameraKey* keys = static_cast<const CameraKey*>(camera_keys.items);
  for (int i = 1; i < camera_keys.count; i++)
    if (keys[i - 1].tick > keys[i].tick) abort();
  for (int i = 0; i < CONSOLE_LINES; i++)
    if (!memchr(console_ring.lines[i], 0, CONSOLE_LINE_SIZE)) abort();
  const ConsoleState& c = console_state;
  if (c.scroll < 0 || c.scroll > CONSOLE_SCROLL_MAX) abort();
}

// After a "savetrackinfo" that said it saved: the file's first line names
// the folder and it has six lines.
void trackinfo_check(const std::string& folder) {
  const char* last = console_ring.lines[(console_ring.next + CONSOLE_LINES - 1) % CONSOLE_LINES];
  if (strncmp(last, "Track info saved to ", 20) != 0) return;
  std::string name = "@" + folder + ".trackinfo";
  Stream* stream = stream_open(name.c_str(), "rb");
  if (!stream) abort();
  char line[2048];
  int lines = 0;
  bool first_good = false;
  while (stream_gets(stream, line, sizeof line)) {
    if (lines == 0) first_good = std::string(line) == "dir=" + folder + "\n";
    lines++;
  }
  stream_close(stream);
  // A folder name with a line feed in it (only a modder's odd folder could
  // have one) spreads over more lines; the others must be exactly six.
  if (folder.find('\n') == std::string::npos && (lines != 6 || !first_good)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = home_make();
  if (!ready) return 0;
  static std::string folder;
  console_clear();
  console_reset();
  settings_reset_defaults();
  camera_keys_create();
  camera_keys_clear();
  race_state.tick = 0;
  track.folder_name = nullptr;
  main_loop.app_time = 0;

  std::string text(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    line = line.substr(0, strnlen(line.c_str(), line.size()));  // a NUL ends the typed line
    main_loop.app_time += 0.5;
    if (!line.empty() && line[0] == '#') {
      race_state.tick = line.size() > 1 ? uint8_t(line[1]) * 17 : 0;
      folder = line.substr(1);
      track.folder_name = folder.empty() ? nullptr : folder.c_str();
      continue;
    }
    console_execute(line.c_str());
    if (line == "/savetrackinfo" && track.folder_name) trackinfo_check(folder);
    check();
  }
  track.folder_name = nullptr;
  return 0;
}
