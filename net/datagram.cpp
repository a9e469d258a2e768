/*
 * Turns the race protocol's datagrams into numbers and back, without touching a socket or any
 * shared state. Incoming bytes go through a NetReader, whose number reads all pass through
 * net_read_bytes, so one bounds check covers them. Outgoing datagrams are written at fixed offsets
 * into a buffer the caller provides, and each builder returns the length to send. The builders for
 * fixed 13-byte messages share net_header_build, and the bike acknowledgment and rider state
 * append their own fields to it.
 */
#include "net/datagram.h"

#include <cstring>

#include "files/ripemd160.h"

// The reader only points into the caller's buffer, which must outlive it and every pointer
// net_read_bytes returns.
NetReader net_reader(const void* data, size_t length) {
  return NetReader{static_cast<const uint8_t*>(data), length, 0, 0};
}

const uint8_t* net_read_bytes(NetReader* reader, size_t n) {
  // Comparing n with the bytes left, rather than at + n with the length, cannot wrap, because at
  // never passes length. With length 13 and at 9, a read of 4 succeeds and moves at to 13; a
  // further read of 1 fails. Failure is sticky: later reads fail too, even ones that would fit.
  if (reader->failed || n > reader->length - reader->at) {
    reader->failed = 1;
    return nullptr;
  }
  const uint8_t* at = reader->data + reader->at;
  reader->at += n;
  return at;
}

uint8_t net_read_u8(NetReader* reader) {
  const uint8_t* at = net_read_bytes(reader, 1);
  return at ? at[0] : 0;
}

uint16_t net_read_u16(NetReader* reader) {
  const uint8_t* at = net_read_bytes(reader, 2);
  return at ? static_cast<uint16_t>(at[0] | at[1] << 8) : 0;
}

// A 0 may be a real value or a failed read; only the reader's failed flag tells them apart.
uint32_t net_read_u32(NetReader* reader) {
  const uint8_t* at = net_read_bytes(reader, 4);
  return at ? net_get_u32(at) : 0;
}

size_t net_reader_left(const NetReader* reader) { return reader->failed ? 0 : reader->length - reader->at; }

void net_put_u32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
  at[2] = static_cast<uint8_t>(value >> 16);
  at[3] = static_cast<uint8_t>(value >> 24);
}

void net_put_u16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

