// A real race on quarnridge through the loopback race server, headless:
// net_step then race_step in every tick as the main loop's sub-step runs
// them, three remote riders whose frames were recorded from headless riders
// on the same ground, the server's gate times, chat and commands, a restart
// with another line-up and the server's goodbye. Then the same with a bad
// network: datagrams dropped, doubled and reordered both ways, lag and loss.
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/net_hooks.h"
#include "core/main_loop.h"
#include "net/client.h"
#include "net/hooks.h"
#include "net/lag.h"
#include "net/reliable.h"
#include "physics/crash.h"
#include "physics/place.h"
#include "physics/setters.h"
#include "physics/step.h"
#include "race/classify.h"
#include "race/ghosting.h"
#include "race/race_step.h"
#include "race/state_frame.h"
#include "race/track_fixture.h"
#include "support/physics_harness.h"
#include "support/race_server.h"
#include "terrain/terrain.h"

namespace {

constexpr int REMOTE = 3;
const char* const BIKES[REMOTE] = {"yz250(2012)", "kx125", "crf450(2013)"};
constexpr int DROP = 256;
#ifdef __SANITIZE_ADDRESS__
// The sanitized build races a shorter while.
constexpr int RACE_AFTER_DROP = 8 * 128;
#else
constexpr int RACE_AFTER_DROP = 30 * 128;
#endif
// Enough for the restart after the race and for a lagging client.
constexpr int RECORDED_TICKS = DROP + RACE_AFTER_DROP + 10 * 128;

// Every fourth tick of three riders riding off down the start straight, as
// packed frames and as the frame body's position.
struct Recording {
  std::vector<std::array<uint8_t, 39>> frames[REMOTE];
  std::vector<std::array<double, 3>> positions[REMOTE];
};
Recording* recording = nullptr;

void record() {
  recording = new Recording;
  PhysicsHarness harness("@quarnridge");
  float x, z, heading, ax, az;
  if (!harness.loaded || !harness.start_line(&x, &z, &heading, &ax, &az)) return;
  Rider* riders[REMOTE];
  for (int r = 0; r < REMOTE; r++) {
    float across = 8.0f * static_cast<float>(r - 1);
    riders[r] = harness.add_rider(r, BIKES[r], x + ax * across - std::sin(heading) * 30,
                                  z + az * across - std::cos(heading) * 30, heading);
    rider_enable(riders[r]);
  }
  for (int tick = 0; tick < RECORDED_TICKS; tick++) {
    if (tick % 4 == 0) {
      for (int r = 0; r < REMOTE; r++) {
        std::array<uint8_t, 39> frame;
        state_frame_pack(riders[r], frame.data());
        recording->frames[r].push_back(frame);
        const dReal* p = dBodyGetPosition(rider_frame_body(riders[r]));
        recording->positions[r].push_back({p[0], p[1], p[2]});
      }
    }
    bool held = tick <= DROP;
    for (int r = 0; r < REMOTE; r++) {
      rider_set_dab(riders[r], held ? 1.0f : 0.0f);
      rider_set_throttle(riders[r], held ? 0.0f : 0.3f + 0.05f * static_cast<float>(r));
      rider_set_front_brake(riders[r], held ? 1.0f : 0.0f);
      rider_set_rear_brake(riders[r], held ? 1.0f : 0.0f);
    }
    harness.step();
  }
}

// Which recorded rider a slot replays.
int recorded_of(uint32_t slot) { return slot == 4 ? 2 : static_cast<int>(slot) - 1; }

struct OnlineRaceTest : TrackFixture {
  RaceServer server;
  int restarts = 0;
  int follow_checks = 0;
  double follow_worst = 0;  // in quantisation steps
  std::vector<std::string> console;  // every console line, in order
  int console_mark = 0;

  static void SetUpTestSuite() {
    if (!recording) record();
  }

  static void restart_counted() {
    current_test()->restarts++;
    NET_GAME_HOOKS.race_restart();
  }
  static OnlineRaceTest*& current_test() {
    static OnlineRaceTest* test = nullptr;
    return test;
  }

  void SetUp() override {
    TrackFixture::SetUp();
    current_test() = this;
    ASSERT_EQ(recording->frames[0].size(), static_cast<size_t>(RECORDED_TICKS / 4));
    net_reset();
    net_client_riders_clear();
    net_hooks = NET_GAME_HOOKS;
    net_hooks.race_restart = restart_counted;
    app_state.stock_shapes_ok = 1;  // as the start-up found them
    net_loss_seed(2024);
    ghost_rules_reset();
    crash_delays_set(nullptr, 0);
    main_loop.app_time = 10;
    ASSERT_TRUE(load("quarnridge"));
    memcpy(server.digest, track.digest, 20);
    server.race_id = 5;
    server.laps = 2;
    server.drop_delay = DROP;
    server.riders = {{1, "yz250(2012)|||||\n11\nAda"}, {2, "kx125\n22\nBo"}, {3, "crf450(2013)\n33\nCy"}};
    server.script = [](uint32_t slot, uint32_t tick, uint8_t frame[39]) {
      int r = recorded_of(slot);
      size_t at = tick / 4;
      if (r < 0 || r >= REMOTE || at >= recording->frames[r].size()) return false;
      memcpy(frame, recording->frames[r][at].data(), 39);
      return true;
    };
    ASSERT_TRUE(server.open());
  }
  void TearDown() override {
    net_reset();
    net_client.lag = 0;
    net_client.loss = 0;
    if (net_client.delay) net_client.delay->count = 0;
    net_hooks = NET_GAME_HOOKS;
    ghost_rules_reset();
    crash_delays_set(nullptr, 0);
    current_test() = nullptr;
    TrackFixture::TearDown();
  }

