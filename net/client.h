// The network client: the game's one connection to a race server over UDP.
// It contacts the server, identifies itself and its rider, takes the race
// (track, length, gate drop), checks its track files against the server's,
// rebuilds the race with the server's line-up, follows the server's clock,
// sends its own rider's state every fourth tick and feeds the other riders'
// states into their histories. Gate times, chat, commands and file uploads
// travel as reliable messages (net/reliable.h); incoming datagrams can be
// delayed and dropped on purpose (net/lag.h).
//
// Each tick (net_step, from the main loop's sub-step after the input events):
//   1. the server tick estimate advances while above 0;
//   2. every waiting datagram is handled (net_receive);
//   3. the upload step and the resend of the oldest reliable message;
//   4. outside racing, at most once a second: the packet of the state
//      (hello, client info, track acknowledgment, bike acknowledgment,
//      ready, restart acknowledgment, disconnect);
//   5. racing: the gate report, the rider state on ticks that are a
//      multiple of 4, and the client info again when the player changed it.
//
// Every datagram is outside input: it is read through a bounded reader,
// checked for its type's least length, its numbers checked before they
// index a table or become race ticks, its texts cleaned before they are
// printed or kept. Main thread only; the socket never blocks.
#pragma once

#include <cstdint>

#include "net/datagram.h"
#include "platform/udp.h"

struct Stream;
struct NetDelayQueue;

enum { NET_SLOTS = 160, NET_NO_SLOT = 160, NET_NO_START_POSITION = 160, NET_DEFAULT_PORT = 19800, NET_ADDRESS_SIZE = 128, NET_UPLOAD_TEXT_SIZE = 1024 };

// The largest tick or tick count the client takes from a server (97 days at
// 128 Hz), and the most laps: the race's "not fixed" value. Larger values
// make their datagram or entry ignored, so every race tick stays an int.
enum { NET_TICK_LIMIT = 1 << 30, NET_LAPS_LIMIT = 1000000 };
// Gate indices the client takes from a server (a 1000-lap race of 64 gates
// a lap stays below it).
enum { NET_GATE_LIMIT = 65536 };
// Early messages held for in-order delivery, at most this far ahead.
enum { NET_REORDER_AHEAD = 256 };

enum NetState {
  NET_CONTACTING = 0,
  NET_SENDING_INFO = 3,
  NET_TRACK_ACKNOWLEDGED = 5,
  NET_RIDER_INFOS = 7,
  NET_WAITING_SYNC = 9,
  NET_RACING = 11,
  NET_RESTARTING = 14,
  NET_DISCONNECTING = 15,
};

// The four looks of a rider, in the order rider_create takes them.
enum NetLook { NET_LOOK_BODY = 0, NET_LOOK_HEAD = 1, NET_LOOK_BIKE = 2, NET_LOOK_WHEELS = 3 };

// What the server told of the rider in one slot (and what race_restart
// fills for every rider it builds): texts are interned, null when unset.
// The slot's LineupCode for the next restart is net_client.lineup[slot].
struct NetRiderInfo {
  const char* bike;
  const char* looks[4];  // NetLook order: riding gear, helmet, bike, wheels textures
  char number[4];
  const char* name;
  int newest_tick;  // the newest state received for the slot
  int ping_ticks;
};

// One reliable message: a node of the outgoing queue or of the list of
// early arrivals, holding a copy of the whole datagram.
struct ReliableMessage {
  double next_send;  // seconds of app time; 0 = at once
  ReliableMessage* next;
  uint32_t sequence;
  int length;
  uint8_t datagram[NET_RECEIVE_SIZE];
};

struct NetClient {
  // Where to connect: null while not connecting. The Multiplayer screen's
  // text goes into connect_address, "--connect" into an allocated copy of
  // any length (net_connect), and server_name points at the one in use.
  const char* server_name;
  char connect_address[NET_ADDRESS_SIZE];
  char* connect_copy;
  // Null without a password. A secret: never logged, shown or written.
  char* password;
  uint32_t config_value;
  uint8_t config_bytes[NET_CONFIG_BYTES];

