/*
 * Runs the client side of a networked race as a state machine over one UDP socket. net_step drives
 * it: it opens the connection when an address is set, reads waiting datagrams, then sends what the
 * current state calls for. Arriving datagrams go through net_dispatch, whose handlers change the
 * shared net_client state from contacting through client info, track, rider infos and sync to
 * racing. Outside racing, the state's packet is repeated each second until an answer moves the
 * state on, which makes up for lost datagrams. Any reset closes the socket, so callers test it
 * again after receiving.
 */
#include "net/client.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/main_loop.h"
#include "core/race_state.h"
#include "files/stream.h"
#include "files/util.h"
#include "net/hooks.h"
#include "net/lag.h"
#include "net/messages.h"
#include "net/net_options.h"
#include "net/reliable.h"
#include "net/texts.h"
#include "net/upload.h"
#include "platform/clock.h"

NetClient net_client;

namespace {

const double STATE_SEND_SECONDS = 1.0;
// The time of the last send that makes the next state packet go out at
// once, even in the first second of the game, when the app time is still
// below the one-second spacing.
const double SEND_AT_ONCE = -STATE_SEND_SECONDS;
// The first size leaves room for the header within one packet buffer; a reliable message carries a
// shorter text.
enum { CLIENT_INFO_TEXT_SIZE = NET_RECEIVE_SIZE - NET_CLIENT_INFO_HEADER, RELIABLE_INFO_TEXT_SIZE = 466 };

// Sends to the resolved server address; a negative result means failure.
int send(const void* data, int length) {
  return udp_send(net_client.socket, data, length, &net_client.server);
}

// A pseudo-random step over the microseconds of the clock, so two clients
// started in the same second still pick different nonces.
uint32_t nonce_choose() {
  int seconds, microseconds;
  zent_time_now(&seconds, &microseconds);
  // The multipliers are odd and the xor-shifts reversible, so within one second different
  // microseconds cannot end in the same nonce.
  uint32_t x = static_cast<uint32_t>(microseconds) ^ static_cast<uint32_t>(seconds) * 0x9E3779B9u;
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

uint32_t own_slot() { return static_cast<uint32_t>(net_client.slot); }

void hello_send() {
  // Tells the server whether a password is set, not the password itself.
  uint8_t hello[13];
  net_hello_build(hello, net_client.password != nullptr, net_client.config_value);
  if (send(hello, sizeof hello) < 0)
    net_send_error_print();
  else
    console_print("Contacting server\n");
}

// Steps 1 to 4 of connecting: check, resolve, open, say hello.
void connect_begin() {
  NetClient& c = net_client;
  // Each failure below clears server_name, so net_step stops at its first test instead of trying
  // again on every step.
  if (!net_hooks.stock_shapes_ok()) {
    console_print("Fixed file mismatch\n");
    c.server_name = nullptr;
    return;
  }
  if (!udp_resolve(&c.server, c.server_name, NET_DEFAULT_PORT)) {
    console_print("Can't resolve address\n");
    c.server_name = nullptr;
    return;
  }
  c.socket = udp_open();
  if (c.socket == -1) {
    console_print("Can't create socket\n");
    c.server_name = nullptr;
    return;
  }
  c.online = 1;
  c.state = NET_CONTACTING;
  c.nonce = nonce_choose();
  // The hello sent here counts as the first, so the next one follows a second later if no reply
  // has come.
  c.last_send = net_now();
  hello_send();
}

// The packet of a state other than racing, once a second.
void state_packet_send() {
  NetClient& c = net_client;
  uint8_t packet[NET_RECEIVE_SIZE];
  int length = 0;
  char message[64] = "";
  switch (c.state) {
    case NET_CONTACTING:
      hello_send();
      return;
    case NET_SENDING_INFO: {
      char text[CLIENT_INFO_TEXT_SIZE];
      int n = net_client_info_text(text, sizeof text);
      length = net_client_info_build(packet, own_slot(), c.connection_id,
                                     net_password_proof(c.password, c.connection_id), c.config_value, c.nonce,
                                     c.config_bytes, text, n);
      snprintf(message, sizeof message, "Sending client info\n");
      break;
    }
    case NET_TRACK_ACKNOWLEDGED:
      length = net_header_build(packet, NET_TRACK_ACK, own_slot(), c.connection_id, c.race_id);
      snprintf(message, sizeof message, "Sending track acknowledgment\n");
      break;
    // Names the last slot accepted. The repeats tell the server how far the list has got, until
    // the next info or the start arrives.
    case NET_RIDER_INFOS:
      length = net_bike_ack_build(packet, own_slot(), c.connection_id, c.race_id,
                                  static_cast<uint32_t>(c.last_info_slot));
      snprintf(message, sizeof message, "Sending bike acknowledgment %d\n", c.last_info_slot);
      break;
    // Repeated without a console line, as message stays empty.
    case NET_WAITING_SYNC:
      length = net_header_build(packet, NET_READY, own_slot(), c.connection_id, c.race_id);
      break;
    case NET_RESTARTING:
      length = net_header_build(packet, NET_RESTART_ACK, own_slot(), c.connection_id, c.race_id);
      snprintf(message, sizeof message, "Sending restart\n");
      break;
    case NET_DISCONNECTING:
      length = net_disconnect_build(packet, own_slot(), c.connection_id);
      snprintf(message, sizeof message, "Disconnecting\n");
      break;
    default: return;
  }
  if (send(packet, length) < 0)
    net_send_error_print();
  else if (message[0])
    console_print(message);
  // The text just built holds the latest changes, so racing_step need not send them again. A
  // failed send clears the flag too, since this packet repeats as long as the state lasts.
  if (c.state == NET_SENDING_INFO) c.info_changed = 0;
}

// Null when the client has no slot in range or no rider stands in it.
Rider* own_rider() {
  int slot = net_client.slot;
  return slot >= 0 && slot < NET_SLOTS ? race_state.riders[slot] : nullptr;
}

void racing_step() {
  NetClient& c = net_client;
  net_gate_report();
  Rider* rider = own_rider();
  // Every fourth tick: at the 128 ticks a second that race_length_print reckons with, 32 packets a
  // second. Without a start position no states are sent.
  if (rider && c.start_position != NET_NO_START_POSITION && race_state.tick % 4 == 0) {
    uint8_t frame[NET_FRAME_SIZE];
    net_hooks.frame_pack(rider, frame);
    uint8_t packet[NET_RIDER_STATE_SIZE];
    // Carries the newest server tick seen and the client's own tick; clock_update measures the
    // ping from an echoed own tick.
    net_rider_state_build(packet, own_slot(), c.connection_id, c.race_id,
                          static_cast<uint32_t>(c.server_tick), static_cast<uint32_t>(race_state.tick), frame);
    if (send(packet, sizeof packet) < 0) net_send_error_print();
  }
  // Changes made while the menu is open wait and go out as one message after it closes. It is sent
  // reliably because the racing state has no repeating info packet.
  if (c.info_changed && !net_hooks.player_menu_open()) {
    char text[RELIABLE_INFO_TEXT_SIZE];
    int n = net_client_info_text(text, sizeof text);
    net_send_reliable(RELIABLE_CLIENT_INFO, text, n);
    c.info_changed = 0;
  }
}

// The text at the end of a datagram, cleaned for printing.
void text_printable(char* out, int size, const uint8_t* data, size_t length) {
  net_text_copy(out, size, data, length);
  net_text_clean(out);
}

void hello_reply_handle(NetReader* r) {
  NetClient& c = net_client;
  uint32_t slot = net_read_u32(r);
  // Limited while still unsigned: cast directly, 0xFFFFFFFF would become -1 instead of counting as
  // no slot.
  c.slot = slot > NET_NO_SLOT ? NET_NO_SLOT : static_cast<int>(slot);
  c.connection_id = net_read_u32(r);
  // Slot and connection id are stored before this test because the disconnect packet needs both as
  // well.
  if (net_read_u32(r) == NET_SERVER_VERSION) {
    c.state = NET_SENDING_INFO;
  } else {
    console_print("Server version does not match client version\n");
    c.state = NET_DISCONNECTING;
  }
  // At app time 0.3 the test in net_step sees 0.3 + 1.0 = 1.3 seconds, so the answer goes out in
  // the same step that read the reply.
  c.last_send = SEND_AT_ONCE;
}

void race_info_handle(NetReader* r) {
  NetClient& c = net_client;
  uint32_t race_id = net_read_u32(r);
  uint32_t duration = net_read_u32(r);
  uint32_t laps = net_read_u32(r);
  uint32_t gate_delay = net_read_u32(r);
  const uint8_t* digest = net_read_bytes(r, 20);
  // An id of 0 means no race is known yet. After a restart the new id is already set, so a late
  // info of the old race is dropped here.
  if (c.race_id != 0 && race_id != c.race_id) return;
  // Tested before anything is stored, so a refused packet leaves the known race as it was.
  if (duration > NET_TICK_LIMIT || gate_delay > NET_TICK_LIMIT || laps > NET_LAPS_LIMIT) return;
  c.race_id = race_id;
  c.duration = static_cast<int>(duration);
  c.laps = static_cast<int>(laps);
  c.gate_delay = static_cast<int>(gate_delay);
  memcpy(c.digest, digest, 20);
  char name[NET_RECEIVE_SIZE + 1];
  net_read_text(r, name, sizeof name);
  const char* folder = net_hooks.track_find(name);
  if (!folder) {
    // Cleaned only for printing; the search above needs the name as it was sent.
    net_text_clean(name);
    console_printf("Can't find track '%.150s'\n", name);
    c.state = NET_DISCONNECTING;
    return;
  }
  c.track = folder;
  c.state = NET_TRACK_ACKNOWLEDGED;
  c.last_send = SEND_AT_ONCE;
  // Also sets last_info_slot and server_tick back, so the rider infos may start at the lowest slot
  // again and the next sync sets the clock afresh.
  net_client_riders_clear();
  net_hooks.history_clear();
}

void rider_info_handle(NetReader* r) {
  NetClient& c = net_client;
  uint32_t slot = net_read_u32(r);
  if (slot >= NET_SLOTS) return;
  // Infos are taken in rising slot order: after slot 3, a repeated 3 or a late 1 is ignored and 5
  // is accepted. NET_NO_SLOT means none has come yet.
  if (c.last_info_slot != NET_NO_SLOT && slot <= static_cast<uint32_t>(c.last_info_slot)) return;
  char text[NET_RECEIVE_SIZE + 1];
  net_read_text(r, text, sizeof text);
  net_parse_rider_info(static_cast<int>(slot), text);
  c.last_info_slot = static_cast<int>(slot);
  c.lineup[slot] = LINEUP_REMOTE;
  c.state = NET_RIDER_INFOS;
  c.last_send = SEND_AT_ONCE;
}

void start_handle(NetReader* r) {
  NetClient& c = net_client;
  uint32_t position = net_read_u32(r);
  char text[NET_RECEIVE_SIZE + 1];
  net_read_text(r, text, sizeof text);
  c.lineup[c.slot] = LINEUP_HUMAN;
  net_parse_rider_info(c.slot, text);
  // Any larger value counts as no start position, and racing_step then sends no rider states.
  c.start_position = position > NET_NO_START_POSITION ? NET_NO_START_POSITION : static_cast<int>(position);
  net_hooks.race_restart();
  c.state = NET_WAITING_SYNC;
  c.last_send = SEND_AT_ONCE;
  const uint8_t* loaded = net_hooks.loaded_digest();
  // Compared after the state is set, so that a mismatch replaces waiting with disconnecting.
  // last_send already makes either packet go out at once.
  if (!loaded || memcmp(loaded, c.digest, 20) != 0) {
    char name[160];
    snprintf(name, sizeof name, "%s", c.track ? c.track : "");
    net_text_clean(name);
    console_printf("Client track modified - does not match server's track (%.100s)\n", name);
    c.state = NET_DISCONNECTING;
  }
}

void race_length_print() {
  NetClient& c = net_client;
  if (c.duration) {
    // Ticks to minutes, rounded to the nearest: 76800 ticks / 128 = 600 seconds, / 60 = 10
    // minutes.
    int minutes = static_cast<int>(c.duration * (1.0 / 128) / 60 + 0.5);
    if (c.laps)
      console_printf("%d minutes + %d laps", minutes, c.laps);
    else
      console_printf("%d minutes", minutes);
  } else {
    console_printf("%d laps", c.laps);
  }
}

void clock_update(uint32_t server_tick, uint32_t echoed) {
  NetClient& c = net_client;
  // An own tick of 500 with an echo of 488 gives a ping of 12 ticks. An echo of 0 gives no
  // measurement.
  if (echoed != 0 && c.slot < NET_SLOTS) c.riders[c.slot].ping_ticks = race_state.tick - static_cast<int>(echoed);
  // server_tick is 0 until the first sync of a race, so the local clock normally takes over the
  // server's tick once and then runs by itself.
  if (c.server_tick == 0) race_state.tick = static_cast<int>(server_tick);
  // A datagram that arrives late with an older tick must not turn the clock back.
  if (static_cast<int>(server_tick) > c.server_tick) {
    c.server_tick = static_cast<int>(server_tick);
    c.server_tick_estimate = static_cast<int>(server_tick);
  }
  // The first sync or state packet is what begins the racing state.
  if (c.state == NET_WAITING_SYNC) {
    race_length_print();
    c.state = NET_RACING;
  }
}

void rider_states_handle(NetReader* r) {
  NetClient& c = net_client;
  uint32_t server_tick = net_read_u32(r);
  uint32_t echoed = net_read_u32(r);
  uint32_t count = net_read_u32(r);
  if (server_tick > NET_TICK_LIMIT || echoed > NET_TICK_LIMIT) return;
  for (uint32_t i = 0; i < count; i++) {
    // Tested for each entry, because count comes from the datagram and may promise more than it
    // holds. Entries already read stay applied, but the clock is not updated.
    if (net_reader_left(r) < NET_STATE_ENTRY_SIZE) {
      net_text_print("State packet too small");
      return;
    }
    uint16_t slot = net_read_u16(r);
    uint16_t ping = net_read_u16(r);
    uint32_t tick = net_read_u32(r);
    const uint8_t* frame = net_read_bytes(r, NET_FRAME_SIZE);
    // The entry has been read whole by now, so skipping it leaves the reader at the next one.
    if (slot >= NET_SLOTS || tick > NET_TICK_LIMIT) continue;
    // Only replayed riders take frames from the network, which leaves out the player's own.
    if (!race_state.riders[slot] || race_state.kinds[slot] != RIDER_REPLAYED) continue;
    NetRiderInfo* info = &c.riders[slot];
    // Datagrams can arrive twice or out of order: after tick 644, one of 640 is dropped.
    if (static_cast<int>(tick) <= info->newest_tick) continue;
    info->newest_tick = static_cast<int>(tick);
    info->ping_ticks = ping;
    net_hooks.history_add(slot, frame, static_cast<int>(tick));
  }
  clock_update(server_tick, echoed);
}

}  // namespace

double net_now() { return main_loop.app_time; }

void net_start() {
  NetClient& c = net_client;
  // Only notes the address; the first net_step resolves it and opens the socket.
  if (net_options.server_address) net_connect(net_options.server_address);
  net_password_from(net_options.password);
  // The option's text lies in the command line, which every local user can
  // read while the game runs: it is blanked once the client has its copy.
  if (net_options.password) memset(const_cast<char*>(net_options.password), 0, strlen(net_options.password));
  net_options.password = nullptr;
  c.lag = net_options.fake_lag;
  c.loss = net_options.fake_loss;
}

int net_server_address_set() { return net_client.server_name != nullptr; }
int net_socket_open() { return net_online(); }
int net_server_tick_estimate() { return net_client.server_tick_estimate; }
int net_has_start_position() { return net_client.start_position != NET_NO_START_POSITION; }
const char* net_rider_name(int slot) {
  return slot >= 0 && slot < NET_SLOTS ? net_client.riders[slot].name : nullptr;
}

void net_send_error_print() {
  if (!udp_error) return;
  char text[128];
  snprintf(text, sizeof text, "sendto error (%.100s)", udp_error);
  net_text_print(text);
}

void net_step() {
  NetClient& c = net_client;
  if (!c.server_name) return;
  if (c.socket == -1) {
    connect_begin();
    if (c.socket == -1) return;
  }
  // Advances the guess before receiving, so a newer tick in this step's datagrams replaces it. At
  // 0 no sync has come and there is nothing to advance.
  if (c.server_tick_estimate > 0) c.server_tick_estimate++;
  net_receive();
  // A datagram may have ended the connection, and the steps below need an open socket.
  if (c.socket == -1) return;
  net_text_repeats_flush(0);
  net_upload_step();
  net_reliable_resend();
  double now = net_now();
  // Racing passes on every step, as racing_step does its own spacing.
  if (c.state != NET_RACING && now - c.last_send < STATE_SEND_SECONDS) return;
  c.last_send = now;
  if (c.state == NET_RACING)
    racing_step();
  else
    state_packet_send();
}

void net_receive() {
  NetClient& c = net_client;
  if (c.socket == -1) return;
  // With artificial lag or loss set, net_lag_receive does the reading instead of the loop below.
  if (c.lag != 0 || c.loss != 0) {
    net_lag_receive();
    return;
  }
  // Overwritten by the next datagram, so a handler that keeps bytes must copy them, as
  // race_info_handle does with the digest.
  static uint8_t buffer[NET_RECEIVE_SIZE];
  for (;;) {
    UdpAddress sender;
    int n = udp_receive(c.socket, buffer, sizeof buffer, &sender);
    // Only a negative result ends the loop; an empty datagram goes on to net_dispatch, which drops
    // it.
    if (n < 0) break;
    net_dispatch(buffer, n, &sender);
    if (c.socket == -1) return;
  }
  if (udp_error) net_text_print(udp_error);
}

void net_dispatch(const uint8_t* data, int length, const UdpAddress* sender) {
  NetClient& c = net_client;
  // Datagrams from any address other than the server's are ignored.
  if (length < 1 || !udp_address_same(sender, &c.server)) return;
  int type = data[0];
  int least = net_server_minimum_length(type);
  // A minimum of 0 marks a type the client does not take. The handlers read their fixed fields
  // without length tests, so this one has to come first.
  if (!least || length < least) return;
  // Relies on the numeric order of the types: those from NET_RACE_INFO to NET_RESTART need a slot.
  if (type >= NET_RACE_INFO && type <= NET_RESTART && c.slot == NET_NO_SLOT) return;
  NetReader r = net_reader(data + 1, static_cast<size_t>(length - 1));
  // These four begin with the race id, which is compared and then skipped, so their handlers start
  // behind it. Race info and restart are left out because they may bring a new id.
  if (type == NET_RIDER_INFO || type == NET_START || type == NET_TIME_SYNC || type == NET_RIDER_STATES) {
    if (net_get_u32(data + 1) != c.race_id) return;
    net_read_u32(&r);
  }
  // Most types count only in the states that expect them, so a repeated hello reply does nothing
  // once the state has moved on.
  int state = c.state;
  switch (type) {
    case NET_SERVER_FULL: net_text_print("Server is full\n"); break;
    case NET_HELLO_REPLY:
      if (state == NET_CONTACTING) hello_reply_handle(&r);
      break;
    case NET_RACE_INFO:
      if (state == NET_SENDING_INFO || state == NET_RESTARTING) race_info_handle(&r);
      break;
    case NET_RIDER_INFO:
      if (state == NET_TRACK_ACKNOWLEDGED || state == NET_RIDER_INFOS) rider_info_handle(&r);
      break;
    case NET_START:
      if (state == NET_TRACK_ACKNOWLEDGED || state == NET_RIDER_INFOS) start_handle(&r);
      break;
    case NET_TIME_SYNC:
      if (state == NET_WAITING_SYNC || state == NET_RACING) {
        uint32_t server_tick = net_read_u32(&r);
        uint32_t echoed = net_read_u32(&r);
        if (server_tick <= NET_TICK_LIMIT && echoed <= NET_TICK_LIMIT) clock_update(server_tick, echoed);
      }
      break;
    case NET_RIDER_STATES:
      if (state == NET_WAITING_SYNC || state == NET_RACING) rider_states_handle(&r);
      break;
    case NET_SERVER_VALUE: break;
    case NET_RESTART:
      if (state == NET_WAITING_SYNC || state == NET_RACING) {
        uint32_t race_id = net_read_u32(&r);
        // Only a higher id restarts: during race 7, an 8 does, while a repeated 7 changes nothing.
        if (race_id > c.race_id) {
          c.race_id = race_id;
          c.state = NET_RESTARTING;
        }
      }
      break;
    case NET_DISCONNECTED:
      console_print("Disconnected\n");
      net_reset();
      break;
    case NET_ERROR_TEXT: {
      char text[NET_RECEIVE_SIZE + 1];
      text_printable(text, sizeof text, data + 1, static_cast<size_t>(length - 1));
      net_text_print(text);
      // The disconnect packet then repeats each second until the server's answer leads to
      // net_reset.
      c.state = NET_DISCONNECTING;
      c.last_send = SEND_AT_ONCE;
      break;
    }
    case NET_RELIABLE: net_reliable_received(data, length); break;
    case NET_ACK: net_reliable_acknowledged(net_read_u32(&r)); break;
    default: break;
  }
}

void net_client_riders_clear() {
  NetClient& c = net_client;
  // This also zeroes each newest_tick; otherwise the low ticks of a new race would be dropped as
  // old.
  memset(c.riders, 0, sizeof c.riders);
  memset(c.lineup, 0, sizeof c.lineup);
  c.start_position = NET_NO_START_POSITION;
  c.last_info_slot = NET_NO_SLOT;
  c.server_tick = 0;
  c.server_tick_estimate = 0;
  c.last_gate_count = 0;
}

void net_reset() {
  NetClient& c = net_client;
  if (c.socket != -1) udp_close(c.socket);
  c.socket = -1;
  c.online = 0;
  c.slot = NET_NO_SLOT;
  c.start_position = NET_NO_START_POSITION;
  // Leaves net_step idle until net_connect sets an address again. The text itself stays in
  // connect_copy, which the next net_connect frees.
  c.server_name = nullptr;
  c.state = NET_CONTACTING;
  c.connection_id = 0;
  c.race_id = 0;
  c.duration = 0;
  c.laps = 0;
  c.gate_delay = 0;
  c.server_tick = 0;
  c.server_tick_estimate = 0;
  c.last_gate_count = 0;
  c.last_send = 0;
  c.info_changed = 0;
  c.no_arcade = 0;
  net_hooks.ghost_rules_set(10.0f, 1.5f);
  net_reliable_free();
  net_upload_stop();
  c.send_ready = 0;
  net_text_repeats_flush(1);
}

void net_disconnect() {
  NetClient& c = net_client;
  // Without a socket only the reset runs, which still cancels a connection that net_step has not
  // begun.
  if (c.socket != -1) {
    uint8_t packet[9];
    net_disconnect_build(packet, own_slot(), c.connection_id);
    if (send(packet, sizeof packet) < 0 && udp_error)
      net_send_error_print();
    else
      console_print("Disconnecting\n");
    udp_close(c.socket);
    // Marked closed here so that net_reset does not close the same socket twice.
    c.socket = -1;
    c.online = 0;
  }
  net_reset();
}

void net_restart_request() {
  NetClient& c = net_client;
  // Sent once and without a change of state; the client restarts only when the server's
  // NET_RESTART arrives.
  if (c.socket == -1 || c.state != NET_RACING) return;
  uint8_t packet[13];
  net_header_build(packet, NET_RESTART_REQUEST, own_slot(), c.connection_id, 1);
  if (send(packet, sizeof packet) < 0 && udp_error)
    net_send_error_print();
  else
    console_print("Requesting restart\n");
}

void net_connect(const char* address) {
  NetClient& c = net_client;
  size_t n = strlen(address) + 1;
  char* copy = static_cast<char*>(alloc_or_die(n));
  memcpy(copy, address, n);
  // Freed after copying, since address may point into the old copy.
  free(c.connect_copy);
  c.connect_copy = copy;
  c.server_name = copy;
}

void net_password_set(const char* password) {
  NetClient& c = net_client;
  if (c.password) {
    memset(c.password, 0, strlen(c.password));
    free(c.password);
    c.password = nullptr;
  }
  // Null and empty text both leave no password, and the hello then reports none.
  if (!password || !*password) return;
  size_t n = strlen(password) + 1;
  c.password = static_cast<char*>(alloc_or_die(n));
  memcpy(c.password, password, n);
}

void net_password_from(const char* option_value) {
  // A given option wins over the environment even when it is empty, which leaves the client
  // without a password.
  net_password_set(option_value ? option_value : getenv("VELMORA_PASSWORD"));
  // Once the client has its copy the variable goes, so that no program the
  // game starts (the file manager of "--open-home") inherits the secret.
  unsetenv("VELMORA_PASSWORD");
}
