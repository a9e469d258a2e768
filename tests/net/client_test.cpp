// The connection state machine against the loopback race server, and the
// datagram handling with datagrams put straight into the client.
#include <algorithm>

#include "app/net_hooks.h"
#include "core/app_state.h"
#include "net/net_options.h"
#include "net/reliable.h"
#include "net/texts.h"
#include "net_fixture.h"
#include "race/track.h"
#include "ui/bike_setup.h"
#include "ui/menu_state.h"
#include "ui/settings.h"

namespace {

// Runs the client against a race server that shares its process and a hand-stepped clock, then
// checks the datagrams it sent, the lines it printed and the fields of the global net_client. In
// the connection tests each step advances app_time by 1/128 second, steps the client and polls the
// server, whose records keep arrival times even for datagrams it was told to drop. The other tests
// skip the socket: place sets the state, slot and race id, and deliver hands over one datagram.
// Because net_client and race_state are global, table rows call net_reset before placing anything.
// Reading printed() also empties the log, so a bare call discards earlier lines.
std::vector<double> times_of(const RaceServer& server, int type) {
  std::vector<double> times;
  for (const RaceServerRecord* r : server.received(type)) times.push_back(r->time);
  return times;
}

// Every gap between consecutive sends is a second (within a tick).
void expect_once_a_second(const std::vector<double>& times) {
  // Three times give two gaps to compare, so callers must run for more than two seconds. The
  // assertion ends only this helper, not the calling test.
  ASSERT_GE(times.size(), 3u);
  // Sends can only happen on a step, so a gap may miss one second by up to 1/128; the 1e-9 absorbs
  // rounding in the accumulated clock.
  for (size_t i = 1; i < times.size(); i++) EXPECT_NEAR(times[i] - times[i - 1], 1.0, 1.0 / 128 + 1e-9);
}

using NetClientTest = NetTest;

// Takes the whole path from hello to racing with two other riders, then checks what each stage
// left behind. The slot, start position and race id all differ, so a field filled from the wrong
// place in a datagram shows up.
TEST_F(NetClientTest, ConnectsThroughEveryStateToRacing) {
  server.riders = {{2, "kx125|b|k|w|h\n12\nAda"}, {5, "rm250\n7\nBo"}};
  server.client_slot = 3;
  server.start_position = 4;
  server.race_id = 7;
  ASSERT_TRUE(reach_racing());

  EXPECT_TRUE(net_online());
  EXPECT_EQ(net_client.slot, 3);
  EXPECT_EQ(net_client.connection_id, server.connection_id);
  EXPECT_EQ(net_client.race_id, 7u);
  EXPECT_EQ(net_client.start_position, 4);
  EXPECT_STREQ(net_client.track, "quarnridge");
  // The lineup holds 5 for a rider the server announced and 1 for the client's own slot, here 3.
  EXPECT_EQ(net_client.lineup[2], 5);
  EXPECT_EQ(net_client.lineup[5], 5);
  EXPECT_EQ(net_client.lineup[3], 1);
  EXPECT_STREQ(net_client.riders[2].name, "Ada");
  EXPECT_STREQ(net_client.riders[5].number, "7");
  // The server echoes the client's own info text with the start.
  EXPECT_STREQ(net_client.riders[3].name, "Tess Ormond");
  EXPECT_STREQ(net_client.riders[3].bike, "yz250(2012)");
  // The race is built once, after the rider infos and the start have filled the lineup; the
  // recorded lineup value of 1 is taken at that moment.
  EXPECT_EQ(recorder.restarts, 1);
  EXPECT_EQ(recorder.restart_lineups[0], 1);
  EXPECT_GE(recorder.history_clears, 1);

  // The lines are fetched once into a vector because reading the log empties it; a second call in
  // the loop would find nothing.
  std::vector<std::string> lines = printed();
  for (const char* line : {"Contacting server\n", "Sending client info\n", "Sending track acknowledgment\n",
                           "Sending bike acknowledgment 2\n", "Sending bike acknowledgment 5\n", "3 laps"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }

  // The client info: slot, id, no proof without a password, the full text.
  std::vector<const RaceServerRecord*> infos = server.received(3);
  ASSERT_FALSE(infos.empty());
  EXPECT_EQ(infos[0]->datagram.value, 0u);
  EXPECT_EQ(std::string(infos[0]->datagram.payload.begin(), infos[0]->datagram.payload.end()),
            "yz250(2012)|rider_body-red|yz250-blue||helmet-star\n42\nTess Ormond");
  EXPECT_EQ(server.received(0)[0]->datagram.password_flag, 0);

  // Racing: a rider state on every tick that is a multiple of 4, only.
  size_t before = server.received(11).size();
  // One second is 128 ticks, and one state every 4 ticks makes 32 datagrams. Asking for 30 leaves
  // room for where the second begins and ends.
  run_for(1.0);
  std::vector<const RaceServerRecord*> states = server.received(11);
  ASSERT_GE(states.size() - before, 30u);
  for (size_t i = before; i < states.size(); i++) {
    EXPECT_EQ(states[i]->datagram.own_tick % 4, 0u);
    EXPECT_EQ(states[i]->datagram.value, 7u);
    if (i > before) {
      // Together with the multiple-of-4 check this proves that no state is skipped or sent twice:
      // after own tick 400 the next must be 404.
      EXPECT_EQ(states[i]->datagram.own_tick, states[i - 1]->datagram.own_tick + 4);
    }
  }
  // The estimate follows the server's clock and the echo gives the ping.
  EXPECT_NEAR(net_client.server_tick_estimate, static_cast<int>(server.tick), 2);
  // The ping is counted in ticks, so the upper limit of 8 is 8/128 second, or 62.5 ms, on the
  // shared clock.
  EXPECT_GE(net_client.riders[3].ping_ticks, 0);
  EXPECT_LE(net_client.riders[3].ping_ticks, 8);
}

// Losing every client info holds the client in NET_SENDING_INFO, since only the server's race info
// can move it on. The 3.5 seconds give room for sends at about 0, 1, 2 and 3 seconds.
TEST_F(NetClientTest, RepeatsEachConnectingPacketOnceASecond) {
  // The server never sees the client info: the client repeats it.
  server.faults_in[3].drop_every = 1;
  connect();
  run_until([] { return net_client.state == NET_SENDING_INFO; });
  double changed = main_loop.app_time;
  run_for(3.5);
  std::vector<double> infos = times_of(server, 3);
  expect_once_a_second(infos);
  // The first goes at once after the change.
  EXPECT_LE(infos[0] - changed, 1.0 / 128 + 1e-9);
  EXPECT_EQ(net_client.state, NET_SENDING_INFO);
}

TEST_F(NetClientTest, AtOnceEvenInTheGamesFirstSecond) {
  // With the clock at 0 and the last send time also reset to 0, a plain "one second since the last
  // send" rule would hold the first packets back until second 1. The limits of 0.1 and 0.05
  // seconds catch that.
  main_loop.app_time = 0;  // "--connect": the client starts with the game
  connect();
  ASSERT_TRUE(run_until([this] { return !server.received(3).empty(); }, 0.1));
  EXPECT_LT(server.received(3)[0]->time, 0.05);
}

// Each row lets the connection proceed until the server loses one type of client datagram, so the
// client must stay in the state that repeats it. Every row has its own server and a reset client,
// which keeps the recorded times of the rows apart.
TEST_F(NetClientTest, RepeatsHelloAndAcknowledgmentsWhileTheServerIsSilent) {
  struct Row {
    int silent_type;  // the client datagram the server ignores
    int state;        // the state the client stays in
  } rows[] = {{0, NET_CONTACTING}, {5, NET_TRACK_ACKNOWLEDGED}, {7, NET_RIDER_INFOS}, {9, NET_WAITING_SYNC}};
  for (const Row& row : rows) {
    RaceServer silent;
    // The server must announce the digest the client will find for its loaded track; otherwise the
    // client disconnects and never reaches the later rows' states.
    memcpy(silent.digest, recorder.loaded_digest, 20);
    // At least one other rider is needed, because type 7 answers a rider info and would never be
    // sent in an empty race.
    silent.riders = {{1, "kx125\n1\nA"}};
    silent.faults_in[row.silent_type].drop_every = 1;
    net_reset();
    net_connect(silent.address_text().c_str());
    double end = main_loop.app_time + 5;
    // The clock is stepped by hand here because this server is local to the loop and must be
    // polled itself, after the client has sent.
    while (main_loop.app_time < end) {
      main_loop.app_time += 1.0 / 128;
      net_step();
      silent.poll(main_loop.app_time);
    }
    EXPECT_EQ(net_client.state, row.state) << row.silent_type;
    std::vector<double> times = times_of(silent, row.silent_type);
    expect_once_a_second(times);
  }
}

// A server that does not answer the goodbye leaves the client in NET_DISCONNECTING, where it keeps
// repeating datagram 15. No client info may go out, since the version is checked before the client
// moves on.
TEST_F(NetClientTest, OtherServerVersionDisconnectsEverySecond) {
  server.version = 5;
  server.answer_disconnect = false;
  connect();
  run_for(3.5);
  EXPECT_TRUE(printed_line("Server version does not match client version\n"));
  EXPECT_TRUE(printed_line("Disconnecting\n"));
  EXPECT_EQ(net_client.state, NET_DISCONNECTING);
  expect_once_a_second(times_of(server, 15));
  EXPECT_TRUE(server.received(3).empty());
}

// The counterpart with an answering server: the reply makes the client close its socket and forget
// the server name, so later steps do nothing. The server counts one disconnect.
TEST_F(NetClientTest, ServerAnswersTheGoodbyeAndTheClientResets) {
  server.version = 5;
  server.answer_disconnect = true;
  connect();
  frame();
  // The first goodbye goes out at once; the server's answer ends it.
  run_until([] { return net_client.socket == -1; }, 3);
  EXPECT_EQ(net_client.socket, -1);
  EXPECT_EQ(net_client.server_name, nullptr);
  EXPECT_TRUE(printed_line("Disconnected\n"));
  EXPECT_EQ(server.disconnects, 1);
}

// Covers the two ways a track can fail. An unknown folder is refused before any race is built,
// while a known one is loaded first, as its digest can only be compared afterwards; hence restarts
// goes from 0 to 1.
TEST_F(NetClientTest, UnknownTrackAndModifiedTrackDisconnect) {
  server.track = "elsewhere\x01";
  server.answer_disconnect = false;
  connect();
  run_for(1.5);
  // The control character at the end of the server's track name is printed as a space.
  EXPECT_TRUE(printed_line("Can't find track 'elsewhere '\n"));
  EXPECT_EQ(net_client.state, NET_DISCONNECTING);
  EXPECT_EQ(recorder.restarts, 0);

  net_reset();
  RaceServer flipped;
  memcpy(flipped.digest, recorder.loaded_digest, 20);
  // One changed bit in the 20 bytes must be enough to count as a different track.
  flipped.digest[7] ^= 1;
  flipped.answer_disconnect = false;
  net_connect(flipped.address_text().c_str());
  // 200 steps of 1/128 second are about 1.56 seconds, enough to get through the hello and the race
  // info.
  for (int i = 0; i < 200; i++) {
    main_loop.app_time += 1.0 / 128;
    net_step();
    flipped.poll(main_loop.app_time);
  }
  EXPECT_TRUE(printed_line("Client track modified - does not match server's track (quarnridge)\n"));
  EXPECT_EQ(net_client.state, NET_DISCONNECTING);
  EXPECT_EQ(recorder.restarts, 1);
}

// A track that did not load offers no digest to compare. That must end in the same message and
// disconnect as a wrong digest, not pass as a match.
TEST_F(NetClientTest, FailedTrackLoadCountsAsADifference) {
  recorder.track_loaded = false;
  server.answer_disconnect = false;
  connect();
  run_for(1.5);
  EXPECT_TRUE(printed_line("Client track modified - does not match server's track (quarnridge)\n"));
  EXPECT_EQ(net_client.state, NET_DISCONNECTING);
}

TEST_F(NetClientTest, PasswordProofFromTheEnvironment) {
  server.password = "velmora";
  // The connection id is fixed along with the password so that the four proof bytes compared below
  // are the same on every run.
  server.connection_id = 1;
  EnvGuard secret("VELMORA_PASSWORD", "velmora");
  // The password has to be taken before connecting, because the first hello already carries the
  // password flag.
  net_password_from(nullptr);
  // The variable goes once taken: no program the game starts inherits it.
  EXPECT_EQ(getenv("VELMORA_PASSWORD"), nullptr);
  ASSERT_TRUE(reach_racing());
  std::vector<const RaceServerRecord*> infos = server.received(3);
  ASSERT_FALSE(infos.empty());
  const Bytes& b = infos[0]->bytes;
  // The proof occupies bytes 9 to 12 of the client info, directly after the first 9 bytes.
  EXPECT_EQ(Bytes(b.begin() + 9, b.begin() + 13), (Bytes{0xE5, 0x4C, 0x16, 0xC5}));
  EXPECT_EQ(server.received(0)[0]->datagram.password_flag, 1);
  // The option wins over the environment.
  net_password_from("other");
  EXPECT_STREQ(net_client.password, "other");
}

// The refusal arrives as an error text, which the client prints before it starts saying goodbye.
// With the server not answering, the disconnecting state can still be seen after 1.5 seconds.
TEST_F(NetClientTest, WrongPasswordGetsTheErrorTextAndDisconnects) {
  server.password = "velmora";
  server.answer_disconnect = false;
  net_password_set("guess");
  connect();
  run_for(1.5);
  EXPECT_TRUE(printed_line("Wrong password"));
  EXPECT_EQ(net_client.state, NET_DISCONNECTING);
  EXPECT_FALSE(server.received(15).empty());
}

// Failures before the first datagram must leave neither a socket nor a server name; a name left
// behind would make the next step try again.
TEST_F(NetClientTest, ConnectingFailures) {
  recorder.shapes_ok = 0;
  connect();
  frame();
  EXPECT_TRUE(printed_line("Fixed file mismatch\n"));
  EXPECT_EQ(net_client.server_name, nullptr);
  EXPECT_EQ(net_client.socket, -1);

  recorder.shapes_ok = 1;
  // Port 0, a port above 65535 and a missing host are all refused with the same line. The log is
  // emptied before each attempt so that the line has to come from that address.
  for (const char* address : {"127.0.0.1:0", "127.0.0.1:70000", ":20000"}) {
    printed();
    net_connect(address);
    frame();
    EXPECT_TRUE(printed_line("Can't resolve address\n")) << address;
    EXPECT_EQ(net_client.server_name, nullptr);
    EXPECT_EQ(net_client.socket, -1);
  }
  // Nothing happens without a server name.
  printed();
  frame();
  EXPECT_TRUE(printed().empty());
}

// The client takes datagrams only from the address it contacted. The same reply is sent twice,
// first from another socket and then from the server's own, so the sender is the only difference.
TEST_F(NetClientTest, CopiesFromASecondSocketAreIgnored) {
  server.faults_in[0].drop_every = 1;  // the server stays quiet
  connect();
  frame();
  ASSERT_EQ(net_client.state, NET_CONTACTING);
  server.send_from_second_socket(server_hello_reply(3, 9, 6));
  frame();
  EXPECT_EQ(net_client.state, NET_CONTACTING);
  server.send_raw(server_hello_reply(3, 9, 6));
  frame();
  EXPECT_EQ(net_client.state, NET_SENDING_INFO);
  EXPECT_EQ(net_client.slot, 3);
}

// A restart with a higher race id runs the client through the lineup, track and start steps again
// without a new connection. The rider list is swapped beforehand, so anything kept from the old
// race becomes visible.
TEST_F(NetClientTest, RestartWithAHigherRaceIdRebuildsTheRace) {
  server.riders = {{2, "kx125\n12\nAda"}};
  ASSERT_TRUE(reach_racing());
  server.riders = {{6, "cr250\n66\nCy"}};
  server.restart(9);
  run_until([] { return net_client.state == NET_RESTARTING; }, 2);
  EXPECT_EQ(net_client.race_id, 9u);
  run_until([] { return net_client.state == NET_RACING; }, 5);
  EXPECT_TRUE(printed_line("Sending restart\n"));
  EXPECT_EQ(recorder.restarts, 2);
  // Slot 2 is empty in the new race, so its lineup entry and its name must be gone, not merely
  // joined by the rider in slot 6.
  EXPECT_EQ(net_client.lineup[2], 0);
  EXPECT_EQ(net_client.lineup[6], 5);
  EXPECT_STREQ(net_client.riders[6].name, "Cy");
  EXPECT_EQ(net_client.riders[2].name, nullptr);
  std::vector<const RaceServerRecord*> acks = server.received(14);
  ASSERT_FALSE(acks.empty());
  // The restart acknowledgment carries the new race id, 9, and not that of the race being left.
  EXPECT_EQ(acks[0]->datagram.value, 9u);
}

TEST_F(NetClientTest, ErrorTextAndDisconnectFromTheServer) {
  ASSERT_TRUE(reach_racing());
  server.answer_disconnect = false;
  server.send_raw(server_error_text("Kicked \x1b[31mout\x1b[0m\r\n[0:00:00.00] forged"));
  frame();
  // The carriage return and the line feed each become a space, which gives two spaces and keeps
  // the server's text on one line of the log.
  EXPECT_TRUE(printed_line("Kicked \x1b[31mout\x1b[0m  [0:00:00.00] forged"));
  EXPECT_EQ(net_client.state, NET_DISCONNECTING);
  EXPECT_FALSE(server.received(15).empty());
  server.disconnect();
  frame();
  EXPECT_TRUE(printed_line("Disconnected\n"));
  EXPECT_EQ(net_client.socket, -1);
}

// Leaving by the player's choice does not wait for an answer: net_disconnect sends a single 9-byte
// goodbye and closes the socket in the same call. So only the server needs polling here, without
// stepping the client.
TEST_F(NetClientTest, PlayerLeavesWithOneGoodbye) {
  ASSERT_TRUE(reach_racing());
  size_t before = server.received(15).size();
  net_disconnect();
  server.poll(main_loop.app_time);
  EXPECT_EQ(server.received(15).size(), before + 1);
  EXPECT_EQ(server.received(15).back()->bytes.size(), 9u);
  EXPECT_TRUE(printed_line("Disconnecting\n"));
  EXPECT_EQ(net_client.socket, -1);
  // Without a socket nothing is sent.
  net_disconnect();
  server.poll(main_loop.app_time);
  EXPECT_EQ(server.received(15).size(), before + 1);
}

TEST_F(NetClientTest, RestartRequestOnlyWhileRacing) {
  net_restart_request();
  EXPECT_TRUE(printed().empty());
  ASSERT_TRUE(reach_racing());
  // Empties the log of the lines printed while connecting.
  printed();
  net_restart_request();
  server.poll(main_loop.app_time);
  EXPECT_TRUE(printed_line("Requesting restart\n"));
  EXPECT_EQ(server.restart_requests, 1);
  ASSERT_EQ(server.received(13).size(), 1u);
  // The request is the 9 bytes of a plain goodbye plus 4 for the race id, which is 1 here.
  EXPECT_EQ(server.received(13)[0]->bytes.size(), 13u);
  EXPECT_EQ(server.received(13)[0]->datagram.value, 1u);
}

// A changed player info is held back while a player menu is open, and info_changed stays set until
// it is sent. This keeps half-made choices from going out; closing the menu releases exactly one
// message with the full text.
TEST_F(NetClientTest, ClientInfoChangeWaitsForThePlayerMenus) {
  ASSERT_TRUE(reach_racing());
  recorder.menu_open = true;
  net_client.info_changed = 1;
  run_for(1);
  // The info sent while connecting is also type 3 but does not count among the delivered messages,
  // so the list is empty at this point.
  EXPECT_TRUE(server.delivered_of(3).empty());
  recorder.menu_open = false;
  run_for(1);
  ASSERT_EQ(server.delivered_of(3).size(), 1u);
  EXPECT_EQ(net_client.info_changed, 0);
  const Bytes& text = server.delivered_of(3)[0]->payload;
  EXPECT_EQ(std::string(text.begin(), text.end()), "yz250(2012)|rider_body-red|yz250-blue||helmet-star\n42\nTess Ormond");
}

TEST_F(NetClientTest, NoRiderStateWithoutAStartPosition) {
  // Positions above 160 are stored as 160, the same value that stands for no slot.
  server.start_position = 200;  // counts as none
  ASSERT_TRUE(reach_racing());
  EXPECT_EQ(net_client.start_position, NET_NO_SLOT);
  run_for(1);
  EXPECT_TRUE(server.received(11).empty());
}

// --- Datagrams put straight into the client ---

struct Placed {
  // The NET_ state the client is put in, which decides which datagram types it listens to.
  int state;
  // The client's own slot, from 0 to 159; 160 means it has none.
  int slot;
  // Compared with the id in a datagram to drop those belonging to another race.
  uint32_t race_id;
};

// Call this after net_reset, which would put the state, slot and race id back to their defaults.
void place(const Placed& p) {
  net_client.state = p.state;
  net_client.slot = p.slot;
  net_client.race_id = p.race_id;
}

// Each row is one datagram and the state it must leave behind. Race info is taken with any id in
// NET_SENDING_INFO, but in NET_RESTARTING only with the announced one: at 8, an info for race 7 is
// a late copy from the old race. A restart needs a higher id, so at race 7 the ids 5 and 7 change
// nothing and 8 does. The last lap count accepted is 1000000.
TEST_F(NetClientTest, TypesIgnoredWithoutASlotOrForAnotherRace) {
  uint8_t digest[20] = {};
  struct Row {
    const char* what;
    Placed placed;
    Bytes datagram;
    int state_after;
  } rows[] = {
      {"race info without a slot", {NET_SENDING_INFO, 160, 0}, server_race_info(3, 0, 1, 0, digest, "quarnridge"),
       NET_SENDING_INFO},
      {"rider info without a slot", {NET_TRACK_ACKNOWLEDGED, 160, 0}, server_rider_info(0, 1, "a\n1\nb"),
       NET_TRACK_ACKNOWLEDGED},
      {"time sync without a slot", {NET_WAITING_SYNC, 160, 0}, server_time_sync(0, 5, 0), NET_WAITING_SYNC},
      {"restart without a slot", {NET_RACING, 160, 0}, server_restart(5), NET_RACING},
      {"rider info of another race", {NET_TRACK_ACKNOWLEDGED, 1, 7}, server_rider_info(8, 2, "a\n1\nb"),
       NET_TRACK_ACKNOWLEDGED},
      {"start of another race", {NET_RIDER_INFOS, 1, 7}, server_start(8, 0, "a\n1\nb"), NET_RIDER_INFOS},
      {"time sync of another race", {NET_WAITING_SYNC, 1, 7}, server_time_sync(8, 5, 0), NET_WAITING_SYNC},
      {"rider states of another race", {NET_WAITING_SYNC, 1, 7}, server_rider_states(8, 5, 0, 0, {}), NET_WAITING_SYNC},
      {"race info, any id in state 3", {NET_SENDING_INFO, 1, 0}, server_race_info(99, 0, 1, 0, digest, "quarnridge"),
       NET_TRACK_ACKNOWLEDGED},
      {"race info, another id in state 14", {NET_RESTARTING, 1, 8}, server_race_info(7, 0, 1, 0, digest, "quarnridge"),
       NET_RESTARTING},
      {"race info, the announced id in state 14", {NET_RESTARTING, 1, 8},
       server_race_info(8, 0, 1, 0, digest, "quarnridge"), NET_TRACK_ACKNOWLEDGED},
      {"race info in state 5", {NET_TRACK_ACKNOWLEDGED, 1, 0}, server_race_info(8, 0, 1, 0, digest, "quarnridge"),
       NET_TRACK_ACKNOWLEDGED},
      {"restart with a lower id", {NET_RACING, 1, 7}, server_restart(5), NET_RACING},
      {"restart with the same id", {NET_RACING, 1, 7}, server_restart(7), NET_RACING},
      {"restart with a higher id", {NET_WAITING_SYNC, 1, 7}, server_restart(8), NET_RESTARTING},
      {"hello reply outside state 0", {NET_SENDING_INFO, 1, 0}, server_hello_reply(3, 1, 6), NET_SENDING_INFO},
      {"server value", {NET_RACING, 1, 7}, server_value(12), NET_RACING},
      {"race info with a tick past the bound", {NET_SENDING_INFO, 1, 0},
       server_race_info(3, (1u << 30) + 1, 1, 0, digest, "quarnridge"), NET_SENDING_INFO},
      {"race info with a drop past the bound", {NET_SENDING_INFO, 1, 0},
       server_race_info(3, 0, 1, 0xFFFFFFFFu, digest, "quarnridge"), NET_SENDING_INFO},
      {"race info with laps past the bound", {NET_SENDING_INFO, 1, 0},
       server_race_info(3, 0, 1000001, 0, digest, "quarnridge"), NET_SENDING_INFO},
      {"race info with 1000000 laps", {NET_SENDING_INFO, 1, 0}, server_race_info(3, 0, 1000000, 0, digest, "quarnridge"),
       NET_TRACK_ACKNOWLEDGED},
      {"time sync with a tick past the bound", {NET_WAITING_SYNC, 1, 7}, server_time_sync(7, (1u << 30) + 1, 0),
       NET_WAITING_SYNC},
      {"time sync with an echo past the bound", {NET_WAITING_SYNC, 1, 7}, server_time_sync(7, 5, 0xFFFFFFFFu),
       NET_WAITING_SYNC},
      {"an unknown type", {NET_RACING, 1, 7}, Bytes{99, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, NET_RACING},
      {"an empty datagram", {NET_RACING, 1, 7}, Bytes{}, NET_RACING},
  };
  for (const Row& row : rows) {
    net_reset();
    place(row.placed);
    deliver(row.datagram);
    EXPECT_EQ(net_client.state, row.state_after) << row.what;
  }
}

// Cuts each datagram to every length from 0 to one byte short of whole. The texts are empty, so
// the whole datagram is already the smallest valid one and every cut removes something required.
TEST_F(NetClientTest, ShortDatagramsOfEveryTypeAreIgnored) {
  uint8_t digest[20] = {};
  struct Row {
    Placed placed;
    Bytes whole;
  } rows[] = {
      {{NET_CONTACTING, 160, 0}, server_hello_reply(3, 1, 6)},
      {{NET_SENDING_INFO, 1, 0}, server_race_info(0, 0, 1, 0, digest, "")},
      {{NET_TRACK_ACKNOWLEDGED, 1, 0}, server_rider_info(0, 2, "")},
      {{NET_TRACK_ACKNOWLEDGED, 1, 0}, server_start(0, 0, "")},
      {{NET_WAITING_SYNC, 1, 0}, server_time_sync(0, 5, 0)},
      {{NET_WAITING_SYNC, 1, 0}, server_rider_states(0, 5, 0, 0, {})},
      {{NET_RACING, 1, 0}, server_restart(4)},
  };
  for (const Row& row : rows) {
    for (size_t cut = 0; cut < row.whole.size(); cut++) {
      net_reset();
      // The first time sync writes the race tick, so a nonzero tick afterwards would mean a cut
      // datagram was partly applied even though the state stayed put.
      race_state.tick = 0;
      place(row.placed);
      deliver(Bytes(row.whole.begin(), row.whole.begin() + static_cast<long>(cut)));
      EXPECT_EQ(net_client.state, row.placed.state) << static_cast<int>(row.whole[0]) << " cut to " << cut;
      EXPECT_EQ(race_state.tick, 0);
    }
    // The whole datagram is taken.
    net_reset();
    place(row.placed);
    deliver(row.whole);
    // The whole datagram must change the state; otherwise the cuts above would prove nothing.
    EXPECT_NE(net_client.state, row.placed.state) << static_cast<int>(row.whole[0]);
  }
}

// Slots run from 0 to 159. The connection still goes on with a larger one, but the slot becomes
// 160. 0xFFFFFFFF is in the list because it would turn into -1 as a signed number and slip under a
// plain upper limit.
TEST_F(NetClientTest, HelloReplySlotAboveTheTableMeansNone) {
  for (uint32_t slot : {160u, 161u, 200u, 65535u, 0xFFFFFFFFu}) {
    net_reset();
    deliver(server_hello_reply(slot, 1, 6));
    EXPECT_EQ(net_client.slot, NET_NO_SLOT) << slot;
    EXPECT_EQ(net_client.state, NET_SENDING_INFO);
  }
  net_reset();
  deliver(server_hello_reply(159, 1, 6));
  EXPECT_EQ(net_client.slot, 159);
}

TEST_F(NetClientTest, RiderInfosInIncreasingSlotOrder) {
  place({NET_TRACK_ACKNOWLEDGED, 1, 7});
  // Slot 2 and then 9 are taken. Slot 4 comes after 9 and is ignored as a late copy, and 160, 200
  // and 65535 lie outside the table, so last_info_slot stays 9.
  for (uint32_t slot : {2u, 9u, 4u, 200u, 160u, 65535u}) deliver(server_rider_info(7, slot, "bike\n1\nname"));
  EXPECT_EQ(net_client.lineup[2], 5);
  EXPECT_EQ(net_client.lineup[9], 5);
  EXPECT_EQ(net_client.lineup[4], 0);
  EXPECT_EQ(net_client.last_info_slot, 9);
  EXPECT_EQ(net_client.state, NET_RIDER_INFOS);
}

TEST_F(NetClientTest, StartPositionAboveTheTableMeansNone) {
  for (uint32_t position : {0u, 39u, 160u, 161u, 0xFFFFFFFFu}) {
    net_reset();
    place({NET_RIDER_INFOS, 1, 7});
    deliver(server_start(7, position, "bike\n1\nme"));
    // 0 and 39 are kept, 160 already means none, and 161 and 0xFFFFFFFF become 160. The rider's
    // own lineup entry is set in each case.
    EXPECT_EQ(net_client.start_position, position > 160 ? 160 : static_cast<int>(position)) << position;
    EXPECT_EQ(net_client.lineup[1], 1);
  }
}

// A rider state is stored only for a replayed rider and only if its tick is above the newest one
// held for that slot. Of the ten entries three remain, in packet order: slot 2 at tick 10, slot 4
// at 12 and slot 2 at 14.
TEST_F(NetClientTest, RiderStatesFeedReplayedRidersOnly) {
  place({NET_RACING, 1, 7});
  place_rider(1, RIDER_LOCAL);
  place_rider(2, RIDER_REPLAYED);
  place_rider(3, RIDER_ROBOT);
  place_rider(4, RIDER_REPLAYED);
  auto entry = [](uint16_t slot, uint32_t tick, uint16_t ping = 2) {
    ServerStateEntry e;
    e.slot = slot;
    e.ping = ping;
    e.tick = tick;
    // The bytes depend on slot and position, so a misplaced frame is noticed: byte 5 for slot 2 is
    // 2 * 10 + 5 = 25.
    for (int i = 0; i < 39; i++) e.frame[i] = static_cast<uint8_t>(slot * 10 + i);
    return e;
  };
  std::vector<ServerStateEntry> entries = {
      entry(1, 10),  // local: ignored
      entry(2, 10, 6),
      entry(3, 10),  // robot: ignored
      entry(5, 10),  // empty slot
      entry(200, 10),
      entry(2, 10),  // not above the newest
      entry(2, 9),
      entry(4, (1u << 30) + 1),  // past the bound
      entry(4, 12),
      entry(2, 14, 7),
  };
  deliver(server_rider_states(7, 20, 0, static_cast<uint32_t>(entries.size()), entries));
  ASSERT_EQ(recorder.history.size(), 3u);
  EXPECT_EQ(recorder.history[0].slot, 2);
  EXPECT_EQ(recorder.history[0].tick, 10);
  EXPECT_EQ(recorder.history[0].frame[5], 25);
  EXPECT_EQ(recorder.history[1].slot, 4);
  EXPECT_EQ(recorder.history[2].tick, 14);
  EXPECT_EQ(net_client.riders[2].newest_tick, 14);
  EXPECT_EQ(net_client.riders[2].ping_ticks, 7);
  // The entry past the bound came first for slot 4. Had it raised newest_tick, the valid tick 12
  // after it would have been refused.
  EXPECT_EQ(net_client.riders[4].newest_tick, 12);
  EXPECT_EQ(net_client.server_tick, 20);
}

TEST_F(NetClientTest, StatePacketTooSmallDropsTheRest) {
  place({NET_RACING, 1, 7});
  place_rider(2, RIDER_REPLAYED);
  place_rider(3, RIDER_REPLAYED);
  ServerStateEntry a{2, 1, 10, {}}, b{3, 1, 10, {}};
  Bytes d = server_rider_states(7, 50, 0, 2, {a, b});
  // The fixed part takes 17 bytes and each entry 47: 2 for the slot, 2 for the ping, 4 for the
  // tick and 39 for the frame. That makes 111 bytes here, and removing one leaves the second entry
  // with 46.
  ASSERT_EQ(d.size(), 17u + 47 * 2);
  d.pop_back();
  deliver(d);
  EXPECT_TRUE(printed_line("State packet too small"));
  ASSERT_EQ(recorder.history.size(), 1u);
  EXPECT_EQ(recorder.history[0].slot, 2);
  // The clock update went with the rest.
  EXPECT_EQ(net_client.server_tick, 0);

  // A count far beyond the payload stops at the end, however large.
  recorder.history.clear();
  // The first delivery raised this to 10, so without clearing it the same entry would be refused
  // as not newer.
  net_client.riders[2].newest_tick = 0;
  // The count must not be multiplied by 47 in 32 bits to check the length, since the product would
  // wrap. The entry that is present is still stored, and the clock is again left alone.
  deliver(server_rider_states(7, 50, 0, 0xFFFFFFFFu, {a}));
  EXPECT_EQ(recorder.history.size(), 1u);
  EXPECT_EQ(net_client.server_tick, 0);
}

TEST_F(NetClientTest, ClockAndPing) {
  place({NET_WAITING_SYNC, 1, 7});
  race_state.tick = 3;
  // The first sync starts the race: it sets the race tick from 3 to 500 and moves to NET_RACING.
  // An echo of 0 means there is nothing to measure yet, so the ping stays 0.
  deliver(server_time_sync(7, 500, 0));
  EXPECT_EQ(race_state.tick, 500);
  EXPECT_EQ(net_client.server_tick, 500);
  EXPECT_EQ(net_client.server_tick_estimate, 500);
  EXPECT_EQ(net_client.state, NET_RACING);
  EXPECT_EQ(net_client.riders[1].ping_ticks, 0);

  race_state.tick = 510;
  // The ping is the race tick minus the echoed tick: 510 - 502 = 8. The server tick moves to 530
  // without touching the race tick.
  deliver(server_time_sync(7, 530, 502));
  EXPECT_EQ(race_state.tick, 510);  // later syncs leave the race tick
  EXPECT_EQ(net_client.server_tick, 530);
  EXPECT_EQ(net_client.riders[1].ping_ticks, 8);
  // An older server tick moves nothing.
  deliver(server_time_sync(7, 520, 0));
  EXPECT_EQ(net_client.server_tick, 530);
  EXPECT_EQ(net_client.server_tick_estimate, 530);
  // The estimate runs on by one each step while above 0.
  net_client.server = server.address;
  net_client.server_name = net_client.connect_address;
  net_client.socket = udp_open();
  net_step();
  net_step();
  EXPECT_EQ(net_client.server_tick_estimate, 532);
}

TEST_F(NetClientTest, RaceLengthLines) {
  struct {
    int duration, laps;
    // Minutes are rounded to the nearest from 7680 ticks each, 60 seconds of 128: 3840 ticks are
    // exactly half and give 1, while 3839 give 0. A part that is zero is left out when the other
    // is set.
    const char* line;
  } rows[] = {{7680, 2, "1 minutes + 2 laps"}, {0, 3, "3 laps"}, {7680 * 5, 0, "5 minutes"}, {3840, 0, "1 minutes"},
              {3839, 0, "0 minutes"}};
  for (const auto& row : rows) {
    net_reset();
    place({NET_WAITING_SYNC, 1, 7});
    net_client.duration = row.duration;
    net_client.laps = row.laps;
    printed();
    deliver(server_time_sync(7, 1, 0));
    std::vector<std::string> lines = printed();
    ASSERT_EQ(lines.size(), 1u) << row.line;
    EXPECT_EQ(lines[0], row.line);
    // Only once: racing already.
    deliver(server_time_sync(7, 2, 0));
    EXPECT_TRUE(printed().empty());
  }
}

// Fills one rider and the fields tied to a race, then clears them. Pointers to the rider's texts
// become null, while number is a text that becomes empty.
TEST_F(NetClientTest, RiderInformationClearedForANewRace) {
  NetClient& c = net_client;
  net_parse_rider_info(7, "kx125|b\n7\nAda");
  c.riders[7].newest_tick = 99;
  c.riders[7].ping_ticks = 3;
  c.lineup[7] = LINEUP_REMOTE;
  c.start_position = 2;
  c.last_info_slot = 7;
  c.server_tick = 5;
  c.server_tick_estimate = 6;
  c.last_gate_count = 4;
  net_client_riders_clear();
  EXPECT_EQ(c.riders[7].bike, nullptr);
  EXPECT_EQ(c.riders[7].looks[NET_LOOK_BODY], nullptr);
  EXPECT_STREQ(c.riders[7].number, "");
  EXPECT_EQ(c.riders[7].newest_tick, 0);
  EXPECT_EQ(c.riders[7].ping_ticks, 0);
  EXPECT_EQ(c.lineup[7], 0);
  EXPECT_EQ(c.start_position, NET_NO_START_POSITION);
  EXPECT_EQ(c.last_info_slot, 160);
  for (int v : {c.server_tick, c.server_tick_estimate, c.last_gate_count}) EXPECT_EQ(v, 0);
}

// The message is printed without changing the state, even for a client that has no slot yet.
TEST_F(NetClientTest, ServerFullIsPrintedInAnyState) {
  deliver(server_full());
  EXPECT_TRUE(printed_line("Server is full\n"));
  EXPECT_EQ(net_client.state, NET_CONTACTING);
}

// Every field gets a value unlike its default, mostly a different number each, so a field that
// net_reset forgets fails its own check.
TEST_F(NetClientTest, ResetClearsTheConnection) {
  recorder.ghost_window = 3;
  recorder.ghost_factor = 9;
  NetClient& c = net_client;
  c.socket = udp_open();
  c.online = 1;
  c.slot = 4;
  c.start_position = 2;
  c.server_name = c.connect_address;
  c.state = NET_RACING;
  c.connection_id = 5;
  c.race_id = 6;
  c.duration = 7;
  c.laps = 8;
  c.gate_delay = 9;
  c.server_tick = 10;
  c.server_tick_estimate = 11;
  c.last_gate_count = 12;
  c.next_out_sequence = 13;
  c.next_in_sequence = 14;
  c.last_send = 15;
  c.info_changed = 1;
  c.no_arcade = 1;
  c.send_ready = 1;
  snprintf(c.upload_final, sizeof c.upload_final, "namefile x");
  // Puts a message in the outgoing queue, so that the null check below shows the queue was
  // released.
  net_send_reliable(19, "hello", 5);
  net_reset();
  EXPECT_EQ(c.socket, -1);
  EXPECT_FALSE(net_online());
  EXPECT_EQ(c.slot, 160);
  EXPECT_EQ(c.start_position, 160);
  EXPECT_EQ(c.server_name, nullptr);
  EXPECT_EQ(c.state, NET_CONTACTING);
  for (uint32_t v : {c.connection_id, c.race_id, c.next_out_sequence, c.next_in_sequence}) EXPECT_EQ(v, 0u);
  for (int v : {c.duration, c.laps, c.gate_delay, c.server_tick, c.server_tick_estimate, c.last_gate_count,
                c.info_changed, c.no_arcade, c.send_ready})
    EXPECT_EQ(v, 0);
  EXPECT_EQ(c.last_send, 0);
  EXPECT_EQ(c.outgoing, nullptr);
  EXPECT_EQ(c.early, nullptr);
  EXPECT_STREQ(c.upload_final, "");
  // The reset also puts the ghost settings back, to a window of 10 and a factor of 1.5.
  EXPECT_EQ(recorder.ghost_window, 10.0f);
  EXPECT_EQ(recorder.ghost_factor, 1.5f);
}

}  // namespace

namespace {

TEST_F(NetClientTest, StartTakesTheCommandLine) {
  // This must be a writable array and not a string literal, because net_start overwrites the text
  // in place.
  char password[] = "hunter2";
  net_options = NetOptions{};
  net_options.server_address = "127.0.0.1:20000";
  net_options.password = password;
  net_options.fake_lag = 0.25f;
  net_options.fake_loss = 10;
  net_start();
  EXPECT_STREQ(net_client.server_name, "127.0.0.1:20000");
  EXPECT_STREQ(net_client.password, "hunter2");
  // The command line's copy is blanked and forgotten.
  EXPECT_EQ(password[0], '\0');
  EXPECT_EQ(net_options.password, nullptr);
  EXPECT_EQ(net_client.lag, 0.25f);
  EXPECT_EQ(net_client.loss, 10);
  // No fixed buffer holds an address from the command line.
  std::string long_name(300, 'h');
  net_connect((long_name + ":1234").c_str());
  EXPECT_EQ(std::string(net_client.server_name), long_name + ":1234");

  // Without the option the environment gives it; without either, none.
  net_options = NetOptions{};
  {
    EnvGuard secret("VELMORA_PASSWORD", "from-env");
    net_start();
    EXPECT_STREQ(net_client.password, "from-env");
  }
  // The variable is gone by now, so this start has no source for a password and must drop the one
  // from the start before it.
  net_start();
  EXPECT_EQ(net_client.password, nullptr);
  // The client is global, so the simulated lag and loss are switched off for whatever runs next.
  net_client.lag = 0;
  net_client.loss = 0;
}

// Checks the game's real hooks rather than the recorder's. It runs without the fixture, so it
// saves and restores the globals it changes; track_list in particular must not keep pointing at
// the local arrays.
TEST(NetGameHooks, TrackFolderAndPlayerMenus) {
  const char* folders[] = {"quarnridge", "Quarnridge2"};
  const char* names[] = {"Quarn Ridge", "Other"};
  TrackList saved = track_list;
  track_list = TrackList{folders, names, 2};
  // The hook returns the list's own pointer, not the text it was given. Only an exact name
  // matches: different case, a path in front or a slash behind finds nothing.
  EXPECT_EQ(NET_GAME_HOOKS.track_find("quarnridge"), folders[0]);
  EXPECT_EQ(NET_GAME_HOOKS.track_find("Quarnridge"), nullptr);
  EXPECT_EQ(NET_GAME_HOOKS.track_find("../quarnridge"), nullptr);
  EXPECT_EQ(NET_GAME_HOOKS.track_find("quarnridge/"), nullptr);
  track_list = saved;

  // The digest counts only for the server's track, loaded.
  const char* loaded = track.folder_name;
  // The digest is offered only when the loaded folder has the name the server gave. No track at
  // all and a different track both yield null.
  net_client.track = "quarnridge";
  track.folder_name = nullptr;
  EXPECT_EQ(NET_GAME_HOOKS.loaded_digest(), nullptr);
  track.folder_name = "elsewhere";
  EXPECT_EQ(NET_GAME_HOOKS.loaded_digest(), nullptr);
  track.folder_name = "quarnridge";
  EXPECT_EQ(NET_GAME_HOOKS.loaded_digest(), track.digest);
  track.folder_name = loaded;
  net_client.track = nullptr;

  // The player's info from the rider choices, unset looks empty.
  NetPlayerInfo info;
  NET_GAME_HOOKS.player_info(&info);
  char text[256];
  net_info_text_format(text, sizeof text, &info);
  RiderChoice choice = rider_choice_current();
  // The four bars separate five fields, the bike and four looks. All of them are present even when
  // empty, so a look keeps its place in the text.
  EXPECT_EQ(std::string(text), std::string(choice.bike) + "||||\n" + choice.number + "\n" + choice.name);

  MenuState old = menu_state;
  // Only the chooser and the bike setup count as player menus, as the player's info can change
  // there. The main and multiplayer menus do not hold it back.
  for (int id : {MENU_NONE, MENU_MAIN, MENU_MULTIPLAYER}) {
    menu_state.id = id;
    EXPECT_EQ(NET_GAME_HOOKS.player_menu_open(), 0) << id;
  }
  for (int id : {MENU_CHOOSER, MENU_BIKE_SETUP}) {
    menu_state.id = id;
    EXPECT_EQ(NET_GAME_HOOKS.player_menu_open(), 1) << id;
  }
  menu_state = old;
}

}  // namespace
