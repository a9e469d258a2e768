// The loop's two questions to the network client: is a server address set
// (the game is going on-line: no pause, no menu hold), and is the socket
// open (on-line: the frame timing follows the server). Until the client
// answers through its hooks, the address is the one "--connect" gave and no
// socket is ever open.
#pragma once

#include "app/loop_hooks.h"
#include "app/options.h"

inline int server_address_set() {
  if (loop_hooks.net_server_address_set) return loop_hooks.net_server_address_set();
  return net_options.server_address != nullptr;
}

inline int socket_open() { return loop_hooks.net_socket_open ? loop_hooks.net_socket_open() : 0; }
