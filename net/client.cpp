#include "net/client.h"

#include <cstring>

NetClient net_client = {0, 0, NET_NO_START_POSITION, NET_SLOTS, 0, 0, 0, nullptr, 0, {}};

void net_client_riders_clear() {
  memset(net_client.riders, 0, sizeof net_client.riders);
  net_client.start_position = NET_NO_START_POSITION;
  net_client.last_info_slot = NET_SLOTS;
  net_client.server_tick = 0;
  net_client.server_tick_estimate = 0;
  net_client.last_gate_count = 0;
}
