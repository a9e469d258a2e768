// A loopback race server for the tests of the network client and for the
// runs of the real game (tests/tools/race_server): one UDP socket on 127.0.0.1 at
// a port the system picks, replying from that socket to one client. It is
// written from what a client expects of a server:
//   connecting: hello (13 bytes, protocol 23) answered with the slot, the
//     connection id and the server version; the client info checked against
//     its own password (a wrong proof gets an error text); the race info
//     repeated until the track acknowledgment; the rider infos in slot order,
//     each repeated until a bike acknowledgment names its slot; the start
//     repeated until ready;
//   racing, every tick: the time sync and the rider states (at most 21
//     entries a datagram) with the client's echoed tick, the remote riders'
//     frames scripted or relayed back from the client's own;
//   reliable messages: every client message acknowledged and delivered in
//     order; its own chat, gate times and commands sent stop-and-wait and
//     repeated every 0.5 s; uploads answered "sendready" or "senddenied" and
//     collected;
//   restart: type 14 with a higher race id until acknowledged, then the race
//     info again; disconnects both ways; restart requests recorded.
// Tests poll it with their own clock, with no threads. Every datagram it
// receives is recorded with its time and decoded fields. Faults can be put
// on each direction and type (a datagram is recorded as it arrives, before
// the faults of what the server receives): drops (every nth or a seeded share),
// duplicates, holding back (which reorders) and truncation; raw datagrams
// can be sent, also from a second socket.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/udp.h"
#include "support/race_server_datagrams.h"

// The 4-byte proof a server expects for a password and connection id.
uint32_t server_password_proof(const std::string& password, uint32_t connection_id);

struct RaceServerRider {
  uint32_t slot;
  std::string info;  // "bike|body|bike look|wheels|head\nnumber\nname"
};

struct RaceServerFault {
  int drop_every = 0;       // drop every nth datagram
  double drop_share = 0;    // drop this share, seeded
  int duplicate_every = 0;  // every nth goes twice
  double duplicate_share = 0;
  int hold_every = 0;       // every nth is held back ...
  int hold_for = 0;         // ... until this many later datagrams passed
  int truncate_to = -1;     // every datagram cut to this length
  int seen = 0;
};

struct RaceServerRecord {
  double time;
  Bytes bytes;
  ClientDatagram datagram;
};

struct RaceServerDelivered {
  double time;
  uint32_t sequence;
  int kind;
  Bytes payload;
};

enum RaceServerPhase {
  SERVER_WAITING_HELLO,
  SERVER_WAITING_INFO,
  SERVER_RACE_INFO,
  SERVER_RIDER_INFOS,
  SERVER_START,
  SERVER_RACING,
  SERVER_RESTARTING,
  SERVER_ENDED,
};

struct RaceServer {
  // What the server announces.
  std::string password;  // empty: none (the proof must be 0)
  uint32_t version = 6;
  uint32_t client_slot = 0;
  uint32_t connection_id = 4711;
  uint32_t start_position = 0;
  uint32_t race_id = 1;
  uint32_t duration = 0;
  uint32_t laps = 3;
  uint32_t drop_delay = 1280;
  uint8_t digest[20] = {};
  std::string track = "quarnridge";
  std::vector<RaceServerRider> riders;  // remote riders, increasing slots
  double repeat_seconds = 0.25;         // connecting datagrams repeated
  bool deny_uploads = false;
  bool answer_disconnect = true;  // a client's goodbye gets type 15 back
  bool echo_chat = false;         // each chat line received goes back to the client

  // Remote riders' frames: a script gives a slot's frame at a tick (false:
  // none), or relay mode sends the client's own frames back under the
  // relay slot relay_delay ticks later.
  std::function<bool(uint32_t slot, uint32_t tick, uint8_t frame[39])> script;
  // Called once at each racing tick before the frames are asked for (the
  // program steps its headless riders here).
  std::function<void(uint32_t tick)> on_tick;
  int frame_every = 4;
  int relay_slot = -1;
  int relay_delay = 32;
  uint16_t ping = 3;

  // Faults on what it sends (out) and receives (in), by type; -1 is every type.
  std::map<int, RaceServerFault> faults_out, faults_in;
  std::mt19937 random{12345};

  // State.
  int socket = -1;
  UdpAddress address{};
  int second_socket = -1;
  UdpAddress second_address{};
  UdpAddress client{};
  bool has_client = false;
  RaceServerPhase phase = SERVER_WAITING_HELLO;
  std::string client_info;   // the client's info text
  size_t next_rider = 0;     // the rider info being sent
  double last_repeat = -1e9;
  uint32_t tick = 0;         // server tick while racing
  double next_tick_time = 0;
  bool ticking = false;
  uint32_t echoed = 0;       // the client's newest own tick
  uint32_t restart_id = 0;
  struct Relayed {
    uint32_t tick;
    uint8_t frame[39];
  };
  std::deque<Relayed> relayed;

  // Reliable messages both ways.
  struct Outgoing {
    int kind;
    Bytes payload;
  };
  std::deque<Outgoing> out_queue;
  uint32_t out_sequence = 0;
  double out_next_send = 0;
  uint32_t in_expected = 0;
  std::map<uint32_t, ClientDatagram> in_early;
  std::vector<RaceServerDelivered> delivered;

  // Uploads.
  Bytes upload;
  std::string upload_name;
  int upload_parts = 0;
  std::vector<double> upload_part_times;

  std::vector<RaceServerRecord> records;
  std::vector<uint32_t> acks;  // the client's acknowledgments, in order
  int restart_requests = 0;
  int disconnects = 0;

  struct Held {
    Bytes bytes;
    int left;
  };
  std::vector<Held> held_out, held_in;
  double now = 0;

  RaceServer();
  ~RaceServer();
  RaceServer(const RaceServer&) = delete;
  RaceServer& operator=(const RaceServer&) = delete;
  bool open() const { return socket >= 0; }
  int port() const { return udp_address_port(&address); }
  // "127.0.0.1:<port>", the address a client connects to.
  std::string address_text() const;

  // Reads and handles every waiting datagram, then sends what is due: the
  // connecting datagrams, the ticks up to now (128 a second), the head of
  // its reliable queue.
  void poll(double time);

  // Queues one of its own reliable messages.
  void send_reliable(int kind, const Bytes& payload);
  void send_chat(const std::string& text) { send_reliable(19, payload_text(text)); }
  void send_command(const std::string& text) { send_reliable(24, payload_text(text)); }
  // Starts a restart with a higher race id.
  void restart(uint32_t new_race_id);
  // Says goodbye (type 15).
  void disconnect();
  // A datagram as it stands, through the faults of its type.
  void send(const Bytes& bytes);
  // A datagram with no faults.
  void send_raw(const Bytes& bytes);
  // A datagram from a second socket on another port.
  void send_from_second_socket(const Bytes& bytes);

  // The records of one type.
  std::vector<const RaceServerRecord*> received(int type) const;
  std::vector<const RaceServerDelivered*> delivered_of(int kind) const;
  // Packs the client's own frames back under the relay slot.
  void relay_frame(uint32_t own_tick, const Bytes& frame);

 private:
  void handle(const Bytes& bytes);
  void handle_reliable(const ClientDatagram& d);
  void deliver(const ClientDatagram& d);
  void connecting_send();
  void tick_send();
  bool fault_pass(std::map<int, RaceServerFault>& faults, std::vector<Held>& held, const Bytes& bytes,
                  std::vector<Bytes>* out);
};
