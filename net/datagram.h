// The bytes of the race protocol: a bounded reader for the server's
// datagrams (outside input: a read past the end gives 0 and marks the
// reader failed, never a byte beyond it), a writer for the client's, and the
// builders of every datagram the client sends. All numbers are unsigned
// little-endian; texts run to the end of the datagram without a terminator.
#pragma once

#include <cstddef>
#include <cstdint>

enum NetPacketType {
  // Client to server.
  NET_HELLO = 0,
  NET_CLIENT_INFO = 3,
  NET_TRACK_ACK = 5,
  NET_BIKE_ACK = 7,
  NET_READY = 9,
  NET_RIDER_STATE = 11,
  NET_RESTART_REQUEST = 13,
  NET_RESTART_ACK = 14,
  NET_DISCONNECT = 15,
  // Server to client.
  NET_SERVER_FULL = 1,
  NET_HELLO_REPLY = 2,
  NET_RACE_INFO = 4,
  NET_RIDER_INFO = 6,
  NET_START = 8,
  NET_TIME_SYNC = 10,
  NET_RIDER_STATES = 11,
  NET_SERVER_VALUE = 13,
  NET_RESTART = 14,
  NET_DISCONNECTED = 15,
  NET_ERROR_TEXT = 16,
  // Both ways.
  NET_RELIABLE = 17,
  NET_ACK = 18,
};

enum {
  NET_PROTOCOL_VERSION = 23,
  NET_SERVER_VERSION = 6,
  NET_RECEIVE_SIZE = 1023,   // the most of a datagram the client reads
  NET_FRAME_SIZE = 39,       // a packed StateFrame
  NET_STATE_ENTRY_SIZE = 47, // u16 slot, u16 ping, u32 tick, frame
  NET_STATE_ENTRIES_AT = 17,
  NET_RIDER_STATE_SIZE = 60,
  NET_RELIABLE_HEADER = 14,  // client to server
  NET_RELIABLE_PAYLOAD = 466,
  NET_RELIABLE_MAX = NET_RELIABLE_HEADER + NET_RELIABLE_PAYLOAD,
  NET_SERVER_RELIABLE_HEADER = 6,  // server to client
  NET_CONFIG_BYTES = 20,
  NET_CLIENT_INFO_HEADER = 41,
};

// Kinds of reliable message.
enum ReliableKind { RELIABLE_CLIENT_INFO = 3, RELIABLE_CHAT = 19, RELIABLE_GATE_TIMES = 21, RELIABLE_COMMAND = 24 };

struct NetReader {
  const uint8_t* data;
  size_t length;
  size_t at;
  int failed;  // a read went past the end
};

NetReader net_reader(const void* data, size_t length);
uint8_t net_read_u8(NetReader* reader);
uint16_t net_read_u16(NetReader* reader);
uint32_t net_read_u32(NetReader* reader);
// The next n bytes in place, or null (and failed) when fewer are left.
const uint8_t* net_read_bytes(NetReader* reader, size_t n);
size_t net_reader_left(const NetReader* reader);

// Little-endian stores into a buffer the caller sized.
void net_put_u32(uint8_t* at, uint32_t value);
void net_put_u16(uint8_t* at, uint16_t value);
uint32_t net_get_u32(const uint8_t* at);

// The least length a server datagram of a type must have before any of its
// fields is read; 0 for a type the client does not take.
int net_server_minimum_length(int type);

// The password proof: 0 without a password; else the first four bytes
// d0..d3 of the RIPEMD-160 digest of the password followed by the
// connection id (4 little-endian bytes), as the number that is stored
// little-endian as d3, d2, d1, d0.
uint32_t net_password_proof(const char* password, uint32_t connection_id);

// Builders of the client's datagrams; each returns the length written.
int net_hello_build(uint8_t out[13], int password_set, uint32_t config_value);
int net_client_info_build(uint8_t* out, uint32_t slot, uint32_t connection_id, uint32_t proof, uint32_t config_value,
                          uint32_t nonce, const uint8_t config_bytes[NET_CONFIG_BYTES], const char* text, int length);
// Types 5, 9 and 14 carry the race id, 13 the value 1 in its place (13 bytes).
int net_header_build(uint8_t out[13], int type, uint32_t slot, uint32_t connection_id, uint32_t value);
int net_bike_ack_build(uint8_t out[17], uint32_t slot, uint32_t connection_id, uint32_t race_id, uint32_t info_slot);
int net_rider_state_build(uint8_t out[NET_RIDER_STATE_SIZE], uint32_t slot, uint32_t connection_id, uint32_t race_id,
                          uint32_t server_tick, uint32_t race_tick, const uint8_t frame[NET_FRAME_SIZE]);
int net_disconnect_build(uint8_t out[9], uint32_t slot, uint32_t connection_id);
// A reliable message: the payload is cut at 466 bytes.
int net_reliable_build(uint8_t out[NET_RELIABLE_MAX], uint32_t slot, uint32_t connection_id, uint32_t sequence,
                       int kind, const void* payload, int length);
int net_ack_build(uint8_t out[13], uint32_t slot, uint32_t connection_id, uint32_t sequence);
