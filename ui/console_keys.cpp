/*
 * Carries out the console commands that edit camera keys and start an upload. The keys sit in the
 * shared camera_keys list in tick order, and deletion depends on that order to find the neighbours
 * of the current race tick. An upload is checked by name first, then displaces any transfer in
 * progress, and only then is its file opened and handed to the network client.
 */
#include "ui/console_keys.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/race_state.h"
#include "files/stream.h"
#include "files/util.h"
#include "net/client.h"
#include "net/datagram.h"
#include "net/reliable.h"
#include "net/upload.h"
#include "platform/vector.h"
#include "race/track_cameras.h"
#include "render/cameras.h"
#include "ui/console.h"
#include "ui/settings.h"

namespace {

const char OUTGOING[] = "@outgoing/";
// The longer of the two texts the name goes into: the path, and the
// "namefile " command the network client sends after the file.
constexpr size_t NAME_PREFIX = sizeof "@outgoing/" > sizeof "namefile " ? sizeof "@outgoing/" - 1 : sizeof "namefile " - 1;
const char SEND_COMMAND[] = "sendfile";
enum { NAME_LIMIT = 1024 };

const char* blanks_skip(const char* p) {
  while (*p && isspace(static_cast<unsigned char>(*p))) p++;
  return p;
}

}  // namespace

int camera_key_add() {
  CameraKey key;
  key.position[0] = free_camera.x;
  key.position[1] = free_camera.y;
  key.position[2] = free_camera.z;
  quat_from_yaw_pitch(key.rotation, free_camera.yaw, free_camera.pitch);
  key.fov = float(fov_slider.value);
  key.tick = race_state.tick;
  return camera_key_add(&key);
}

void camera_key_delete() {
  ZentVector& list = camera_keys;
  CameraKey* keys = static_cast<CameraKey*>(list.items);
  if (list.count < 2) {
    list.count = 0;
    return;
  }
  // Counts the keys at or before the current tick, so the two candidates are n - 1 and n. With
  // keys at 100 and 200 and the tick at 150, n is 1, the distances tie at 50 and the key at 100
  // goes. The distances are taken in long long so that far-apart ticks cannot overflow.
  int t = race_state.tick;
  int n = 0;
  while (n < list.count && keys[n].tick <= t) n++;
  int removed;
  if (n == list.count) removed = list.count - 1;
  else if (n == 0) removed = 0;
  else removed = (long long)t - keys[n - 1].tick <= (long long)keys[n].tick - t ? n - 1 : n;
  memmove(keys + removed, keys + removed + 1, sizeof(CameraKey) * size_t(list.count - removed - 1));
  list.count--;
}

void file_send_start(const char* line) {
  const char* p = blanks_skip(line);
  if (*p == '/' || *p == '\\') p = blanks_skip(p + 1);
  while (*p && !isspace(static_cast<unsigned char>(*p))) p++;
  // The rest of the line is the name: "/sendfile a.txt" leaves "a.txt".
  const char* name = blanks_skip(p);
  if (!console_name_plain(name)) {
    console_print(CONSOLE_NAME_REFUSED);
    return;
  }
  // "@outgoing/" is the longer prefix with 10 characters, so a name may have up to 1013.
  if (NAME_PREFIX + strlen(name) + 1 > NAME_LIMIT) {
    console_print("Filename too long");
    return;
  }
  NetClient& c = net_client;
  // Happens before the new file is opened, so the old transfer is gone even if the open then
  // fails.
  if (c.upload) {
    net_upload_stop();
    c.send_ready = 0;  // the next file waits for its own "sendready"
    console_print("Stopping previous transfer");
  }
  char path[NAME_LIMIT];
  snprintf(path, sizeof path, "%s%s", OUTGOING, name);
  Stream* file = stream_open(path, "rb");
  if (!file) {
    c.upload_final[0] = '\0';
    console_print("Can't open file");
    return;
  }
  // The stream is not closed here, because it now belongs to the upload.
  net_upload_begin(file, name);
  if (!net_online()) console_print("Not connected to server");
  else net_send_reliable(RELIABLE_COMMAND, SEND_COMMAND, int(sizeof SEND_COMMAND - 1));
  console_print("Sending file");
}
