/*
 * Sends one file as a chain of reliable command messages, one part per due step, then its name.
 * net_upload_begin stores the stream and the closing text, and net_upload_step waits for
 * send_ready, the time and the last part's acknowledgment. The stream belongs to the upload from
 * begin until it is closed here.
 */
#include "net/upload.h"

#include <cstdio>
#include <cstring>

#include "files/stream.h"
#include "net/client.h"
#include "net/reliable.h"

namespace {

const double PART_SECONDS = 0.25;
const char PART_PREFIX[] = "sendpart -";
enum { PART_BYTES = 256, PREFIX_LENGTH = sizeof PART_PREFIX - 1 };

}  // namespace

void net_upload_begin(Stream* file, const char* name) {
  NetClient& c = net_client;
  net_upload_stop();
  c.upload = file;
  snprintf(c.upload_final, sizeof c.upload_final, "namefile %s", name);
  // An answer to an earlier request must not start this upload.
  c.send_ready = 0;
}

void net_upload_step() {
  NetClient& c = net_client;
  double now = net_now();
  if (!c.send_ready || !c.upload || now < c.next_part) return;
  if (c.part_pending && net_reliable_pending(c.part_sequence)) return;
  c.next_part = now + PART_SECONDS;
  uint8_t payload[PREFIX_LENGTH + PART_BYTES];
  memcpy(payload, PART_PREFIX, PREFIX_LENGTH);
  int n = stream_read(c.upload, payload + PREFIX_LENGTH, PART_BYTES);
  // Anything below 1 ends the upload and leads to the closing name.
  if (n >= 1) {
    // Noted before the call, because net_send_reliable takes this number and moves the counter on.
    c.part_sequence = c.next_out_sequence;
    c.part_pending = 1;
    net_send_reliable(RELIABLE_COMMAND, payload, PREFIX_LENGTH + n);
    return;
  }
  stream_close(c.upload);
  c.upload = nullptr;
  c.part_pending = 0;
  c.send_ready = 0;
  net_send_reliable(RELIABLE_COMMAND, c.upload_final, static_cast<int>(strlen(c.upload_final)));
  c.upload_final[0] = '\0';
}

void net_upload_stop() {
  NetClient& c = net_client;
  if (c.upload) stream_close(c.upload);
  c.upload = nullptr;
  c.upload_final[0] = '\0';
  c.part_pending = 0;
}
