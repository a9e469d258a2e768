/*
 * Runs the net client without the game: recording hooks take the place of the game's and note each
 * call in the test's NetRecorder or answer from it, while a RaceServer plays the other end. SetUp
 * brings the global client, race and console state to a known start, and TearDown puts the game's
 * hooks back. Time is main_loop.app_time, moved on by frame(), on which run_until, run_for and
 * reach_racing are built.
 */
#include "net_fixture.h"

#include <algorithm>

#include "app/net_hooks.h"
#include "physics/crash.h"
#include "platform/vector.h"

// The hooks are plain functions with no argument for the test, so they find its recorder here. It
// is set only between SetUp and TearDown, and they use it unchecked.
NetRecorder* net_recorder = nullptr;

namespace {

// The lineup entry is noted as it stands when the restart comes, or -1 for a slot past the table.
// on_restart runs last, so a callback that places riders finds the restart already recorded.
void restart_record() {
  NetRecorder* r = net_recorder;
  r->restarts++;
  int slot = net_client.slot;
  r->restart_lineups.push_back(slot < NET_SLOTS ? net_client.lineup[slot] : -1);
  if (r->on_restart) r->on_restart();
}
const uint8_t* digest_record() { return net_recorder->track_loaded ? net_recorder->loaded_digest : nullptr; }
const char* track_find_record(const char* name) {
  return net_recorder->known_track == name ? string_intern(name) : nullptr;
}
void history_clear_record() { net_recorder->history_clears++; }
void history_add_record(int slot, const uint8_t* frame, int tick) {
  HistoryAdd add;
  add.slot = slot;
  add.tick = tick;
  memcpy(add.frame, frame, 39);
  net_recorder->history.push_back(add);
}
// Byte i is i plus the race tick, modulo 256, so a test can tell from a frame the tick it was
// packed at: at tick 250, byte 10 is 4.
void frame_pack_record(Rider*, uint8_t* frame) {
  for (int i = 0; i < 39; i++) frame[i] = static_cast<uint8_t>(i + race_state.tick);
}
int demo_recording_record() { return net_recorder->recording; }
void demo_text_record(const char* text, int length, int tick) {
  net_recorder->demo_texts.emplace_back(std::string(text, static_cast<size_t>(length)), tick);
}
void classify_record() { net_recorder->classifies++; }
void ghost_set_record(float window, float factor) {
  net_recorder->ghost_window = window;
  net_recorder->ghost_factor = factor;
}
float ghost_window_record() { return net_recorder->ghost_window; }
float ghost_factor_record() { return net_recorder->ghost_factor; }
int gates_passed_record(const Rider*) { return net_recorder->own_gates; }
// An index outside own_gate_ticks gives -1, so own_gates can be set apart from the times without a
// read past the vector.
int gate_time_record(const Rider*, int k) {
  const std::vector<int>& t = net_recorder->own_gate_ticks;
  return k >= 0 && k < static_cast<int>(t.size()) ? t[static_cast<size_t>(k)] : -1;
}
void gate_set_record(Rider* rider, int k, int tick) {
  net_recorder->gate_sets.push_back(GateSet{rider_slot_of(rider), k, tick});
}
void truncate_record(Rider* rider, int k) { net_recorder->truncations.emplace_back(rider_slot_of(rider), k); }
void player_record(NetPlayerInfo* info) {
  info->bike = "yz250(2012)";
  info->body = "rider_body-red";
  info->bike_look = "yz250-blue";
  info->wheels = "";
  info->head = "helmet-star";
  info->number = "42";
  info->name = "Tess Ormond";
}
int menu_record() { return net_recorder->menu_open; }
int arcade_record() { return net_recorder->arcade; }
int shapes_record() { return net_recorder->shapes_ok; }

}  // namespace

// The order must be that of the members of NetHooks. Several hooks share a signature, such as the
// ghost window and factor, so swapping two of them would still compile.
NetHooks net_recording_hooks() {
  return NetHooks{restart_record,       digest_record,       track_find_record,   history_clear_record,
                  history_add_record,   frame_pack_record,   demo_recording_record, demo_text_record,
                  classify_record,      ghost_set_record,    ghost_window_record, ghost_factor_record,
                  gates_passed_record,  gate_time_record,    gate_set_record,     truncate_record,
                  player_record,        menu_record,         arcade_record,       shapes_record};
}

// Compares pointers, so the rider must be one now in race_state, else the result is -1. Don't pass
// null, which would match the first empty slot.
int rider_slot_of(const Rider* rider) {
  for (int slot = 0; slot < RACE_SLOTS; slot++) {
    if (race_state.riders[slot] == rider) return slot;
  }
  return -1;
}

