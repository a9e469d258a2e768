/*
 * Points the network slots of the loop's table at the client's functions and the socket layer's
 * cleanup; it calls none of them and leaves the other slots alone.
 */
#include "app/net_hooks.h"

#include "app/loop_hooks.h"
#include "net/client.h"
#include "platform/udp.h"

void net_hooks_fill(LoopHooks* hooks) {
  hooks->net_start = net_start;
  hooks->net_step = net_step;
  hooks->net_server_address_set = net_server_address_set;
  hooks->net_socket_open = net_socket_open;
  hooks->net_server_tick_estimate = net_server_tick_estimate;
  hooks->net_has_start_position = net_has_start_position;
  hooks->net_rider_name = net_rider_name;
  hooks->net_disconnect = net_disconnect;
  hooks->net_reset = net_reset;
  hooks->udp_cleanup = udp_cleanup;
}