  void console_take() {
    while (console_mark != console_ring.next) {
      console.emplace_back(console_ring.lines[console_mark]);
      console_mark = (console_mark + 1) % CONSOLE_LINES;
    }
  }

  // One sub-step as the main loop runs it: the client, then the race once
  // the server's clock is known; then the server.
  void tick() {
    main_loop.app_time += 1.0 / 128;
    Rider* own = net_client.slot < NET_SLOTS ? race_state.riders[net_client.slot] : nullptr;
    if (own) {
      bool held = race_state.tick <= race_state.drop_tick;
      rider_set_dab(own, held ? 1.0f : 0.0f);
      rider_set_throttle(own, held ? 0.0f : 0.35f);
    }
    net_step();
    if (restarts > 0 && net_online() && net_client.server_tick_estimate >= 1) {
      race_step();
      follow_check(race_state.tick - 1);
    }
    server.poll(main_loop.app_time);
    console_take();
  }
  bool run_until(const std::function<bool()>& done, double seconds) {
    for (int i = 0; i < seconds * 128; i++) {
      if (done()) return true;
      tick();
    }
    return done();
  }

  // After the replay of tick t, each remote rider whose frame for t had
  // arrived stands where the recorded rider stood, within a step of the
  // frame's position code.
  void follow_check(int t) {
    if (t < 0 || t % 4) return;
    float quantum = static_cast<float>(track_terrain()->world_size / 16777215.0);
    for (const RaceServerRider& r : server.riders) {
      Rider* rider = race_state.riders[r.slot];
      int k = recorded_of(r.slot);
      if (!rider || race_state.kinds[r.slot] != RIDER_REPLAYED || rider_is_live(rider)) continue;
      if (net_client.riders[r.slot].newest_tick < t) continue;
      const std::array<double, 3>& want = recording->positions[k][static_cast<size_t>(t / 4)];
      const dReal* p = dBodyGetPosition(rider_frame_body(rider));
      for (int i = 0; i < 3; i++) {
        double steps = std::fabs(p[i] - want[i]) / quantum;
        follow_worst = std::max(follow_worst, steps);
      }
      follow_checks++;
    }
  }

  int lines_equal(const std::string& line) const {
    int n = 0;
    for (const std::string& l : console) n += l == line;
    return n;
  }

  void race_and_check(bool faults) {
    connect_and_race();
    if (HasFatalFailure()) return;
    server_messages_and_gates();
    if (HasFatalFailure()) return;
    rider_states_checked();
    if (!faults) {
      EXPECT_GT(follow_checks, 3 * RACE_AFTER_DROP / 8) << "remote frames should mostly arrive in time";
      EXPECT_LE(follow_worst, 2.0) << "remote riders off their frames";
    }
    restart_with_another_lineup();
    if (HasFatalFailure()) return;
    // The goodbye may be lost on the way, as any datagram: said until heard.
    for (int i = 0; i < 40 && net_online(); i++) {
      server.disconnect();
      run_until([] { return !net_online(); }, 0.25);
    }
    EXPECT_FALSE(net_online());
    EXPECT_EQ(lines_equal("Disconnected\n"), 1);
  }

  void connect_and_race() {
    net_connect(server.address_text().c_str());
    ASSERT_TRUE(run_until([] { return net_client.state == NET_RACING; }, 20));
    EXPECT_EQ(lines_equal("2 laps"), 1);
    EXPECT_EQ(lines_equal("Client track modified - does not match server's track (quarnridge)\n"), 0);
    EXPECT_EQ(restarts, 1);
    ASSERT_NE(race_state.riders[0], nullptr);
    EXPECT_EQ(race_state.kinds[0], RIDER_LOCAL);
    for (uint32_t slot : {1u, 2u, 3u}) {
      ASSERT_NE(race_state.riders[slot], nullptr) << slot;
      EXPECT_EQ(race_state.kinds[slot], RIDER_REPLAYED) << slot;
    }
    EXPECT_EQ(race_state.drop_tick, DROP);
    // The race runs 30 s past the drop.
    int end = DROP + RACE_AFTER_DROP;
    ASSERT_TRUE(run_until([end] { return race_state.tick >= end; }, (end + 1000) / 128.0));
    EXPECT_EQ(net_client.state, NET_RACING);
  }