void NetTest::SetUp() {
  net_recorder = &recorder;
  net_hooks = net_recording_hooks();
  net_reset();
  net_password_set(nullptr);
  net_client.lag = 0;
  net_client.loss = 0;
  net_client.track = nullptr;
  net_client.next_part = 0;  // a time of an earlier test's clock
  memset(net_client.riders, 0, sizeof net_client.riders);
  memset(net_client.lineup, 0, sizeof net_client.lineup);
  net_client.last_info_slot = NET_NO_SLOT;
  // The queue outlives a test once it exists, so datagrams left in it by an earlier one are
  // dropped here.
  if (net_client.delay) net_client.delay->count = 0;
  net_loss_seed(1);
  memset(&race_state, 0, sizeof race_state);
  main_loop.app_time = 1.0;
  console_clear();
  console_mark = 0;
  crash_delays_set(nullptr, 0);
  // The server gets the same digest as the loaded track, so the two match unless a test changes
  // one of them.
  for (int i = 0; i < 20; i++) recorder.loaded_digest[i] = static_cast<uint8_t>(0xA0 + i);
  memcpy(server.digest, recorder.loaded_digest, 20);
  ASSERT_TRUE(server.open());
}

void NetTest::TearDown() {
  // The recording hooks and the recorder are still in place during this reset; the recorder
  // pointer is cleared only after the game's hooks are back.
  net_reset();
  net_password_set(nullptr);
  memset(&race_state, 0, sizeof race_state);
  for (auto& rider : riders) zent_vector_free(&rider->gate_times);
  net_hooks = NET_GAME_HOOKS;
  net_recorder = nullptr;
  crash_delays_set(nullptr, 0);
}

// The test owns the rider and race_state only borrows it. Each rider is allocated on its own, so
// growing the vector doesn't move it, and one replaced in its slot lives on until the test ends.
Rider* NetTest::place_rider(int slot, int kind) {
  riders.push_back(std::make_unique<Rider>());
  Rider* rider = riders.back().get();
  zent_vector_init(&rider->gate_times, sizeof(int));
  race_state.riders[slot] = rider;
  race_state.kinds[slot] = kind;
  return rider;
}

// The client steps before the server polls, so an answer to what the client sends in this frame
// reaches it in the next one at the earliest.
void NetTest::frame(double seconds) {
  main_loop.app_time += seconds;
  net_step();
  if (race_ticks) race_state.tick++;
  server.poll(main_loop.app_time);
}

// The condition is checked before each frame and once more after the last, so one met in the final
// frame still counts.
bool NetTest::run_until(const std::function<bool()>& done, double seconds) {
  double end = main_loop.app_time + seconds;
  while (main_loop.app_time < end) {
    if (done()) return true;
    frame();
  }
  return done();
}

void NetTest::run_for(double seconds) {
  double end = main_loop.app_time + seconds;
  while (main_loop.app_time < end) frame();
}

bool NetTest::reach_racing(bool own_rider) {
  if (own_rider) {
    recorder.on_restart = [this] { place_rider(net_client.slot, RIDER_LOCAL); };
  }
  for (const RaceServerRider& r : server.riders) {
    auto previous = recorder.on_restart;
    // Each callback keeps a copy of the one before and calls it first, so one restart places them
    // all: with server riders 2 and 4, the own rider, then 2, then 4.
    recorder.on_restart = [this, previous, slot = r.slot] {
      if (previous) previous();
      place_rider(static_cast<int>(slot), RIDER_REPLAYED);
    };
  }
  connect();
  return run_until([] { return net_client.state == NET_RACING; });
}

// Takes the lines: console_mark moves up to the ring's next line, so a later call returns only
// newer ones. Call it before a whole ring of lines has come in, since a full lap looks like
// nothing new.
std::vector<std::string> NetTest::printed() {
  std::vector<std::string> lines;
  while (console_mark != console_ring.next) {
    lines.emplace_back(console_ring.lines[console_mark]);
    console_mark = (console_mark + 1) % CONSOLE_LINES;
  }
  return lines;
}

// Looks only at lines printed() hasn't taken yet and leaves them there; the whole line must match.
bool NetTest::printed_line(const std::string& line) {
  for (int i = console_mark; i != console_ring.next; i = (i + 1) % CONSOLE_LINES) {
    if (line == console_ring.lines[i]) return true;
  }
  return false;
}

// Goes straight to the dispatcher under the server's own address, past the socket and the delay
// queue.
void NetTest::deliver(const Bytes& bytes) {
  net_dispatch(bytes.data(), static_cast<int>(bytes.size()), &net_client.server);
}
