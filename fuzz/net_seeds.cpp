/*
 * Makes the inputs of the network client's fuzz target: four bytes that set up the client, then
 * length-prefixed server datagrams. Most seeds put the client straight into the state where one
 * kind of datagram matters, so its handler is reached without the exchange before it. The last
 * seed plays a connection through from the first contact to a restart.
 */
#include "fuzz/net_seeds.h"

#include <cstring>

#include "support/race_server_datagrams.h"

namespace {

// State index (0 contacting, 1 info, 2 track acknowledged, 3 rider infos,
// 4 waiting for the clock, 5 racing, 6 restarting, 7 disconnecting), slot,
// race id, lag and loss.
std::string header(int state_index, int slot, int race_id, int lag_loss) {
  return std::string{static_cast<char>(state_index), static_cast<char>(slot), static_cast<char>(race_id),
                     static_cast<char>(lag_loss)};
}

std::string framed(const Bytes& datagram, bool second = false) {
  size_t n = datagram.size();
  // The low length byte goes first and the top bit of the high byte marks the second socket, which
  // leaves 15 bits for the length: 300 is 2C 01, or 2C 81 from the second socket.
  std::string out{static_cast<char>(n & 0xFF), static_cast<char>(((n >> 8) & 0x7F) | (second ? 0x80 : 0))};
  out.append(datagram.begin(), datagram.end());
  return out;
}

Bytes frame_entries_datagram() {
  std::vector<ServerStateEntry> entries;
  // The slots are deliberately out of order, and their ticks follow them: 101, 103, 100, 102.
  for (uint16_t slot : {1, 3, 0, 2}) {
    ServerStateEntry e;
    e.slot = slot;
    e.ping = 4;
    e.tick = 100u + slot;
    for (int i = 0; i < 39; i++) e.frame[i] = static_cast<uint8_t>(i * 7 + slot);
    entries.push_back(e);
  }
  return server_rider_states(7, 120, 96, 4, entries);
}

}  // namespace

bool net_seeds(const char* target, std::vector<std::string>* seeds) {
  if (strcmp(target, "net_dispatch") != 0) return false;
  uint8_t digest[20];
  // Bytes 1 to 20, the same digest the target's stub returns for the track; keep the two equal, or
  // the race info no longer matches it.
  for (int i = 0; i < 20; i++) digest[i] = static_cast<uint8_t>(i + 1);
  std::vector<std::pair<std::string, Bytes>> one = {
      {header(0, 3, 0, 0), server_hello_reply(3, 77, 6)},
      {header(0, 3, 0, 0), server_full()},
      {header(1, 3, 0, 0), server_race_info(7, 7680, 2, 1280, digest, "quarnridge")},
      {header(2, 5, 7, 0), server_rider_info(7, 9, "kx125|b|k|w|h\n12\nAda")},
      {header(3, 5, 7, 0), server_start(7, 4, "yz250|a|b|c|d\n42\nMe")},
      {header(4, 5, 7, 0), server_time_sync(7, 500, 480)},
      {header(5, 5, 7, 0), frame_entries_datagram()},
      {header(5, 5, 7, 0), server_value(3)},
      {header(5, 5, 7, 0), server_restart(9)},
      {header(5, 5, 7, 0), server_disconnected()},
      {header(5, 5, 7, 0), server_error_text("Kicked \x1b[31mout\x1b[0m\n")},
      {header(5, 5, 7, 0), server_reliable(0, 19, payload_text("hello there"))},
      {header(5, 5, 7, 0), server_reliable(0, 21, payload_gate_times(7, 2, {{1, 0, 900}, {3, 1, 950}}))},
      {header(5, 5, 7, 0), server_reliable(0, 24, payload_text("knockout 3 5"))},
      {header(5, 5, 7, 0), server_ack(0)},
  };
  for (const auto& seed : one) seeds->push_back(seed.first + framed(seed.second));

  // A whole connection, in order, with lag and loss, and copies from the
  // second socket.
  std::string whole = header(0, 3, 0, 0x32);
  // The header's 0x32 gives a lag of 3 * 0.01 = 0.03 seconds and a loss setting of 2 * 6 = 12.
  whole += framed(server_hello_reply(5, 77, 6));
  whole += framed(server_race_info(7, 0, 3, 1280, digest, "quarnridge"));
  whole += framed(server_rider_info(7, 1, "kx125\n1\nA"));
  whole += framed(server_rider_info(7, 3, "kx125\n3\nC"));
  whole += framed(server_start(7, 0, "yz250\n5\nMe"));
  // The same time sync comes from the second socket first; the client must ignore that copy and
  // act on the next one.
  whole += framed(server_time_sync(7, 10, 0), true);
  whole += framed(server_time_sync(7, 10, 0));
  whole += framed(frame_entries_datagram());
  // The numbers run 2, 0, 1, 300, so the same text arrives out of order and then after a wide gap.
  for (uint32_t s : {2u, 0u, 1u, 300u}) whole += framed(server_reliable(s, 24, payload_text("off_course_bias 4.5")));
  whole += framed(server_restart(8));
  seeds->push_back(whole);
  return true;
}
