// The network client as the race sees it. Stand-in until the network client
// lands: always off-line; tests set the fields to drive the on-line paths.
#pragma once

enum { NET_SLOTS = 160, NET_NO_START_POSITION = 160 };

// What the server says of the rider of a slot.
struct NetRiderInfo {
  const char* bike;
  const char* looks[4];  // body, helmet, bike, wheels; null for the default
  char number[8];
  const char* name;
  int lineup_code;  // for the next restart
  int newest_tick;  // of the newest state received
  int ping_ticks;
};

struct NetClient {
  int online;
  int slot;            // the client's own slot
  int start_position;  // NET_NO_START_POSITION: none, the client only watches
  int last_info_slot;
  int server_tick;
  int server_tick_estimate;
  int last_gate_count;
  const char* track;  // the server's track folder
  int gate_delay;     // the server's gate-drop tick
  NetRiderInfo riders[NET_SLOTS];
};

extern NetClient net_client;

// Clears what the client keeps of the riders, as an off-line restart does.
void net_client_riders_clear();
