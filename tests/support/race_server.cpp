/*
 * Plays the server of a race for one client over loopback UDP, with time moving only as poll is
 * told. A poll reads all waiting datagrams and lets handle move phase from hello through info,
 * race info, rider infos and start to racing. It then repeats the phase's message if due, sends
 * the ticks that are due and offers the front of the reliable queue. poll and send put their
 * datagrams through fault_pass, so a test can lose, cut, double or delay them by type. Nothing is
 * sent before a hello has named the client.
 */
#include "support/race_server.h"

#include <cstdio>
#include <cstring>

#include "files/ripemd160.h"

namespace {

const double TICK_SECONDS = 1.0 / 128;
const double RELIABLE_REPEAT_SECONDS = 0.5;
const size_t STATE_ENTRIES_MAX = 21;
const char SENDPART[] = "sendpart -";
const char NAMEFILE[] = "namefile ";

bool starts_with(const Bytes& bytes, const char* prefix) {
  size_t n = strlen(prefix);
  return bytes.size() >= n && memcmp(bytes.data(), prefix, n) == 0;
}

}  // namespace

RaceServer::RaceServer() { socket = udp_open_loopback(&address); }

RaceServer::~RaceServer() {
  if (socket >= 0) udp_close(socket);
  if (second_socket >= 0) udp_close(second_socket);
}

std::string RaceServer::address_text() const {
  char text[64];
  snprintf(text, sizeof text, "127.0.0.1:%d", port());
  return text;
}

bool RaceServer::fault_pass(std::map<int, RaceServerFault>& faults, std::vector<Held>& held, const Bytes& bytes,
                            std::vector<Bytes>* out) {
  int type = bytes.empty() ? -1 : bytes[0];
  // An entry for the datagram's first byte comes before the general one under -1, which also takes
  // empty datagrams.
  auto found = faults.find(type);
  if (found == faults.end()) found = faults.find(-1);
  Bytes b = bytes;
  bool pass = true;
  int copies = 1;
  bool hold = false;
  if (found != faults.end()) {
    RaceServerFault& f = found->second;
    // The count belongs to the entry, so the general one counts its types together. With
    // drop_every 3 the 3rd, 6th and 9th are lost. Dropping wins over the other faults, and a held
    // datagram comes out once even if it was to be doubled.
    f.seen++;
    std::uniform_real_distribution<double> share(0.0, 1.0);
    if (f.drop_every && f.seen % f.drop_every == 0) pass = false;
    if (f.drop_share > 0 && share(random) < f.drop_share) pass = false;
    if (f.truncate_to >= 0 && b.size() > static_cast<size_t>(f.truncate_to)) b.resize(static_cast<size_t>(f.truncate_to));
    if (f.duplicate_every && f.seen % f.duplicate_every == 0) copies = 2;
    if (f.duplicate_share > 0 && share(random) < f.duplicate_share) copies = 2;
    if (f.hold_every && f.seen % f.hold_every == 0) hold = true;
  }
  // Datagrams held before this one come out once enough have passed.
  std::vector<Bytes> released;
  // Every datagram in this direction counts, dropped ones too. With hold_for 2 a datagram comes
  // out behind the second one after it; without further traffic it stays held. After an erase the
  // next entry slides into i, so i must not advance.
  for (size_t i = 0; i < held.size();) {
    if (--held[i].left <= 0) {
      released.push_back(held[i].bytes);
      held.erase(held.begin() + static_cast<long>(i));
    } else {
      i++;
    }
  }
  if (pass && hold) {
    held.push_back(Held{b, found->second.hold_for});
  } else if (pass) {
    for (int i = 0; i < copies; i++) out->push_back(b);
  }
  for (Bytes& r : released) out->push_back(r);
  // True also for a held datagram: only a dropped one gives false.
  return pass;
}

void RaceServer::send_raw(const Bytes& bytes) {
  if (socket < 0 || !has_client) return;
  udp_send(socket, bytes.data(), static_cast<int>(bytes.size()), &client);
}

void RaceServer::send(const Bytes& bytes) {
  std::vector<Bytes> out;
  fault_pass(faults_out, held_out, bytes, &out);
  for (const Bytes& b : out) send_raw(b);
}

