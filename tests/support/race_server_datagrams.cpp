/*
 * Builds server datagrams byte by byte and takes client datagrams apart, with a leading type byte
 * and integers low byte first in both directions. A builder starts from the type byte and appends
 * its fields in wire order, so the order of the append calls is the format. A closing text or
 * payload has no length field and runs to the end of the datagram. The decoder works from fixed
 * offsets and takes input of any length: fields cut short read as zero, and the verdict on the
 * length is left in well_formed.
 */
#include "support/race_server_datagrams.h"

#include <cstring>

// The shifts fix the byte order on any machine: 4711 (0x1267) goes out as 67 12 00 00.
void bytes_put_u32(Bytes* out, uint32_t value) {
  for (int i = 0; i < 4; i++) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void bytes_put_u16(Bytes* out, uint16_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

void bytes_put_text(Bytes* out, const std::string& text) { out->insert(out->end(), text.begin(), text.end()); }

// A field not wholly inside gives 0 even when some of its bytes are there: with 13 bytes, offset 9
// reads the last four and offset 10 gives 0. Only the length tells this from a real 0.
uint32_t bytes_u32(const Bytes& bytes, size_t at) {
  if (at + 4 > bytes.size()) return 0;
  // The casts come before the shifts because a byte would otherwise be promoted to int, where a
  // top byte of 128 or more doesn't fit after a shift by 24.
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

namespace {

Bytes typed(int type) { return Bytes{static_cast<uint8_t>(type)}; }

}  // namespace

Bytes server_full() { return typed(1); }

Bytes server_hello_reply(uint32_t slot, uint32_t connection_id, uint32_t version) {
  Bytes out = typed(2);
  bytes_put_u32(&out, slot);
  bytes_put_u32(&out, connection_id);
  bytes_put_u32(&out, version);
  return out;
}

Bytes server_race_info(uint32_t race_id, uint32_t duration, uint32_t laps, uint32_t drop_delay,
                       const uint8_t digest[20], const std::string& track) {
  Bytes out = typed(4);
  bytes_put_u32(&out, race_id);
  bytes_put_u32(&out, duration);
  bytes_put_u32(&out, laps);
  bytes_put_u32(&out, drop_delay);
  // digest must point to 20 readable bytes; they take offsets 17 to 36, so the track name starts
  // at 37.
  out.insert(out.end(), digest, digest + 20);
  bytes_put_text(&out, track);
  return out;
}

Bytes server_rider_info(uint32_t race_id, uint32_t slot, const std::string& text) {
  Bytes out = typed(6);
  bytes_put_u32(&out, race_id);
  bytes_put_u32(&out, slot);
  bytes_put_text(&out, text);
  return out;
}

Bytes server_start(uint32_t race_id, uint32_t position, const std::string& text) {
  Bytes out = typed(8);
  bytes_put_u32(&out, race_id);
  bytes_put_u32(&out, position);
  bytes_put_text(&out, text);
  return out;
}

Bytes server_time_sync(uint32_t race_id, uint32_t server_tick, uint32_t echoed) {
  Bytes out = typed(10);
  bytes_put_u32(&out, race_id);
  bytes_put_u32(&out, server_tick);
  bytes_put_u32(&out, echoed);
  return out;
}

Bytes server_rider_states(uint32_t race_id, uint32_t server_tick, uint32_t echoed, uint32_t count,
                          const std::vector<ServerStateEntry>& entries) {
  Bytes out = typed(11);
  bytes_put_u32(&out, race_id);
  bytes_put_u32(&out, server_tick);
  bytes_put_u32(&out, echoed);
  bytes_put_u32(&out, count);
  // Fields are written singly because a copy of the whole struct could carry padding along. An
  // entry takes 2 + 2 + 4 + 39 = 47 bytes after a head of 17, so 21 entries make 1004 bytes.
  for (const ServerStateEntry& e : entries) {
    bytes_put_u16(&out, e.slot);
    bytes_put_u16(&out, e.ping);
    bytes_put_u32(&out, e.tick);
    out.insert(out.end(), e.frame, e.frame + 39);
  }
  return out;
}

Bytes server_value(uint32_t value) {
  Bytes out = typed(13);
  bytes_put_u32(&out, value);
  return out;
}

Bytes server_restart(uint32_t race_id) {
  Bytes out = typed(14);
  bytes_put_u32(&out, race_id);
  return out;
}

Bytes server_disconnected() { return typed(15); }

Bytes server_error_text(const std::string& text) {
  Bytes out = typed(16);
  bytes_put_text(&out, text);
  return out;
}

Bytes server_reliable(uint32_t sequence, int kind, const Bytes& payload) {
  Bytes out = typed(17);
  bytes_put_u32(&out, sequence);
  out.push_back(static_cast<uint8_t>(kind));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

Bytes server_ack(uint32_t sequence) {
  Bytes out = typed(18);
  bytes_put_u32(&out, sequence);
  return out;
}

Bytes payload_text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes payload_gate_times(uint32_t race_id, uint32_t count, const std::vector<ServerGateEntry>& entries) {
  Bytes out;
  bytes_put_u32(&out, race_id);
  bytes_put_u32(&out, count);
  // count goes out as given, without a check against entries; an entry adds 12 bytes after the
  // first 8.
  for (const ServerGateEntry& e : entries) {
    bytes_put_u32(&out, e.slot);
    bytes_put_u32(&out, e.gate);
    bytes_put_u32(&out, e.tick);
  }
  return out;
}

ClientDatagram client_datagram_decode(const Bytes& b) {
  ClientDatagram d;
  if (b.empty()) return d;
  d.type = b[0];
  size_t n = b.size();
  // Sets a minimum length only; the cases with a fixed size overwrite well_formed with an exact
  // test afterwards.
  auto header = [&](size_t least) {
    d.slot = bytes_u32(b, 1);
    d.connection_id = bytes_u32(b, 5);
    d.well_formed = n >= least;
  };
  switch (d.type) {
    // A hello carries no slot or connection id, so header() isn't used and offset 5 holds the
    // value instead.
    case 0:
      d.password_flag = n > 1 ? b[1] : 0;
      d.value = bytes_u32(b, 5);
      d.protocol = bytes_u32(b, 9);
      d.well_formed = n == 13;
      break;
    case 3:
      header(41);
      d.value = bytes_u32(b, 9);
      d.extra = bytes_u32(b, 17);
      if (n > 41) d.payload.assign(b.begin() + 41, b.end());
      break;
    case 5:
    case 9:
    case 13:
    case 14:
      header(13);
      d.value = bytes_u32(b, 9);
      d.well_formed = n == 13;
      break;
    case 7:
      header(17);
      d.value = bytes_u32(b, 9);
      d.extra = bytes_u32(b, 13);
      d.well_formed = n == 17;
      break;
    case 11:
      header(60);
      d.value = bytes_u32(b, 9);
      d.extra = bytes_u32(b, 13);
      d.own_tick = bytes_u32(b, 17);
      // The frame is the 39 bytes from offset 21 to 59. A longer datagram still yields it, though
      // well_formed is then false.
      if (n >= 60) d.payload.assign(b.begin() + 21, b.begin() + 60);
      d.well_formed = n == 60;
      break;
    case 15:
      header(9);
      d.well_formed = n == 9;
      break;
    case 17:
      header(14);
      d.value = bytes_u32(b, 9);
      // -1 marks a missing kind, as 0 could be a sent one. Exactly 14 bytes is a well-formed
      // message with an empty payload.
      d.kind = n > 13 ? b[13] : -1;
      if (n > 14) d.payload.assign(b.begin() + 14, b.end());
      break;
    case 18:
      header(13);
      d.value = bytes_u32(b, 9);
      d.well_formed = n == 13;
      break;
    // An unknown type keeps its number, with well_formed still false.
    default: break;
  }
  return d;
}