  UdpAddress server;
  int socket = -1;  // -1: none
  // A socket is open: the game's test for on-line play. Kept with the
  // socket; the race's tests set it alone to drive the on-line paths.
  int online;
  int state;   // NetState
  int slot = NET_NO_SLOT;  // the client's rider slot, 160 = none
  uint32_t connection_id;
  uint32_t race_id;
  int duration;  // ticks, 0 = laps only
  int laps;
  int gate_delay;  // gate-drop tick
  uint8_t digest[20];
  const char* track;  // the server's track, a discovered folder name

  int start_position = NET_NO_START_POSITION;  // 160 = none: the player only watches
  int last_info_slot = NET_NO_SLOT;  // 160 = no rider info yet
  double last_send;    // the last state-driven send
  int server_tick;    // 0 = none yet
  int server_tick_estimate;  // advanced each tick while above 0
  int last_gate_count;  // the own rider's gate count last sent
  int info_changed;    // the player changed bike, looks, number or name
  uint32_t nonce;

  // The LineupCode of every slot for the next restart (5 remote rider,
  // 1 the player): the table race_restart gets on-line.
  int lineup[NET_SLOTS];
  NetRiderInfo riders[NET_SLOTS];

  // Reliable messages: the outgoing queue (oldest first, only the head on
  // the wire) and the early arrivals sorted by sequence number.
  ReliableMessage* outgoing;
  ReliableMessage* outgoing_tail;
  ReliableMessage* early;
  int early_count;
  uint32_t next_out_sequence;
  uint32_t next_in_sequence;

  // The upload: the open file, whether the server said "sendready", when the
  // next part may go, the final "namefile <name>" text, and the sequence
  // number of the part waiting for its acknowledgment.
  Stream* upload;
  int send_ready;
  double next_part;
  char upload_final[NET_UPLOAD_TEXT_SIZE];
  int part_pending;
  uint32_t part_sequence;

  int no_arcade;  // the server forbids Arcade Physics

  // Simulated lag (seconds) and loss (percent) of incoming datagrams.
  double lag;
  int loss;
  NetDelayQueue* delay;  // made on first use
};

extern NetClient net_client;

// The clock of the client's timers: the main loop's app time in seconds.
double net_now();

// Prints "sendto error (%.100s)" with the socket layer's error text, when
// it names one.
void net_send_error_print();

// 1 while a socket is open: the game's test for on-line play.
inline int net_online() { return net_client.online; }

// At start-up, after the command line: "--connect" starts connecting, the
// password comes from "--password" or else from VELMORA_PASSWORD (the
// option's text, which lies in the writable command line, is blanked),
// "--fake-lag" and "--fake-loss" set the simulated lag and loss.
void net_start();
// Once per simulation tick. Does nothing while no server name is set.
void net_step();
// Reads and handles every waiting datagram (through the delay queue while
// lag or loss is simulated).
void net_receive();
// Handles one datagram from the given sender.
void net_dispatch(const uint8_t* data, int length, const UdpAddress* sender);
// Leaves on-line play locally: the socket closed, the connection fields
// cleared, the queues freed, the upload closed, no reconnection.
void net_reset();
// What an off-line restart and a new race from the server clear: every
// slot's NetRiderInfo and LineupCode, the own start position and the last
// rider-info slot (160), the server tick, its estimate and the last gate
// count (0).
void net_client_riders_clear();
// Says goodbye (one disconnect datagram) when a socket is open, then
// net_reset.
void net_disconnect();
// The Multiplayer screen's Request Restart: the 13-byte restart request
// while racing, "Requesting restart\n" or the send error.
void net_restart_request();

// What the main loop asks: a server address is set; the server's tick as
// the client follows it; the player rides in the race (a start position of
// its own); the rider name the server gave a slot, or null.
int net_server_address_set();
int net_socket_open();
int net_server_tick_estimate();
int net_has_start_position();
const char* net_rider_name(int slot);

// Starts connecting to the address ("host[:port]", port 19800 by default)
// at the next step; the address is copied whatever its length.
void net_connect(const char* address);
// Keeps a private copy of the password (null or empty for none).
void net_password_set(const char* password);
// "--password" when given, else the environment's VELMORA_PASSWORD; the
// variable is removed from the environment either way.
void net_password_from(const char* option_value);
