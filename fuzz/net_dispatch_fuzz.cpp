// Fuzzes the network client's handling of server datagrams. The input's
// first four bytes choose the client's state, its slot, the race id and the
// simulated lag and loss; the rest is datagrams, each a 16-bit little-endian
// length and its bytes (with the length's top bit set it comes from a second
// socket, which the client must ignore). Every datagram goes over loopback
// from the server's address into the client's socket and through
// net_receive, so the receive loop, the delay queue, the sender check and
// every handler see it. The race restart, the track check and the other
// outside operations are fast stubs; a few slots hold zeroed rider records
// of each kind.
#include <cstdint>
#include <cstring>

#include "core/main_loop.h"
#include "core/race_state.h"
#include "net/client.h"
#include "net/hooks.h"
#include "net/lag.h"
#include "physics/rider.h"

namespace {

const int STATES[8] = {0, 3, 5, 7, 9, 11, 14, 15};
const uint8_t DIGEST[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

void restart_stub() {}
const uint8_t* digest_stub() { return DIGEST; }
const char* track_stub(const char* name) { return strcmp(name, "quarnridge") == 0 ? "quarnridge" : nullptr; }
void history_clear_stub() {}
int history_sum = 0;
void history_add_stub(int slot, const uint8_t* frame, int tick) { history_sum += slot + frame[38] + tick; }
void frame_pack_stub(Rider*, uint8_t* frame) { memset(frame, 0, 39); }
int recording_stub() { return 1; }
void demo_text_stub(const char* text, int length, int) { history_sum += length ? text[length - 1] : 0; }
void classify_stub() {}
float window = 10, factor = 1.5f;
void ghost_set_stub(float w, float f) {
  window = w;
  factor = f;
}
float window_stub() { return window; }
float factor_stub() { return factor; }
int gates_stub(const Rider* rider) { return rider->gates_passed; }
int gate_time_stub(const Rider*, int) { return 0; }
void gate_set_stub(Rider* rider, int k, int tick) { rider->gates_passed = k + tick % 3; }
void truncate_stub(Rider* rider, int k) { rider->gates_passed = k; }
void player_stub(NetPlayerInfo* info) { *info = NetPlayerInfo{"b", "", "", "", "", "1", "n"}; }
int zero_stub() { return 0; }
int one_stub() { return 1; }

struct Fixture {
  int server_socket = -1, second_socket = -1;
  UdpAddress server{}, second{};
  Rider riders[4];
  Fixture() {
    server_socket = udp_open_loopback(&server);
    second_socket = udp_open_loopback(&second);
    net_hooks = NetHooks{restart_stub,  digest_stub,   track_stub,     history_clear_stub, history_add_stub,
                         frame_pack_stub, recording_stub, demo_text_stub, classify_stub,   ghost_set_stub,
                         window_stub,   factor_stub,   gates_stub,     gate_time_stub,     gate_set_stub,
                         truncate_stub, player_stub,   zero_stub,      one_stub,           one_stub};
    memset(static_cast<void*>(riders), 0, sizeof riders);
  }
  void drain(int socket) {
    uint8_t buffer[2048];
    UdpAddress from;
    while (udp_receive(socket, buffer, sizeof buffer, &from) >= 0) {
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture f;
  if (size < 4 || f.server_socket < 0 || f.second_socket < 0) return 0;
  NetClient& c = net_client;
  UdpAddress client_address;
  c.socket = udp_open_loopback(&client_address);
  if (c.socket < 0) return 0;
  c.server = f.server;
  c.server_name = c.connect_address;
  c.state = STATES[data[0] & 7];
  c.slot = data[1] >= 160 ? 160 : data[1];
  c.race_id = data[2];
  c.start_position = data[1] & 1 ? 160 : 0;
  c.lag = (data[3] >> 4) * 0.01;
  c.loss = (data[3] & 15) * 6;
  memset(&race_state, 0, sizeof race_state);
  const int kinds[4] = {RIDER_LOCAL, RIDER_REPLAYED, RIDER_ROBOT, RIDER_REPLAYED};
  for (int i = 0; i < 4; i++) {
    f.riders[i].gates_passed = 0;
    race_state.riders[i] = &f.riders[i];
    race_state.kinds[i] = kinds[i];
  }
  main_loop.app_time = 1.0;

  size_t at = 4;
  while (at + 2 <= size && c.socket != -1) {
    size_t length = static_cast<size_t>(data[at] | (data[at + 1] & 0x7F) << 8);
    bool second = data[at + 1] & 0x80;
    at += 2;
    if (length > size - at) length = size - at;
    udp_send(second ? f.second_socket : f.server_socket, data + at, static_cast<int>(length), &client_address);
    at += length;
    net_receive();
    main_loop.app_time += 1.0 / 128;
  }
  // Whatever the delay queue still holds is handled, then the connection
  // ends with nothing left behind for the next input.
  main_loop.app_time += 2.0;
  net_receive();
  net_reset();
  if (c.delay) c.delay->count = 0;
  c.lag = 0;
  c.loss = 0;
  memset(c.riders, 0, sizeof c.riders);
  f.drain(f.server_socket);
  return 0;
}