void RaceServer::send_from_second_socket(const Bytes& bytes) {
  if (second_socket < 0) second_socket = udp_open_loopback(&second_address);
  if (second_socket < 0 || !has_client) return;
  udp_send(second_socket, bytes.data(), static_cast<int>(bytes.size()), &client);
}

// Only queued here: poll sends the front message until its ack arrives, one message at a time.
void RaceServer::send_reliable(int kind, const Bytes& payload) { out_queue.push_back(Outgoing{kind, payload}); }

void RaceServer::restart(uint32_t new_race_id) {
  // race_id keeps the old race until the client answers with this id.
  restart_id = new_race_id;
  phase = SERVER_RESTARTING;
  ticking = false;
  // Far enough in the past that connecting_send sends at its next call instead of waiting for
  // repeat_seconds. handle does the same whenever the message to repeat changes.
  last_repeat = -1e9;
}

void RaceServer::disconnect() {
  send(server_disconnected());
  phase = SERVER_ENDED;
  ticking = false;
}

void RaceServer::relay_frame(uint32_t own_tick, const Bytes& frame) {
  // Other sizes are ignored, as exactly 39 bytes are copied here and again in tick_send.
  if (frame.size() != 39) return;
  Relayed r;
  r.tick = own_tick;
  memcpy(r.frame, frame.data(), 39);
  relayed.push_back(r);
}

std::vector<const RaceServerRecord*> RaceServer::received(int type) const {
  // The pointers lead into records itself, so ask again after a poll, which appends to it.
  std::vector<const RaceServerRecord*> found;
  for (const RaceServerRecord& r : records) {
    if (r.datagram.type == type) found.push_back(&r);
  }
  return found;
}

std::vector<const RaceServerDelivered*> RaceServer::delivered_of(int kind) const {
  std::vector<const RaceServerDelivered*> found;
  for (const RaceServerDelivered& d : delivered) {
    if (d.kind == kind) found.push_back(&d);
  }
  return found;
}

void RaceServer::deliver(const ClientDatagram& d) {
  delivered.push_back(RaceServerDelivered{now, d.value, d.kind, d.payload});
  if (d.kind == 19 && echo_chat) send_reliable(19, d.payload);
  if (d.kind != 24) return;
  std::string text(d.payload.begin(), d.payload.end());
  if (text == "sendfile") {
    // A new request discards whatever an earlier upload left. The parts then follow, and the name
    // may come at any point after this.
    upload.clear();
    upload_name.clear();
    upload_parts = 0;
    upload_part_times.clear();
    send_command(deny_uploads ? "senddenied" : "sendready");
  } else if (starts_with(d.payload, SENDPART)) {
    // Taken from the payload's bytes and appended in order of delivery, so file data may hold any
    // byte, zeros included.
    upload.insert(upload.end(), d.payload.begin() + static_cast<long>(strlen(SENDPART)), d.payload.end());
    upload_parts++;
    upload_part_times.push_back(now);
  } else if (starts_with(d.payload, NAMEFILE)) {
    upload_name = text.substr(strlen(NAMEFILE));
  }
}

void RaceServer::handle_reliable(const ClientDatagram& d) {
  if (!d.well_formed) return;
  // Acknowledged before the order is looked at: a client whose ack was lost repeats the message,
  // and must get another ack even though it is not delivered twice.
  send(server_ack(d.value));
  if (d.value < in_expected) return;
  if (d.value > in_expected) {
    // Kept until the gap closes; a second copy changes nothing. If 4 is expected and 6 and 5 come
    // first, the arrival of 4 delivers 4, 5 and 6 and leaves 7 expected.
    in_early.emplace(d.value, d);
    return;
  }
  deliver(d);
  in_expected++;
  for (auto it = in_early.find(in_expected); it != in_early.end(); it = in_early.find(in_expected)) {
    deliver(it->second);
    in_early.erase(it);
    in_expected++;
  }
}

