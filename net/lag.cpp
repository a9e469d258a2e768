#include "net/lag.h"

#include <cmath>
#include <cstring>

#include "files/util.h"
#include "net/client.h"
#include "net/texts.h"

namespace {

uint32_t loss_state = 1;

NetDelayQueue* queue_get() {
  NetClient& c = net_client;
  if (!c.delay) {
    c.delay = static_cast<NetDelayQueue*>(alloc_or_die(sizeof(NetDelayQueue)));
    c.delay->head = 0;
    c.delay->count = 0;
  }
  return c.delay;
}

}  // namespace

void net_loss_seed(uint32_t seed) { loss_state = seed; }

int net_loss_draw() {
  loss_state = loss_state * 1103515245u + 12345u;
  return static_cast<int>((loss_state >> 16) & 0x7FFF);
}

double net_lag_seconds() { return std::isfinite(net_client.lag) ? net_client.lag : 0.0; }

void net_lag_receive() {
  NetClient& c = net_client;
  NetDelayQueue* q = queue_get();
  double now = net_now();
  double lag = net_lag_seconds();
  const char* receive_error = nullptr;
  static uint8_t copy[NET_RECEIVE_SIZE];
  // Once the socket had nothing waiting, it is not asked again in this
  // call: whatever arrives meanwhile is stamped with this same time either
  // way, and is read at the next call, without a system call per datagram
  // handled.
  bool drained = false;
  for (;;) {
    while (!drained && q->count < NET_DELAY_ENTRIES) {
      NetDelayEntry* entry = &q->entries[(q->head + q->count) % NET_DELAY_ENTRIES];
      entry->arrival = now;
      int n = udp_receive(c.socket, entry->data, NET_DELAY_BYTES, &entry->sender);
      receive_error = udp_error;
      if (n < 0) {
        drained = true;
        break;
      }
      entry->length = n;
      if (net_loss_draw() < c.loss * 327) continue;
      q->count++;
    }
    if (q->count == 0) break;
    NetDelayEntry* oldest = &q->entries[q->head];
    if (!(oldest->arrival + lag < now)) break;
    int length = oldest->length < NET_RECEIVE_SIZE ? oldest->length : NET_RECEIVE_SIZE;
    memcpy(copy, oldest->data, static_cast<size_t>(length));
    UdpAddress sender = oldest->sender;
    q->head = (q->head + 1) % NET_DELAY_ENTRIES;
    q->count--;
    net_dispatch(copy, length, &sender);
    if (c.socket == -1) return;
  }
  if (receive_error) net_text_print(receive_error);
}
