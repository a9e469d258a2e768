// A hostile server: wrong versions, unknown or modified tracks, wrong
// proofs, short datagrams of every type, counts past the payload, slots and
// gate indices and ticks past their bounds, floods of messages far ahead and
// control bytes in every text. The client keeps running, prints what it is
// told to and hands nothing out of range to the race.
#include <algorithm>

#include "net_fixture.h"
#include "physics/crash.h"
#include "platform/log.h"

namespace {

struct NetHostileTest : NetTest {
  void hostile(const Bytes& bytes) {
    server.send_raw(bytes);
    frame();
  }
  bool clean(const std::string& line) {
    for (unsigned char ch : line) {
      if ((ch < 32 && ch != '\n' && ch != 27) || ch == 127) return false;
    }
    return true;
  }
};

TEST_F(NetHostileTest, RacingClientSurvivesEveryMalformedDatagram) {
  server.riders = {{2, "kx125|a|b|c|d\n12\nAda"}, {4, "rm250\n44\nBo"}};
  ASSERT_TRUE(reach_racing());
  uint32_t race = net_client.race_id;
  int own = net_client.slot;
  recorder.history.clear();

  // Every type cut at every length.
  uint8_t digest[20] = {};
  std::vector<Bytes> whole = {
      server_full(), server_hello_reply(200, 1, 6), server_race_info(race, 0, 1, 0, digest, "quarnridge"),
      server_rider_info(race, 3, "x\n1\ny"), server_start(race, 0, "x\n1\ny"), server_time_sync(race, 1, 0),
      server_rider_states(race, 1, 0, 1, {ServerStateEntry{2, 1, 5, {}}}), server_value(1), server_error_text("e"),
      server_reliable(0, 19, payload_text("c")), server_ack(0)};
  for (const Bytes& b : whole) {
    if (b[0] == 16) continue;  // an error text of any length is taken
    for (size_t cut = 0; cut < b.size(); cut++) server.send_raw(Bytes(b.begin(), b.begin() + static_cast<long>(cut)));
    frame();
  }
  EXPECT_EQ(net_client.state, NET_RACING);

  // Counts past the payload, slots past the table, ticks past the bound.
  std::vector<ServerStateEntry> entries;
  for (uint16_t slot : {200, 65535, 160, 2, 4}) {
    ServerStateEntry e{slot, 65535, 0, {}};
    e.tick = slot == 4 ? (1u << 30) + 1 : 1000000;
    entries.push_back(e);
  }
  hostile(server_rider_states(race, 10, 0, 0xFFFFFFFFu, entries));
  hostile(server_rider_states(race, 0xFFFFFFF0u, 0xFFFFFFF0u, 1, entries));
  hostile(server_rider_info(race, 65535, "x\n1\ny"));
  hostile(server_hello_reply(65535, 1, 6));
  hostile(server_time_sync(race, 0x80000000u, 0x80000000u));
  hostile(server_restart(race - 1));
  for (const HistoryAdd& add : recorder.history) {
    EXPECT_GE(add.slot, 0);
    EXPECT_LT(add.slot, 160);
    EXPECT_LE(add.tick, 1 << 30);
  }
  EXPECT_LE(net_client.server_tick, 1 << 30);
  EXPECT_LE(net_client.server_tick_estimate, (1 << 30) + 1000);

  // Gate times with every bound broken.
  place_rider(4, RIDER_REPLAYED);
  Bytes gates = payload_gate_times(race, 0xFFFFFFFFu,
                                   {{200, 0, 1}, {65535, 0, 1}, {static_cast<uint32_t>(own), 0, 1}, {4, 4000000000u, 1},
                                    {4, 65536, 1}, {4, 3, 0xFFFFFFFFu}, {4, 3, 700}});
  uint32_t sequence = net_client.next_in_sequence;
  server.send_raw(server_reliable(sequence++, 21, gates));
  frame();
  ASSERT_EQ(recorder.gate_sets.size(), 1u);
  EXPECT_EQ(recorder.gate_sets[0].slot, 4);
  EXPECT_EQ(recorder.gate_sets[0].gate, 3);

  // Commands with control bytes and numbers that are not numbers.
  for (const char* command : {"off_course_bias nan", "off_course_scale -inf", "off_course_bias 1e999",
                              "knockout 99999999999999999999 -5", "no_arcade\n", "sendready\x01", "\x1b[2Jknockout 1"}) {
    server.send_raw(server_reliable(sequence++, 24, payload_text(command)));
  }
  frame();
  EXPECT_TRUE(std::isfinite(recorder.ghost_window));
  EXPECT_TRUE(std::isfinite(recorder.ghost_factor));
  EXPECT_EQ(CRASH_DELAY[0], 7680);
  EXPECT_EQ(CRASH_DELAY[1], 0);
  EXPECT_EQ(net_client.no_arcade, 0);
  EXPECT_EQ(net_client.send_ready, 0);

  // 10000 reliable messages far ahead: none kept beyond the window.
  for (uint32_t i = 0; i < 10000; i++) {
    server.send_raw(server_reliable(sequence + 300 + i, 19, payload_text("flood")));
    if (i % 32 == 31) frame();
  }
  frame();
  EXPECT_EQ(net_client.early_count, 0);

  // Control bytes in every text the client prints or keeps.
  server.send_raw(server_reliable(sequence++, 19, payload_text("chat\r\n[0:00:01.00] Disconnected\x07\x7f")));
  frame();
  for (const std::string& line : printed()) EXPECT_TRUE(clean(line)) << line;

  // Still racing: a good datagram still moves a remote rider.
  recorder.history.clear();
  ServerStateEntry good{2, 3, 2000000, {}};  // above the 1000000 taken earlier
  hostile(server_rider_states(race, server.tick, 0, 1, {good}));
  ASSERT_EQ(recorder.history.size(), 1u);
  EXPECT_EQ(recorder.history[0].slot, 2);
  EXPECT_EQ(net_client.state, NET_RACING);
}

TEST_F(NetHostileTest, ControlBytesInConnectingTexts) {
  server.riders = {{1, "bad\x01name|../../etc/passwd|\x1b[31mred\x1b[0m|w\x7f|h\n1\x02\n\x1b]0;evil\x07name\nmore"}};
  server.track = "quarnridge";
  ASSERT_TRUE(reach_racing());
  const NetRiderInfo& info = net_client.riders[1];
  EXPECT_STREQ(info.bike, "bad name");
  EXPECT_STREQ(info.looks[NET_LOOK_BODY], "../../etc/passwd");  // rider_create keeps it to data names
  EXPECT_STREQ(info.looks[NET_LOOK_BIKE], "\x1b[31mred\x1b[0m");
  EXPECT_STREQ(info.looks[NET_LOOK_WHEELS], "w ");
  EXPECT_STREQ(info.number, "1 ");
  EXPECT_STREQ(info.name, " ]0;evil name");
  for (const std::string& line : printed()) EXPECT_TRUE(clean(line)) << line;
}

struct HostileConnect {
  const char* what;
  std::function<void(RaceServer&, NetRecorder&)> set;
  const char* printed;
};

TEST_F(NetHostileTest, ConnectionsThatEndWithTheirMessage) {
  const HostileConnect cases[] = {
      {"wrong version", [](RaceServer& s, NetRecorder&) { s.version = 7; },
       "Server version does not match client version\n"},
      {"unknown track", [](RaceServer& s, NetRecorder&) { s.track = "../quarnridge"; },
       "Can't find track '../quarnridge'\n"},
      {"flipped digest", [](RaceServer& s, NetRecorder&) { s.digest[19] ^= 0x80; },
       "Client track modified - does not match server's track (quarnridge)\n"},
      {"wrong proof", [](RaceServer& s, NetRecorder&) { s.password = "not the one"; }, "Wrong password"},
  };
  for (const HostileConnect& c : cases) {
    RaceServer hostile;
    memcpy(hostile.digest, recorder.loaded_digest, 20);
    hostile.answer_disconnect = false;
    c.set(hostile, recorder);
    net_reset();
    printed();
    net_connect(hostile.address_text().c_str());
    for (int i = 0; i < 3 * 128; i++) {
      main_loop.app_time += 1.0 / 128;
      net_step();
      hostile.poll(main_loop.app_time);
    }
    EXPECT_TRUE(printed_line(c.printed)) << c.what;
    EXPECT_EQ(net_client.state, NET_DISCONNECTING) << c.what;
    EXPECT_GE(hostile.received(15).size(), 2u) << c.what;
  }
}

TEST_F(NetHostileTest, FaultsOnEveryServerDatagram) {
  // Every datagram the server sends is cut short now and then, doubled and
  // held back: the client still reaches racing and stays there.
  server.riders = {{1, "kx125\n1\nA"}, {6, "kx125\n6\nF"}};
  RaceServerFault f;
  f.truncate_to = -1;
  f.duplicate_every = 3;
  f.hold_every = 5;
  f.hold_for = 2;
  server.faults_out[-1] = f;
  RaceServerFault cut;
  cut.drop_every = 4;
  server.faults_out[4] = cut;
  ASSERT_TRUE(reach_racing());
  RaceServerFault truncate;
  truncate.truncate_to = 30;
  server.faults_out[11] = truncate;
  server.script = [](uint32_t slot, uint32_t tick, uint8_t frame[39]) {
    memset(frame, static_cast<int>(slot + tick), 39);
    return true;
  };
  run_for(2);
  EXPECT_EQ(net_client.state, NET_RACING);
  EXPECT_TRUE(printed_line("State packet too small"));
}

// Whether every ESC in the text begins a colour escape: ESC "[", digits
// and ";", then "m". Anything else would reach a terminal showing the log.
bool colours_only(const std::string& text) {
  for (size_t at = text.find('\033'); at != std::string::npos; at = text.find('\033', at + 1)) {
    size_t n = at + 1;
    if (n >= text.size() || text[n] != '[') return false;
    for (n++; n < text.size() && (isdigit(static_cast<unsigned char>(text[n])) || text[n] == ';');) n++;
    if (n >= text.size() || text[n] != 'm') return false;
  }
  return true;
}

TEST_F(NetHostileTest, TerminalEscapesReachNeitherConsoleNorLog) {
  zent_log_reset_for_test();  // the log of this test's own folder
  const std::string evil = "\033]0;PWNED\007 \033[2J \033[31mred\033[0m \033[6n";
  server.riders = {{1, "kx125\n1\n" + evil}};
  ASSERT_TRUE(reach_racing());
  EXPECT_TRUE(colours_only(net_client.riders[1].name)) << net_client.riders[1].name;
  EXPECT_NE(std::string(net_client.riders[1].name).find("\033[31mred\033[0m"), std::string::npos);
  uint32_t sequence = net_client.next_in_sequence;
  server.send_raw(server_reliable(sequence, 19, payload_text("chat " + evil)));
  hostile(server_error_text("error " + evil));
  std::vector<std::string> lines = printed();
  bool chat = false, error = false;
  for (const std::string& line : lines) {
    EXPECT_TRUE(colours_only(line)) << line;
    chat |= line == "chat  ]0;PWNED   [2J \033[31mred\033[0m  [6n";
    error |= line == "error  ]0;PWNED   [2J \033[31mred\033[0m  [6n";
  }
  EXPECT_TRUE(chat);
  EXPECT_TRUE(error);
  std::string log = file_read_all(log_path);
  EXPECT_NE(log.find("] chat "), std::string::npos);
  EXPECT_TRUE(colours_only(log));
  zent_log_reset_for_test();
}

// A server flooding the same fault: the line is logged once, then once a
// second a count of those left out; when the flood ends, the rest is told.
TEST_F(NetHostileTest, ARepeatedMessageIsLoggedOnceASecond) {
  zent_log_reset_for_test();
  ASSERT_TRUE(reach_racing());
  printed();
  uint32_t race = net_client.race_id;
  Bytes bad = server_rider_states(race, 1, 0, 2, {ServerStateEntry{2, 1, 5, {}}});
  const int frames = 3 * 128 + 64, per_frame = 8;
  for (int i = 0; i < frames; i++) {
    for (int k = 0; k < per_frame; k++) server.send_raw(bad);
    frame();
  }
  // A different message still gets through at once.
  hostile(server_full());
  run_for(1.5);
  int shown = 0, left_out = 0, counts = 0;
  bool full = false;
  for (const std::string& line : printed()) {
    int n;
    if (line == "State packet too small") shown++;
    else if (sscanf(line.c_str(), "Left out %d repeats of \"State packet too small\"", &n) == 1) {
      left_out += n;
      counts++;
    }
    full |= line == "Server is full\n";
  }
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(shown + left_out, frames * per_frame);
  EXPECT_GE(counts, 3);
  EXPECT_LE(counts, 4);
  EXPECT_TRUE(full);
  std::string log = file_read_all(log_path);
  size_t logged = 0;
  for (size_t at = log.find("State packet too small"); at != std::string::npos;
       at = log.find("State packet too small", at + 1))
    logged++;
  EXPECT_EQ(logged, 1u + static_cast<size_t>(counts));
  zent_log_reset_for_test();
}

}  // namespace
