/*
 * Formats the loaded track's description as text and saves it through a temporary file.
 * trackinfo_write looks up the long name, has trackinfo_text fill one buffer, and reports the
 * result on the console.
 */
#include "ui/trackinfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app_state.h"
#include "files/paths.h"
#include "files/stream.h"
#include "files/util.h"
#include "race/track.h"

namespace {

// Falls back to the folder itself when the track is not listed or has no name there.
const char* long_name_of(const char* folder) {
  int i = track_list_find(folder);
  return i >= 0 && track_list.track_names[i] ? track_list.track_names[i] : folder;
}

}  // namespace

int trackinfo_text(char* out, int size, const char* folder, const char* long_name, int first_count,
                   int normal_count, int gate_count, const uint8_t digest[20]) {
  char hash[2 * TRACK_DIGEST_SIZE + 1];
  // Each call writes two digits and a terminator, which the next pair overwrites.
  for (int i = 0; i < TRACK_DIGEST_SIZE; i++) snprintf(hash + 2 * i, 3, "%02x", digest[i]);
  return snprintf(out, size, "dir=%s\nlongname=%s\nfirstlap=%d\nnormallap=%d\ngatecount=%d\nhash=%s\n", folder,
                  long_name, first_count, normal_count, gate_count, hash);
}

void trackinfo_write() {
  const char* folder = track.folder_name;
  if (!folder) {
    console_print("Error writing track info");
    return;
  }
  size_t length = strlen(folder);
  // The added characters come to 12 with the terminator, and to 16 once ".tmp" is appended.
  char* name = static_cast<char*>(alloc_or_die(length + 16));
  char* temporary = static_cast<char*>(alloc_or_die(length + 32));
  snprintf(name, length + 16, "@%s.trackinfo", folder);
  snprintf(temporary, length + 32, "%s.tmp", name);
  const char* long_name = long_name_of(folder);
  // The 160 covers 53 characters of keys and line ends, 40 of hash, up to 33 for the numbers and
  // the terminator.
  size_t size = length + strlen(long_name) + 160;  // the keys, three numbers and the hash
  char* text = static_cast<char*>(alloc_or_die(size));
  int n = trackinfo_text(text, int(size), folder, long_name, track.lap_layout.first_count,
                         track.lap_layout.normal_count, track.start_gate_count, track.digest);
  int ok = 0;
  if (Stream* stream = stream_open(temporary, "wb")) {
    // A short write or a failed flush clears ok, so the existing file is replaced only by a
    // complete one; the stream is closed before the rename.
    ok = stream_write(stream, text, n) == n && stream_flush(stream) == 0;
    stream_close(stream);
    ok = ok && file_replace(temporary, name);
    if (!ok) file_remove(temporary);
  }
  if (ok) console_printf("Track info saved to %s.trackinfo", folder);
  else console_print("Error writing track info");
  free(text);
  free(temporary);
  free(name);
}
