// The client against the loopback race server on a fake clock: each frame
// advances the app time by one tick, runs net_step and polls the server.
// The client's table of outside operations is filled with recorders: a
// race restart that builds nothing but counts, a track list of one folder,
// the loaded track's digest, the histories and the demo as lists. Riders are
// plain zeroed records placed in the race's slot table by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/main_loop.h"
#include "core/race_state.h"
#include "files/util.h"
#include "net/client.h"
#include "net/hooks.h"
#include "net/lag.h"
#include "physics/rider.h"
#include "support/race_server.h"
#include "support/testing.h"

struct HistoryAdd {
  int slot;
  int tick;
  uint8_t frame[39];
};

struct GateSet {
  int slot;
  int gate;
  int tick;
};

struct NetRecorder {
  int restarts = 0;
  std::vector<int> restart_lineups;  // the own slot's code at each restart
  bool track_loaded = true;
  uint8_t loaded_digest[20] = {};
  std::string known_track = "quarnridge";
  int history_clears = 0;
  std::vector<HistoryAdd> history;
  bool recording = false;
  std::vector<std::pair<std::string, int>> demo_texts;
  int classifies = 0;
  float ghost_window = 10, ghost_factor = 1.5;
  std::vector<GateSet> gate_sets;
  std::vector<std::pair<int, int>> truncations;
  int own_gates = 0;
  std::vector<int> own_gate_ticks;
  bool menu_open = false;
  int arcade = 1;
  int shapes_ok = 1;
  std::function<void()> on_restart;
};

extern NetRecorder* net_recorder;
// The recorder table the fixture installs.
NetHooks net_recording_hooks();
// The slot whose rider a zeroed record stands for.
int rider_slot_of(const Rider* rider);

struct NetTest : ::testing::Test {
  TempFolder folder;
  std::string log_path = folder.file("log.txt");
  EnvGuard logfile{"ZENT_LOGFILE", log_path.c_str()};
  EnvGuard password_variable{"VELMORA_PASSWORD", nullptr};
  NetRecorder recorder;
  RaceServer server;
  std::vector<std::unique_ptr<Rider>> riders;
  int console_mark = 0;
  bool race_ticks = true;  // each frame's race step advances the race tick

  void SetUp() override;
  void TearDown() override;

  // A zeroed rider record in the slot, of the kind.
  Rider* place_rider(int slot, int kind);
  void connect() { net_connect(server.address_text().c_str()); }
  // One tick of app time, net_step (and the race tick), then the server polled.
  void frame(double seconds = 1.0 / 128);
  // Frames until the predicate holds (true) or the seconds ran out (false).
  bool run_until(const std::function<bool()>& done, double seconds = 10);
  void run_for(double seconds);
  // Connects and runs until the client races (the own rider placed as the
  // player in its slot when own_rider is set).
  bool reach_racing(bool own_rider = true);
  // Console lines printed since the last call (or since set-up).
  std::vector<std::string> printed();
  // Whether the line was printed since the last printed() (consumes nothing).
  bool printed_line(const std::string& line);
  // A datagram straight into the client, as if from the server.
  void deliver(const Bytes& bytes);
};
