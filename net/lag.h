// Simulated lag and loss of incoming datagrams, for trying the client on a
// bad network ("--fake-lag", "--fake-loss"). While either is set, datagrams
// are read from the socket into a queue of 1024 preallocated entries,
// stamped with the app time, dropped at random by the loss share, and
// handed to the client once their time plus the lag has passed. A full
// queue stops reading from the socket until entries are handled. Outgoing
// datagrams are not touched. No allocation per datagram: the entries are
// laid out on first use and used as a ring.
#pragma once

#include <cstdint>

#include "platform/udp.h"

enum { NET_DELAY_ENTRIES = 1024, NET_DELAY_BYTES = 1024 };

struct NetDelayEntry {
  double arrival;  // app time when it was read
  int length;
  UdpAddress sender;
  uint8_t data[NET_DELAY_BYTES];
};

// The oldest entry is entries[head]; the count in use follow it, wrapping;
// the rest are free, the next to fill right after the newest.
struct NetDelayQueue {
  NetDelayEntry entries[NET_DELAY_ENTRIES];
  int head;
  int count;
};

// The receive loop through the queue (net_receive while lag or loss is set).
void net_lag_receive();
// A non-finite lag counts as none.
double net_lag_seconds();

// The loss draws: a 15-bit generator of the game's own (0..32767), the same
// on every system, seedable for tests. Race decisions never use it.
void net_loss_seed(uint32_t seed);
int net_loss_draw();