void RaceServer::handle(const Bytes& bytes) {
  ClientDatagram d = client_datagram_decode(bytes);
  bool ours = d.slot == client_slot && d.connection_id == connection_id;
  switch (d.type) {
    case 0:
      if (!d.well_formed || d.protocol != 23) return;
      // A hello repeated before the info arrives is answered again, which covers a lost reply. In
      // the later phases it is ignored until the connection has ended.
      if (phase == SERVER_WAITING_HELLO || phase == SERVER_WAITING_INFO || phase == SERVER_ENDED) {
        // A client that comes back numbers its reliable messages from 0
        // again, and so do we.
        if (phase == SERVER_ENDED) {
          in_expected = 0;
          in_early.clear();
          out_queue.clear();
          out_sequence = 0;
          out_next_send = 0;
        }
        phase = SERVER_WAITING_INFO;
        send(server_hello_reply(client_slot, connection_id, version));
      }
      break;
    case 3: {
      if (!d.well_formed || !ours || phase != SERVER_WAITING_INFO) return;
      // Without a password the client must send 0. A wrong proof leaves the phase as it is, so the
      // client can try again.
      uint32_t proof = password.empty() ? 0 : server_password_proof(password, connection_id);
      if (d.value != proof) {
        send(server_error_text("Wrong password"));
        return;
      }
      client_info.assign(d.payload.begin(), d.payload.end());
      phase = SERVER_RACE_INFO;
      last_repeat = -1e9;
      break;
    }
    case 5:
      if (ours && phase == SERVER_RACE_INFO && d.value == race_id) {
        // Without riders there is nothing to confirm, and waiting for it would never end.
        phase = riders.empty() ? SERVER_START : SERVER_RIDER_INFOS;
        next_rider = 0;
        last_repeat = -1e9;
      }
      break;
    case 7:
      // The answer must name the rider being sent now, so a late copy for the one before cannot
      // skip a rider.
      if (ours && phase == SERVER_RIDER_INFOS && d.value == race_id && next_rider < riders.size() &&
          d.extra == riders[next_rider].slot) {
        if (++next_rider == riders.size()) phase = SERVER_START;
        last_repeat = -1e9;
      }
      break;
    case 9:
      if (ours && phase == SERVER_START && d.value == race_id) {
        phase = SERVER_RACING;
        ticking = true;
        tick = 0;
        // Due at once: tick 1 goes out in the tick_send of this same poll.
        next_tick_time = now;
        echoed = 0;
        relayed.clear();
      }
      break;
    case 11:
      if (!ours || !d.well_formed || d.value != race_id) return;
      // Keeps the highest value, so a datagram that arrives late does not turn the echo back.
      if (d.own_tick > echoed) echoed = d.own_tick;
      if (relay_slot >= 0) relay_frame(d.own_tick, d.payload);
      break;
    case 13:
      if (ours) restart_requests++;
      break;
    case 14:
      if (ours && phase == SERVER_RESTARTING && d.value == restart_id) {
        // The new race takes over only now, and the client goes through race info, riders and
        // start again.
        race_id = restart_id;
        phase = SERVER_RACE_INFO;
        last_repeat = -1e9;
      }
      break;
    case 15:
      if (!d.well_formed) return;
      disconnects++;
      phase = SERVER_ENDED;
      ticking = false;
      if (answer_disconnect) send(server_disconnected());
      break;
    case 17:
      if (ours) handle_reliable(d);
      break;
    case 18:
      if (ours) acks.push_back(d.value);
      // Only the ack of the front message moves the queue on; a repeated older ack is just noted.
      // Clearing the send time lets the next message go without the repeat delay.
      if (ours && !out_queue.empty() && d.value == out_sequence) {
        out_queue.pop_front();
        out_sequence++;
        out_next_send = 0;
      }
      break;
    default: break;
  }
}

void RaceServer::connecting_send() {
  if (now - last_repeat < repeat_seconds) return;
  switch (phase) {
    case SERVER_RACE_INFO:
      send(server_race_info(race_id, duration, laps, drop_delay, digest, track));
      break;
    case SERVER_RIDER_INFOS:
      send(server_rider_info(race_id, riders[next_rider].slot, riders[next_rider].info));
      break;
    case SERVER_START:
      send(server_start(race_id, start_position, client_info));
      break;
    case SERVER_RESTARTING:
      send(server_restart(restart_id));
      break;
    default: return;
  }
  last_repeat = now;
}

