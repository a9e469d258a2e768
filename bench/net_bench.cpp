// The network client's speed: one rider-states datagram of 21 entries (the
// most that fit in 1023 bytes) handed to the replayed riders' histories,
// beside a memcpy of the same bytes; the whole network work of one tick for
// a field of 160 riders (8 such datagrams, the resend step and the own
// rider's state sent); receiving over loopback straight from the socket and
// through the delay queue, with the bytes allocated per datagram; and the
// reorder list taking 256 early messages and delivering them.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/game_hooks.h"
#include "core/main_loop.h"
#include "core/race_state.h"
#include "net/client.h"
#include "net/hooks.h"
#include "net/lag.h"
#include "net/reliable.h"
#include "physics/rider.h"
#include "support/physics_harness.h"
#include "support/race_server_datagrams.h"

namespace {

const double TICK_SECONDS = 1.0 / 128;

struct Field {
  PhysicsHarness harness;  // the ground and the own rider, whose state is packed
  std::vector<std::unique_ptr<Rider>> riders;
  UdpAddress server{}, client{};
  int server_socket = -1;
  int sink_socket = -1;
  UdpAddress sink{};

  // A racing client with its own rider in slot 0 and replayed riders
  // (plain records: their states only go into the history) in slots
  // 1..159, its socket bound so the benchmark can send to it, the server a
  // loopback socket the client's datagrams go to.
  Field() {
    game_hooks_install();
    harness.add_rider(0, "yz250(2012)", 64, 64);
    for (int slot = 1; slot < RACE_SLOTS; slot++) {
      riders.push_back(std::make_unique<Rider>());
      race_state.riders[slot] = riders.back().get();
      race_state.kinds[slot] = RIDER_REPLAYED;
    }
    server_socket = udp_open_loopback(&server);
    NetClient& c = net_client;
    c.socket = udp_open_loopback(&client);
    c.online = 1;
    c.server = server;
    c.server_name = c.connect_address;
    c.state = NET_RACING;
    c.slot = 0;
    c.start_position = 0;
    c.race_id = 7;
    main_loop.app_time = 100;
  }
  ~Field() {
    net_reset();
    udp_close(server_socket);
    for (int slot = 1; slot < RACE_SLOTS; slot++) race_state.riders[slot] = nullptr;
  }
  void newest_clear() {
    for (NetRiderInfo& info : net_client.riders) info.newest_tick = 0;
  }
  void drain_server() {
    uint8_t buffer[2048];
    UdpAddress from;
    while (udp_receive(server_socket, buffer, sizeof buffer, &from) >= 0) {
    }
  }
};

Bytes states_datagram(int first_slot, int count, uint32_t tick) {
  std::vector<ServerStateEntry> entries;
  for (int i = 0; i < count; i++) {
    ServerStateEntry e;
    e.slot = static_cast<uint16_t>(first_slot + i);
    e.ping = 6;
    e.tick = tick;
    for (int k = 0; k < 39; k++) e.frame[k] = static_cast<uint8_t>(k * 13 + i);
    entries.push_back(e);
  }
  return server_rider_states(7, tick, tick - 8, static_cast<uint32_t>(count), entries);
}

void BM_RiderStates21(benchmark::State& state) {
  Field field;
  Bytes datagram = states_datagram(1, 21, 5000);
  for (auto _ : state) {
    field.newest_clear();
    net_dispatch(datagram.data(), static_cast<int>(datagram.size()), &field.server);
  }
  state.SetItemsProcessed(state.iterations() * 21);
  state.counters["bytes"] = static_cast<double>(datagram.size());
}
BENCHMARK(BM_RiderStates21);

void BM_MemcpyOfTheSameBytes(benchmark::State& state) {
  Bytes datagram = states_datagram(1, 21, 5000);
  std::vector<uint8_t> out(datagram.size());
  for (auto _ : state) {
    memcpy(out.data(), datagram.data(), datagram.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 21);
}
BENCHMARK(BM_MemcpyOfTheSameBytes);

// 160 riders: 159 remote entries in 8 datagrams, then the tick's net_step
// (the socket polled, the resend step with a message waiting, the own
// rider's state packed and sent).
void BM_TickOf160Riders(benchmark::State& state) {
  Field field;
  std::vector<Bytes> datagrams;
  for (int first = 1; first < RACE_SLOTS; first += 21)
    datagrams.push_back(states_datagram(first, std::min(21, RACE_SLOTS - first), 5000));
  net_send_reliable(19, "waiting", 7);
  net_client.outgoing->next_send = 1e9;
  int ticks = 0;
  for (auto _ : state) {
    field.newest_clear();
    for (const Bytes& d : datagrams) net_dispatch(d.data(), static_cast<int>(d.size()), &field.server);
    race_state.tick = 0;  // a multiple of 4: the rider state goes out
    net_client.last_send = 0;
    net_step();
    if (++ticks % 64 == 0) {
      state.PauseTiming();
      field.drain_server();
      state.ResumeTiming();
    }
  }
  state.counters["datagrams"] = static_cast<double>(datagrams.size());
  // The time of one tick's network work as a share of the tick.
  state.counters["tick_share"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * TICK_SECONDS,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TickOf160Riders);

// Per datagram over loopback: arg 0 straight from the socket, arg 1 through
// the delay queue (each batch handled in the next frame).
void BM_Receive(benchmark::State& state) {
  Field field;
  const bool lagged = state.range(0) == 1;
  net_client.lag = lagged ? 0.001 : 0;
  Bytes sync = server_time_sync(7, 5000, 0);
  const int batch = 64;
  auto send_batch = [&] {
    for (int i = 0; i < batch; i++)
      udp_send(field.server_socket, sync.data(), static_cast<int>(sync.size()), &field.client);
  };
  // Warm up: the queue is laid out on first use.
  send_batch();
  net_receive();
  main_loop.app_time += 1;
  net_receive();
  size_t allocated = mallinfo2().uordblks;
  for (auto _ : state) {
    state.PauseTiming();
    send_batch();
    main_loop.app_time += 1;
    state.ResumeTiming();
    net_receive();
  }
  state.SetItemsProcessed(state.iterations() * batch);
  state.counters["allocated_per_datagram"] =
      static_cast<double>(mallinfo2().uordblks - allocated) / static_cast<double>(state.iterations() * batch);
  net_client.lag = 0;
  if (net_client.delay) net_client.delay->count = 0;
}
BENCHMARK(BM_Receive)->Arg(0)->Arg(1);

// 256 messages arrive ahead of the one expected, then it comes: every one
// is acknowledged, held in order and delivered.
void BM_ReorderHold256(benchmark::State& state) {
  Field field;
  std::vector<Bytes> early;
  for (uint32_t s = 1; s <= 256; s++) early.push_back(server_reliable(s, 99, payload_text("held")));
  Bytes first = server_reliable(0, 99, payload_text("first"));
  for (auto _ : state) {
    net_client.next_in_sequence = 0;
    for (const Bytes& m : early) net_reliable_received(m.data(), static_cast<int>(m.size()));
    net_reliable_received(first.data(), static_cast<int>(first.size()));
    state.PauseTiming();
    field.drain_server();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 257);
}
BENCHMARK(BM_ReorderHold256);

}  // namespace

BENCHMARK_MAIN();