  void server_messages_and_gates() {
    // The server's chat and commands, in order, once each; the client's chat.
    server.send_chat("m1 from the server");
    server.send_command("off_course_bias 7");
    server.send_chat("m2 \x1b[32mgreen\x1b[0m");
    server.send_command("knockout 9 8");
    server.send_chat("m3 last");
    // Gate times: slot 2 ahead of everyone, slot 1 through one gate.
    uint32_t id = net_client.race_id;
    int t = race_state.tick;
    server.send_reliable(21, payload_gate_times(id, 4,
                                                {{2, 0, static_cast<uint32_t>(t - 300)},
                                                 {2, 1, static_cast<uint32_t>(t - 200)},
                                                 {2, 2, static_cast<uint32_t>(t - 100)},
                                                 {1, 0, static_cast<uint32_t>(t - 250)}}));
    for (const char* line : {"hello from the client", "second line"}) net_send_reliable(19, line, strlen(line));
    ASSERT_TRUE(run_until([this] { return server.out_queue.empty() && net_client.outgoing == nullptr; }, 30));
    run_until([] { return false; }, 1);

    std::vector<std::string> chat;
    for (const std::string& l : console)
      if (l.rfind("m", 0) == 0 && l.size() > 1 && l[1] >= '1' && l[1] <= '3') chat.push_back(l);
    EXPECT_EQ(chat, (std::vector<std::string>{"m1 from the server", "m2 \x1b[32mgreen\x1b[0m", "m3 last"}));
    EXPECT_EQ(ghost_rules.off_course_bias, 7.0f);
    EXPECT_EQ(CRASH_DELAY[0], 9);
    EXPECT_EQ(CRASH_DELAY[15], 8);

    EXPECT_EQ(rider_gates_passed(race_state.riders[2]), 3);
    EXPECT_EQ(rider_gate_time(race_state.riders[2], 2), t - 100);
    EXPECT_EQ(rider_gates_passed(race_state.riders[1]), 1);
    ASSERT_GE(race_state.class_count, 4);
    if (rider_gates_passed(race_state.riders[0]) < 3) {
      EXPECT_EQ(race_state.class_table[0].slot, 2);
    }

    std::vector<std::string> delivered;
    for (const RaceServerDelivered* d : server.delivered_of(19)) delivered.emplace_back(d->payload.begin(), d->payload.end());
    EXPECT_EQ(delivered, (std::vector<std::string>{"hello from the client", "second line"}));
    // The own rider's gate reports, one per gate, in order.
    std::vector<const RaceServerDelivered*> reports = server.delivered_of(21);
    EXPECT_EQ(static_cast<int>(reports.size()), rider_gates_passed(race_state.riders[0]));
    for (size_t i = 0; i < reports.size(); i++) EXPECT_EQ(bytes_u32(reports[i]->payload, 4), i);
  }

  // A rider state on every tick that is a multiple of 4 and on no other.
  void rider_states_checked() {
    std::vector<const RaceServerRecord*> states = server.received(11);
    ASSERT_GT(states.size(), static_cast<size_t>(RACE_AFTER_DROP / 4));
    std::vector<uint32_t> ticks;
    for (const RaceServerRecord* r : states) {
      if (!ticks.empty() && r->datagram.own_tick == ticks.back()) continue;  // a doubled copy
      ticks.push_back(r->datagram.own_tick);
    }
    for (size_t i = 0; i < ticks.size(); i++) {
      EXPECT_EQ(ticks[i] % 4, 0u) << i;
      if (i) {
        EXPECT_EQ(ticks[i], ticks[i - 1] + 4) << i;
      }
    }
  }

  void restart_with_another_lineup() {
    int before = restarts;
    server.riders = {{1, "yz250(2012)\n11\nAda"}, {4, "kx125|../../../etc/passwd|../x|..|\n44\nDee"}};
    server.restart(6);
    ASSERT_TRUE(run_until([] { return net_client.race_id == 6 && net_client.state == NET_RACING; }, 20));
    EXPECT_EQ(restarts, before + 1);
    EXPECT_EQ(net_client.lineup[4], LINEUP_REMOTE);
    EXPECT_EQ(net_client.lineup[2], LINEUP_EMPTY);
    ASSERT_NE(race_state.riders[4], nullptr);
    EXPECT_EQ(race_state.kinds[4], RIDER_REPLAYED);
    EXPECT_EQ(race_state.riders[2], nullptr);
    EXPECT_EQ(race_state.riders[3], nullptr);
    // Names from the server pick nothing outside the data.
    EXPECT_STREQ(rider_bike_name(race_state.riders[4]), "kx125");
    run_until([] { return false; }, 2);
    EXPECT_GT(net_client.riders[4].newest_tick, 0);
  }
};

TEST_F(OnlineRaceTest, RacesOnTheSampleTrack) { race_and_check(false); }

TEST_F(OnlineRaceTest, RacesOnABadNetwork) {
  RaceServerFault bad;
  bad.drop_share = 0.2;
  bad.duplicate_share = 0.1;
  bad.hold_every = 7;
  bad.hold_for = 3;
  server.faults_out[-1] = bad;
  server.faults_in[-1] = bad;
  net_client.lag = 0.15;
  net_client.loss = 10;
  race_and_check(true);
}

}  // namespace