void RaceServer::tick_send() {
  // Catches up one tick at a time after a long gap. The due time grows by the fixed step instead
  // of restarting from now, so the fraction left over is not lost. on_tick can end the loop by
  // clearing ticking.
  while (ticking && next_tick_time <= now) {
    tick++;
    next_tick_time += TICK_SECONDS;
    if (on_tick) on_tick(tick);
    send(server_time_sync(race_id, tick, echoed));
    std::vector<ServerStateEntry> entries;
    // With frame_every 4 the script is asked at ticks 4, 8 and 12. Testing for above 0 first also
    // keeps the remainder from dividing by zero.
    if (script && frame_every > 0 && tick % static_cast<uint32_t>(frame_every) == 0) {
      for (const RaceServerRider& r : riders) {
        ServerStateEntry e;
        e.slot = static_cast<uint16_t>(r.slot);
        e.ping = ping;
        e.tick = tick;
        if (script(r.slot, tick, e.frame)) entries.push_back(e);
      }
    }
    // A frame with own tick 100 and relay_delay 16 goes out once the server reaches tick 116,
    // still carrying tick 100. Only the front is tested, so the frames leave in the order they
    // came.
    while (!relayed.empty() && relayed.front().tick + static_cast<uint32_t>(relay_delay) <= tick) {
      ServerStateEntry e;
      e.slot = static_cast<uint16_t>(relay_slot);
      e.ping = ping;
      e.tick = relayed.front().tick;
      memcpy(e.frame, relayed.front().frame, 39);
      entries.push_back(e);
      relayed.pop_front();
    }
    // A datagram takes at most 21 entries: 50 are sent as 21, 21 and 8. With no entries nothing is
    // sent.
    for (size_t at = 0; at < entries.size(); at += STATE_ENTRIES_MAX) {
      size_t n = std::min(STATE_ENTRIES_MAX, entries.size() - at);
      std::vector<ServerStateEntry> part(entries.begin() + static_cast<long>(at),
                                         entries.begin() + static_cast<long>(at + n));
      send(server_rider_states(race_id, tick, echoed, static_cast<uint32_t>(n), part));
    }
  }
}

void RaceServer::poll(double time) {
  // Set before anything is read, as the handlers stamp and schedule with it. Times must not go
  // backwards from one poll to the next.
  now = time;
  if (socket < 0) return;
  uint8_t buffer[2048];
  for (;;) {
    UdpAddress from;
    int n = udp_receive(socket, buffer, sizeof buffer, &from);
    if (n < 0) break;
    Bytes bytes(buffer, buffer + n);
    // A hello names the client; anything else must come from it.
    if (n >= 1 && buffer[0] == 0) {
      client = from;
      has_client = true;
    } else if (!has_client || !udp_address_same(&from, &client)) {
      continue;
    }
    // Recorded before the faults act, so received also shows datagrams that are then dropped or
    // held.
    records.push_back(RaceServerRecord{now, bytes, client_datagram_decode(bytes)});
    std::vector<Bytes> pass;
    fault_pass(faults_in, held_in, bytes, &pass);
    for (const Bytes& b : pass) handle(b);
  }
  connecting_send();
  tick_send();
  // The same number is sent every half second until its ack arrives, so the client may see copies.
  if (!out_queue.empty() && now >= out_next_send && has_client) {
    send(server_reliable(out_sequence, out_queue.front().kind, out_queue.front().payload));
    out_next_send = now + RELIABLE_REPEAT_SECONDS;
  }
}

uint32_t server_password_proof(const std::string& password, uint32_t connection_id) {
  Ripemd160Context context;
  ripemd160_init(&context);
  ripemd160_update(&context, password.data(), password.size());
  // The id is hashed lowest byte first whatever the machine's byte order, and after the password:
  // swapping the two would give another digest.
  uint8_t id[4] = {static_cast<uint8_t>(connection_id), static_cast<uint8_t>(connection_id >> 8),
                   static_cast<uint8_t>(connection_id >> 16), static_cast<uint8_t>(connection_id >> 24)};
  ripemd160_update(&context, id, 4);
  ripemd160_final(&context);
  // Only the first four digest bytes are used, the first as the highest: 1, 2, 3, 4 give
  // 0x01020304.
  const uint8_t* d = context.digest;
  // Stored at +9..+12 as d3 d2 d1 d0.
  return static_cast<uint32_t>(d[3]) | static_cast<uint32_t>(d[2]) << 8 | static_cast<uint32_t>(d[1]) << 16 |
         static_cast<uint32_t>(d[0]) << 24;
}
