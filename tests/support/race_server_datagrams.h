// The race server's side of the protocol, for the loopback race server of
// the tests, its program and the fuzz seeds: builders of every datagram a
// server sends, and a decoder of what a client sends. Plain bytes, no
// socket and no game code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct ServerStateEntry {
  uint16_t slot;
  uint16_t ping;
  uint32_t tick;
  uint8_t frame[39];
};

struct ServerGateEntry {
  uint32_t slot, gate, tick;
};

void bytes_put_u32(Bytes* out, uint32_t value);
void bytes_put_u16(Bytes* out, uint16_t value);
void bytes_put_text(Bytes* out, const std::string& text);
uint32_t bytes_u32(const Bytes& bytes, size_t at);  // 0 past the end

Bytes server_full();
Bytes server_hello_reply(uint32_t slot, uint32_t connection_id, uint32_t version);
Bytes server_race_info(uint32_t race_id, uint32_t duration, uint32_t laps, uint32_t drop_delay,
                       const uint8_t digest[20], const std::string& track);
Bytes server_rider_info(uint32_t race_id, uint32_t slot, const std::string& text);
Bytes server_start(uint32_t race_id, uint32_t position, const std::string& text);
Bytes server_time_sync(uint32_t race_id, uint32_t server_tick, uint32_t echoed);
// count is the announced entry count; the entries written may differ.
Bytes server_rider_states(uint32_t race_id, uint32_t server_tick, uint32_t echoed, uint32_t count,
                          const std::vector<ServerStateEntry>& entries);
Bytes server_value(uint32_t value);
Bytes server_restart(uint32_t race_id);
Bytes server_disconnected();
Bytes server_error_text(const std::string& text);
Bytes server_reliable(uint32_t sequence, int kind, const Bytes& payload);
Bytes server_ack(uint32_t sequence);

// Reliable payloads.
Bytes payload_text(const std::string& text);
Bytes payload_gate_times(uint32_t race_id, uint32_t count, const std::vector<ServerGateEntry>& entries);

// What a client datagram says, by its type.
struct ClientDatagram {
  int type = -1;
  uint32_t slot = 0, connection_id = 0;
  uint32_t value = 0;     // race id (5, 7, 9, 11, 14), the value (13), sequence (17, 18), proof (3)
  uint32_t extra = 0;     // the bike acknowledgment's slot; the server tick (11); the nonce (3)
  uint32_t own_tick = 0;  // the rider state's race tick
  int kind = -1;          // of a reliable message
  Bytes payload;          // reliable payload; client info text; the frame (11)
  int password_flag = 0;  // hello
  uint32_t protocol = 0;  // hello
  bool well_formed = false;
};

ClientDatagram client_datagram_decode(const Bytes& bytes);