uint32_t net_get_u32(const uint8_t* at) {
  // Each byte is widened to unsigned before shifting, since a top byte of 128 or more shifted by
  // 24 would not fit a signed int.
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

// Lengths include the type byte: 13 is the type plus 12 bytes of fields. Rider states need 17, the
// offset of the first entry, so a datagram with no entries passes.
int net_server_minimum_length(int type) {
  switch (type) {
    case NET_SERVER_FULL:
    case NET_DISCONNECTED:
    case NET_ERROR_TEXT: return 1;
    case NET_HELLO_REPLY: return 13;
    case NET_RACE_INFO: return 37;
    case NET_RIDER_INFO:
    case NET_START: return 9;
    case NET_TIME_SYNC: return 13;
    case NET_RIDER_STATES: return 17;
    case NET_SERVER_VALUE:
    case NET_RESTART: return 5;
    case NET_RELIABLE: return 6;
    case NET_ACK: return 5;
    default: return 0;
  }
}

uint32_t net_password_proof(const char* password, uint32_t connection_id) {
  if (!password) return 0;
  uint8_t id[4];
  net_put_u32(id, connection_id);
  Ripemd160Context context;
  ripemd160_init(&context);
  // The password's terminating zero is not hashed.
  ripemd160_update(&context, password, strlen(password));
  ripemd160_update(&context, id, 4);
  ripemd160_final(&context);
  const uint8_t* d = context.digest;
  uint32_t proof = static_cast<uint32_t>(d[3]) | static_cast<uint32_t>(d[2]) << 8 |
                   static_cast<uint32_t>(d[1]) << 16 | static_cast<uint32_t>(d[0]) << 24;
  // The digest of the secret is no longer needed once the proof is taken.
  memset(&context, 0, sizeof context);
  return proof;
}

int net_hello_build(uint8_t out[13], int password_set, uint32_t config_value) {
  // Bytes 2 to 4 are never assigned below, so this makes them go out as 0.
  memset(out, 0, 13);
  out[0] = NET_HELLO;
  out[1] = password_set ? 1 : 0;
  net_put_u32(out + 5, config_value);
  net_put_u32(out + 9, NET_PROTOCOL_VERSION);
  return 13;
}

// The text starts at 41, which is 21 plus the 20 config bytes. Its length is not checked here: it
// must not be negative, and out must hold 41 + length bytes.
int net_client_info_build(uint8_t* out, uint32_t slot, uint32_t connection_id, uint32_t proof, uint32_t config_value,
                          uint32_t nonce, const uint8_t config_bytes[NET_CONFIG_BYTES], const char* text, int length) {
  out[0] = NET_CLIENT_INFO;
  net_put_u32(out + 1, slot);
  net_put_u32(out + 5, connection_id);
  net_put_u32(out + 9, proof);
  net_put_u32(out + 13, config_value);
  net_put_u32(out + 17, nonce);
  memcpy(out + 21, config_bytes, NET_CONFIG_BYTES);
  memcpy(out + NET_CLIENT_INFO_HEADER, text, static_cast<size_t>(length));
  return NET_CLIENT_INFO_HEADER + length;
}

int net_header_build(uint8_t out[13], int type, uint32_t slot, uint32_t connection_id, uint32_t value) {
  out[0] = static_cast<uint8_t>(type);
  net_put_u32(out + 1, slot);
  net_put_u32(out + 5, connection_id);
  net_put_u32(out + 9, value);
  return 13;
}

int net_bike_ack_build(uint8_t out[17], uint32_t slot, uint32_t connection_id, uint32_t race_id, uint32_t info_slot) {
  net_header_build(out, NET_BIKE_ACK, slot, connection_id, race_id);
  net_put_u32(out + 13, info_slot);
  return 17;
}

int net_rider_state_build(uint8_t out[NET_RIDER_STATE_SIZE], uint32_t slot, uint32_t connection_id, uint32_t race_id,
                          uint32_t server_tick, uint32_t race_tick, const uint8_t frame[NET_FRAME_SIZE]) {
  net_header_build(out, NET_RIDER_STATE, slot, connection_id, race_id);
  net_put_u32(out + 13, server_tick);
  net_put_u32(out + 17, race_tick);
  // The frame fills bytes 21 to 59, ending exactly at the size of 60.
  memcpy(out + 21, frame, NET_FRAME_SIZE);
  return NET_RIDER_STATE_SIZE;
}

int net_disconnect_build(uint8_t out[9], uint32_t slot, uint32_t connection_id) {
  out[0] = NET_DISCONNECT;
  net_put_u32(out + 1, slot);
  net_put_u32(out + 5, connection_id);
  return 9;
}

int net_reliable_build(uint8_t out[NET_RELIABLE_MAX], uint32_t slot, uint32_t connection_id, uint32_t sequence,
                       int kind, const void* payload, int length) {
  if (length < 0) length = 0;
  // A payload of 600 bytes is cut to 466 without an error, and the returned length is then 480.
  if (length > NET_RELIABLE_PAYLOAD) length = NET_RELIABLE_PAYLOAD;
  out[0] = NET_RELIABLE;
  net_put_u32(out + 1, slot);
  net_put_u32(out + 5, connection_id);
  net_put_u32(out + 9, sequence);
  out[13] = static_cast<uint8_t>(kind);
  // An empty message never reads payload, so it may be null then.
  if (length) memcpy(out + NET_RELIABLE_HEADER, payload, static_cast<size_t>(length));
  return NET_RELIABLE_HEADER + length;
}

int net_ack_build(uint8_t out[13], uint32_t slot, uint32_t connection_id, uint32_t sequence) {
  return net_header_build(out, NET_ACK, slot, connection_id, sequence);
}
