// The loop's questions to the network client: is a server address set
// (the game is going on-line: no pause, no menu hold), is the socket open
// (on-line: the frame timing follows the server), and where is the server's
// clock. Until the client answers through its hooks, the address is the
// one "--connect" gave, no socket is ever open and the server's tick is 0.
#pragma once

#include "app/loop_hooks.h"
#include "app/options.h"

inline int server_address_set() {
  if (loop_hooks.net_server_address_set) return loop_hooks.net_server_address_set();
  return net_options.server_address != nullptr;
}

inline int socket_open() { return loop_hooks.net_socket_open ? loop_hooks.net_socket_open() : 0; }

// The server's tick as the client sees it; 0 before the client knows it.
inline int server_tick_estimate() {
  return loop_hooks.net_server_tick_estimate ? loop_hooks.net_server_tick_estimate() : 0;
}
