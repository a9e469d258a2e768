// Reliable messages both ways, the server's chat, gate times and commands,
// and the own rider's gate report.
#include "net/reliable.h"

#include "net/messages.h"
#include "net_fixture.h"
#include "physics/crash.h"
#include "physics/setters.h"

namespace {

// Drives the client's reliable message channel from both ends and checks order, repeats, limits
// and the handling of each message kind. Hand-numbered messages go to the client as raw datagrams,
// and a frame or a direct net_receive takes them in. Effects are then read from the console, the
// server's acknowledgment list, the recorder and net_client. The other direction queues messages
// with net_send_reliable and looks at what the server received or delivered. Hand-picked sequence
// numbers start at 0, so they need a connection on which no reliable message has yet arrived.
struct NetReliableTest : NetTest {
  // Racing with the server; the server's own repeats are left out.
  void SetUp() override {
    NetTest::SetUp();
    ASSERT_TRUE(reach_racing());
    // Drops the lines printed while connecting, so a test sees only its own.
    printed();
  }
  // Counts over the whole test, not per flood, so a frame may fall inside a short burst.
  int sent = 0;
  // The client's socket holds a few hundred datagrams: floods are let in
  // by the frame every 32 datagrams.
  void message(uint32_t sequence, int kind, const Bytes& payload) {
    server.send_raw(server_reliable(sequence, kind, payload));
    if (++sent % 32 == 0) frame();
  }
  void chat(uint32_t sequence, const std::string& text) { message(sequence, 19, payload_text(text)); }
  // The client's acknowledgments the server received since the mark.
  std::vector<uint32_t> acks_since(size_t mark) {
    // The mark is the size of server.acks taken before sending; the copy keeps arrival order and
    // duplicates.
    return std::vector<uint32_t>(server.acks.begin() + static_cast<long>(mark), server.acks.end());
  }
  // Consumes the printed lines, so each call covers only what came since the last one. Chat texts
  // in these tests start with "m" to tell them from other console output.
  std::vector<std::string> chat_lines() {
    std::vector<std::string> lines;
    for (const std::string& line : printed())
      if (line.rfind("m", 0) == 0) lines.push_back(line);
    return lines;
  }
};

TEST_F(NetReliableTest, DeliversInOrderAndAcknowledgesEveryArrival) {
  size_t mark = server.acks.size();
  // 0 is handled at once and 3 waits as early; the second 1 is acknowledged but not handled; 2
  // fills the gap and releases 3. Acknowledgments follow arrival, chat follows sequence.
  for (uint32_t sequence : {0u, 3u, 1u, 1u, 2u}) chat(sequence, "m" + std::to_string(sequence));
  frame();
  EXPECT_EQ(chat_lines(), (std::vector<std::string>{"m0", "m1", "m2", "m3"}));
  EXPECT_EQ(acks_since(mark), (std::vector<uint32_t>{0, 3, 1, 1, 2}));
  EXPECT_EQ(net_client.next_in_sequence, 4u);
  EXPECT_EQ(net_client.early, nullptr);

  // A repeat after delivery is acknowledged again, not handled again.
  chat(2, "m2");
  frame();
  EXPECT_TRUE(chat_lines().empty());
  EXPECT_EQ(server.acks.back(), 2u);

  // A second early copy is kept once.
  chat(6, "m6");
  chat(6, "m6");
  chat(5, "m5");
  frame();
  EXPECT_EQ(net_client.early_count, 2);
  chat(4, "m4");
  frame();
  EXPECT_EQ(chat_lines(), (std::vector<std::string>{"m4", "m5", "m6"}));
  EXPECT_EQ(net_client.early_count, 0);
}

TEST_F(NetReliableTest, FarAheadIsNeitherKeptNorAcknowledged) {
  size_t mark = server.acks.size();
  // With 0 expected next, 256 is the farthest number still kept. 257 must stay unacknowledged, or
  // the server would stop repeating a message the client had thrown away.
  chat(257, "m257");
  chat(256, "m256");
  frame();
  EXPECT_EQ(acks_since(mark), (std::vector<uint32_t>{256}));
  EXPECT_EQ(net_client.early_count, 1);
  // Kind 99 prints no chat line and only moves the sequence on. After 255 the waiting 256 is
  // delivered, which makes 257 next.
  for (uint32_t s = 0; s < 256; s++) message(s, 99, {});
  frame();
  EXPECT_EQ(chat_lines(), (std::vector<std::string>{"m256"}));
  // The server repeats it and now it is delivered.
  chat(257, "m257");
  frame();
  EXPECT_EQ(chat_lines(), (std::vector<std::string>{"m257"}));
  EXPECT_EQ(net_client.next_in_sequence, 258u);
}

TEST_F(NetReliableTest, AFloodFarAheadHoldsAtMost256) {
  // Sequence 0 is never sent, so nothing can be delivered and the window stays put. The numbers
  // run 8, 15, 22 up to 70001, and only those up to 256 may be held.
  for (uint32_t s = 1; s <= 10000; s++) message(s * 7 + 1, 19, payload_text("x"));
  frame();
  frame();
  EXPECT_LE(net_client.early_count, 256);
  for (ReliableMessage* m = net_client.early; m; m = m->next) EXPECT_LE(m->sequence, 256u);
  // The last 256 numbers before the wrap; the loop ends when s overflows to 0.
  for (uint32_t s = 0xFFFFFF00u; s != 0; s++) message(s, 19, payload_text("x"));
  frame();
  EXPECT_LE(net_client.early_count, 256);
}

TEST_F(NetReliableTest, OnlyTheHeadGoesEveryHalfSecond) {
  server.faults_in[17].drop_every = 1;  // no acknowledgments from the server
  size_t before = server.received(17).size();
  net_send_reliable(19, "first", 5);
  net_send_reliable(19, "second", 6);
  run_for(1.6);
  std::vector<const RaceServerRecord*> sent = server.received(17);
  // Sends fall at about 0, 0.5, 1.0 and 1.5 s, so 1.6 s holds four, all of the head.
  ASSERT_EQ(sent.size() - before, 4u);
  for (size_t i = before; i < sent.size(); i++) {
    EXPECT_EQ(std::string(sent[i]->datagram.payload.begin(), sent[i]->datagram.payload.end()), "first");
    if (i > before) {
      // A repeat can only go out on a frame, so the gap may be off by one tick.
      EXPECT_NEAR(sent[i]->time - sent[i - 1]->time, 0.5, 1.0 / 128 + 1e-9);
    }
  }
  // The acknowledgments let the second one go.
  server.faults_in.clear();
  run_for(1.0);
  ASSERT_EQ(server.delivered_of(19).size(), 2u);
  EXPECT_EQ(net_client.outgoing, nullptr);
}

TEST_F(NetReliableTest, AcknowledgmentNotForTheHeadRemovesNothing) {
  server.faults_in[17].drop_every = 1;
  net_send_reliable(19, "a", 1);
  net_send_reliable(19, "b", 1);
  ASSERT_NE(net_client.outgoing, nullptr);
  uint32_t head = net_client.outgoing->sequence;
  // head + 1 is really queued, as "b", but it is not the head and must stay; head + 7 names
  // nothing in the queue.
  server.send_raw(server_ack(head + 1));
  server.send_raw(server_ack(head + 7));
  frame();
  ASSERT_NE(net_client.outgoing, nullptr);
  EXPECT_EQ(net_client.outgoing->sequence, head);
  server.send_raw(server_ack(head));
  frame();
  ASSERT_NE(net_client.outgoing, nullptr);
  EXPECT_EQ(net_client.outgoing->sequence, head + 1);
}

TEST_F(NetReliableTest, WithoutASocketNothingIsQueued) {
  net_reset();
  printed();
  net_send_reliable(19, "lost", 4);
  EXPECT_TRUE(printed_line("Not connected to server"));
  EXPECT_EQ(net_client.outgoing, nullptr);
  // A refused message uses up no sequence number.
  EXPECT_EQ(net_client.next_out_sequence, 0u);
}

TEST_F(NetReliableTest, ChatIsPrintedCleanedAndRecorded) {
  recorder.recording = true;
  race_state.tick = 777;
  message(0, 19, Bytes{'h', 'i', '\n', '[', '1', ']', 0, 'x'});
  // Receives without a frame, which would also advance the race tick from 777. The newline becomes
  // a space and the text ends at the zero byte, leaving "hi [1]".
  net_receive();
  EXPECT_TRUE(printed_line("hi [1]"));
  ASSERT_EQ(recorder.demo_texts.size(), 1u);
  EXPECT_EQ(recorder.demo_texts[0].first, "hi [1]");
  EXPECT_EQ(recorder.demo_texts[0].second, 777);
  recorder.recording = false;
  chat(1, "m quiet");
  net_receive();
  EXPECT_EQ(recorder.demo_texts.size(), 1u);
}

// The race server program sends a chat line back to its sender, so the
// player sees his own line arrive, once.
TEST_F(NetReliableTest, AnEchoingServerSendsTheOwnChatLineBack) {
  server.echo_chat = true;
  net_send_reliable(RELIABLE_CHAT, "m hello all", 11);
  ASSERT_TRUE(run_until([this] { return printed_line("m hello all"); }, 3));
  // Leaves time for a second copy to show up. printed_line consumed nothing, so chat_lines still
  // finds the first.
  run_for(1);
  EXPECT_EQ(chat_lines(), std::vector<std::string>{"m hello all"});
  ASSERT_EQ(server.delivered_of(19).size(), 1u);
}

TEST_F(NetReliableTest, GateTimesMoveOtherRidersOnly) {
  place_rider(5, RIDER_REPLAYED);
  place_rider(6, RIDER_REPLAYED);
  uint32_t own = static_cast<uint32_t>(net_client.slot);
  std::vector<ServerGateEntry> entries = {
      {5, 0, 900},   {own, 1, 950},   {160, 0, 1},           {6, 65536, 10}, {7, 0, 1},
      {6, 65535, 990}, {5, 2, (1u << 30) + 1}, {5, 1, 1000},
  };
  // The header claims 200 entries but eight follow. Skipped are the own slot, slot 160, gate
  // 65536, slot 7 with no rider, and the tick above 2^30.
  message(0, 21, payload_gate_times(net_client.race_id, 200, entries));
  net_receive();
  ASSERT_EQ(recorder.gate_sets.size(), 3u);
  EXPECT_EQ(recorder.gate_sets[0].slot, 5);
  EXPECT_EQ(recorder.gate_sets[0].tick, 900);
  EXPECT_EQ(recorder.gate_sets[1].slot, 6);
  EXPECT_EQ(recorder.gate_sets[1].gate, 65535);
  EXPECT_EQ(recorder.gate_sets[2].gate, 1);
  // Each accepted gate also cuts the rider's gates after it, at gate + 1.
  EXPECT_EQ(recorder.truncations,
            (std::vector<std::pair<int, int>>{{5, 1}, {6, 65536}, {5, 2}}));
  // Classification runs once per message, not once per entry.
  EXPECT_EQ(recorder.classifies, 1);

  // Another race, or no room for the header: nothing, no classification.
  message(1, 21, payload_gate_times(net_client.race_id + 1, 1, {{5, 3, 1100}}));
  message(2, 21, Bytes{1, 0, 0});
  net_receive();
  EXPECT_EQ(recorder.gate_sets.size(), 3u);
  EXPECT_EQ(recorder.classifies, 1);
  // A count beyond the payload takes only whole entries.
  Bytes cut = payload_gate_times(net_client.race_id, 2, {{5, 4, 1200}, {6, 4, 1300}});
  // The second entry loses a byte, so only gate 4 of slot 5 is set: 3 + 1 = 4.
  cut.resize(cut.size() - 1);
  message(3, 21, cut);
  net_receive();
  EXPECT_EQ(recorder.gate_sets.size(), 4u);
  EXPECT_EQ(recorder.classifies, 2);
}

// Parsing stops at the first thing that is not an integer, so "5x 6" gives 5 and never reaches 6.
// At most 16 values are taken, and values too large for an int are clamped to its limits.
TEST(NetCommands, KnockoutIntegers) {
  struct {
    const char* text;
    int count;
    std::vector<int> first;
  } rows[] = {
      {" 3 5", 2, {3, 5}},
      {" x 4", 0, {}},
      {"", 0, {}},
      {" 10 20 junk 30", 2, {10, 20}},
      {" 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18", 16, {1, 2, 3}},
      {" 99999999999999999999 -99999999999999999999", 2, {2147483647, -2147483647 - 1}},
      {" 5x 6", 1, {5}},
  };
  for (const auto& row : rows) {
    int delays[16];
    ASSERT_EQ(net_knockout_parse(row.text, delays), row.count) << row.text;
    for (size_t i = 0; i < row.first.size(); i++) EXPECT_EQ(delays[i], row.first[i]) << row.text;
  }
}

TEST_F(NetReliableTest, Commands) {
  Rider* own = race_state.riders[net_client.slot];
  ASSERT_NE(own, nullptr);
  Rider* robot = place_rider(9, RIDER_ROBOT);
  rider_set_arcade_physics(own, 1);
  rider_set_arcade_physics(robot, 1);

  // The trailing space makes this an unknown command; the name must match exactly.
  net_command("no_arcade ");
  EXPECT_EQ(net_client.no_arcade, 0);
  net_command("no_arcade");
  EXPECT_EQ(net_client.no_arcade, 1);
  EXPECT_TRUE(printed_line("Arcade physics disabled"));
  EXPECT_EQ(own->options2 & OPTION2_ARCADE, 0);
  // Only the own rider loses arcade physics; the robot keeps its option.
  EXPECT_NE(robot->options2, 0);
  // Without this the earlier line would still match below, as printed_line consumes nothing.
  printed();
  recorder.arcade = 0;
  net_command("no_arcade");
  EXPECT_FALSE(printed_line("Arcade physics disabled"));

  net_command("off_course_bias 4.5");
  EXPECT_EQ(recorder.ghost_window, 4.5f);
  EXPECT_EQ(recorder.ghost_factor, 1.5f);
  for (const char* ignored : {"off_course_scale nan", "off_course_scale inf", "off_course_bias -inf",
                              "off_course_scale", "off_course_scale x"})
    net_command(ignored);
  EXPECT_EQ(recorder.ghost_window, 4.5f);
  EXPECT_EQ(recorder.ghost_factor, 1.5f);
  net_command("off_course_scale 2.25");
  EXPECT_EQ(recorder.ghost_factor, 2.25f);

  net_command("knockout 3 5");
  EXPECT_EQ(CRASH_DELAY[0], 3);
  EXPECT_EQ(CRASH_DELAY[1], 5);
  // The last value given fills the remaining places up to 15.
  EXPECT_EQ(CRASH_DELAY[15], 5);
  net_command("  knockout\t10 20");
  EXPECT_EQ(CRASH_DELAY[0], 10);
  EXPECT_EQ(CRASH_DELAY[15], 20);
  net_command("knockoutx 1");
  EXPECT_EQ(CRASH_DELAY[0], 10);
  // No integer is read before the "x", so all 16 delays become 0.
  net_command("knockout x 4");
  for (int i = 0; i < 16; i++) EXPECT_EQ(CRASH_DELAY[i], 0);
  net_command("knockout 99999999999");
  // The parser clamps to the int limit, then the delay is held to 7680.
  EXPECT_EQ(CRASH_DELAY[0], 7680);

  net_command("sendready ");
  EXPECT_EQ(net_client.send_ready, 0);
  net_command("sendready");
  EXPECT_EQ(net_client.send_ready, 1);
  // Unlike sendready, this command accepts trailing words, but the name must still end there:
  // senddeniedx below leaves the flag set.
  net_command("senddenied please");
  EXPECT_EQ(net_client.send_ready, 0);
  EXPECT_TRUE(printed_line("Send file denied"));
  net_command("sendready");
  net_command("senddeniedx");
  EXPECT_EQ(net_client.send_ready, 1);
  net_command("whatever else");
  EXPECT_EQ(net_client.send_ready, 1);
}

TEST_F(NetReliableTest, ServerCommandsArriveThroughTheQueueOnce) {
  server.send_command("knockout 7");
  server.send_chat("m hello");
  run_for(1.5);
  EXPECT_EQ(CRASH_DELAY[3], 7);
  std::vector<std::string> lines = chat_lines();
  EXPECT_EQ(lines, (std::vector<std::string>{"m hello"}));
  EXPECT_TRUE(server.out_queue.empty());
}

TEST_F(NetReliableTest, GateReportOncePerNewGate) {
  recorder.own_gate_ticks = {300, 420};
  size_t before = server.delivered_of(21).size();
  run_for(0.1);
  recorder.own_gates = 1;
  // The count stays at 1 for many frames, yet gate 0 must be reported once.
  run_for(0.1);
  recorder.own_gates = 2;
  run_for(1.0);
  std::vector<const RaceServerDelivered*> reports = server.delivered_of(21);
  ASSERT_EQ(reports.size() - before, 2u);
  const Bytes& first = reports[before]->payload;
  const Bytes& second = reports[before + 1]->payload;
  ASSERT_EQ(first.size(), 12u);
  // The payload is three 32-bit values: race id, gate index from 0, and the gate's tick.
  EXPECT_EQ(bytes_u32(first, 0), net_client.race_id);
  EXPECT_EQ(bytes_u32(first, 4), 0u);
  EXPECT_EQ(bytes_u32(first, 8), 300u);
  EXPECT_EQ(bytes_u32(second, 4), 1u);
  EXPECT_EQ(bytes_u32(second, 8), 420u);
}

}  // namespace
