// velmora_race_server: the loopback race server of the tests as a program,
// for runs of the real game against it. It finds the game data as the game
// does (VL_HOME, else the program's folder or the one above it, where the
// build puts the data), announces the track loader's digest of the track it
// serves, listens on 127.0.0.1 at a port the system picks and prints
//   Race server for <track> listening on 127.0.0.1:<port>
//   Connect with: velmora --connect 127.0.0.1:<port>
// then "racing" once its client is ready to race. It serves one client at
// 128 ticks a second, sends each chat line it receives back to it, and when
// it ends (SIGTERM, SIGINT or --seconds) prints "disconnect <n> bytes" for
// each goodbye it got, one line per datagram type ("received <type>
// <count>"), "disconnects <n>" and "delivered <n>" (reliable messages).
// The options are those of HELP below. The password is taken from
// VELMORA_SERVER_PASSWORD, never from the command line.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "app/game_hooks.h"
#include "core/race_state.h"
#include "files/util.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "physics/setters.h"
#include "physics/world.h"
#include "platform/system.h"
#include "race/state_frame.h"
#include "race/track.h"
#include "support/physics_harness.h"
#include "support/race_server.h"

namespace {

volatile sig_atomic_t stop_requested = 0;

void on_signal(int) { stop_requested = 1; }

bool hex_digest(const char* text, uint8_t out[20]) {
  if (strlen(text) != 40) return false;
  for (int i = 0; i < 20; i++) {
    unsigned value;
    if (sscanf(text + 2 * i, "%2x", &value) != 1) return false;
    out[i] = static_cast<uint8_t>(value);
  }
  return true;
}

std::string info_text(const char* text) {
  std::string out = text;
  for (char& c : out)
    if (c == '/') c = '\n';
  return out;
}

// The bike of an info text: the text before the first "|" or line feed.
std::string info_bike(const std::string& info) { return info.substr(0, info.find_first_of("|\n")); }

// Headless riders for the remote slots, side by side 30 ft down the start
// straight (clear of the client's own place at the gates), riding off at a
// steady throttle once the gate has dropped.
struct Riders {
  PhysicsHarness* harness = nullptr;
  uint32_t drop = 0;
  bool start(RaceServer* server) {
    harness = new PhysicsHarness(("@" + server->track).c_str());
    if (!harness->loaded) return false;
    float x, z, heading, ax, az;
    if (!harness->start_line(&x, &z, &heading, &ax, &az)) return false;
    float across = -0.5f * 8.0f * static_cast<float>(server->riders.size() - 1);
    for (const RaceServerRider& r : server->riders) {
      float back = -30.0f;  // behind the line is positive
      Rider* rider = harness->add_rider(static_cast<int>(r.slot), info_bike(r.info).c_str(),
                                        x + ax * across + std::sin(heading) * back,
                                        z + az * across + std::cos(heading) * back, heading);
      if (rider) rider_enable(rider);
      across += 8.0f;
    }
    drop = server->drop_delay;
    return true;
  }
  void step(uint32_t tick) {
    for (int slot = 0; slot < RACE_SLOTS; slot++) {
      Rider* rider = race_state.riders[slot];
      if (!rider) continue;
      // Held on a foot and the brakes until the drop, as a robot waits.
      bool held = tick <= drop;
      rider_set_dab(rider, held ? 1.0f : 0.0f);
      rider_set_throttle(rider, held ? 0.0f : 0.4f);
      rider_set_front_brake(rider, held ? 1.0f : 0.0f);
      rider_set_rear_brake(rider, held ? 1.0f : 0.0f);
    }
    harness->step();
  }
};

const char HELP[] =
    "usage: velmora_race_server [options]\n"
    "Serves one race on 127.0.0.1 to one game: velmora --connect 127.0.0.1:<port>\n"
    "with the port it prints. The game data is found in VL_HOME, else beside or\n"
    "above this program.\n"
    "  --track NAME        the race's track folder (quarnridge)\n"
    "  --digest HEX        announce this track digest (40 hex digits) instead of\n"
    "                      the track loader's own digest of the track's files\n"
    "  --track-digest      announce the loader's digest (the default)\n"
    "  --laps N            laps of the race (3)\n"
    "  --duration TICKS    length of the race in ticks of 1/128 s (0: laps only)\n"
    "  --drop TICKS        ticks before the start gate drops (1280)\n"
    "  --slot N --start N  the client's slot and start position (0 and 0)\n"
    "  --rider SLOT:INFO   a remote rider (repeatable); INFO is bike/number/name\n"
    "                      or the protocol's info text with \"/\" for its line feeds\n"
    "  --relay SLOT        send the client's own frames back under SLOT\n"
    "  --ride              the remote riders ride along the start straight\n"
    "  --chat TEXT         send a chat line once the client races\n"
    "  --seconds S         end after S seconds (0: run until SIGTERM or Ctrl-C)\n"
    "  --help              show this text\n"
    "The password the client must give is taken from VELMORA_SERVER_PASSWORD.\n";

int usage() {
  fputs(HELP, stderr);
  return 2;
}

// The game data as the game finds it: VL_HOME, else the program's own
// folder. The build puts this program in its tools folder, one below the
// data, so the folder above it is tried as well. Sets VL_HOME to the folder
// found, for the file layer; false when none holds the data.
bool game_data_find() {
  if (getenv("VL_HOME")) return true;
  char path[4096];
  if (!zent_program_path(path, sizeof path)) return false;
  for (int up = 0; up < 2; up++) {
    char* slash = strrchr(path, '/');
    if (!slash) return false;
    slash[1] = '\0';
    if (access((std::string(path) + "zzzz.saf").c_str(), R_OK) == 0) {
      setenv("VL_HOME", path, 1);
      return true;
    }
    slash[0] = '\0';
  }
  return false;
}

// The track loader's digest of the track's files, as the game computes it
// when it loads the track for the race.
bool track_digest_take(RaceServer* server) {
  physics_world_open();
  track.folder_name = string_intern(server->track.c_str());
  bool loaded = track_load();
  if (loaded) memcpy(server->digest, track.digest, sizeof server->digest);
  track_free();
  physics_world_close();
  return loaded;
}

}  // namespace

int main(int argc, char** argv) {
  game_hooks_install();
  RaceServer server;
  if (!server.open()) {
    fprintf(stderr, "velmora_race_server: no socket\n");
    return 1;
  }
  double seconds = 0;
  std::string chat;
  bool ride = false, digest_given = false;
  for (int i = 1; i < argc; i++) {
    std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      fputs(HELP, stdout);
      return 0;
    }
    if (option == "--ride") {
      ride = true;
      continue;
    }
    if (option == "--track-digest") {
      digest_given = false;
      continue;
    }
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!value) return usage();
    i++;
    if (option == "--track") {
      server.track = value;
    } else if (option == "--digest") {
      if (!hex_digest(value, server.digest)) return usage();
      digest_given = true;
    } else if (option == "--laps") {
      server.laps = static_cast<uint32_t>(atoi(value));
    } else if (option == "--duration") {
      server.duration = static_cast<uint32_t>(atoi(value));
    } else if (option == "--drop") {
      server.drop_delay = static_cast<uint32_t>(atoi(value));
    } else if (option == "--slot") {
      server.client_slot = static_cast<uint32_t>(atoi(value));
    } else if (option == "--start") {
      server.start_position = static_cast<uint32_t>(atoi(value));
    } else if (option == "--rider") {
      const char* colon = strchr(value, ':');
      if (!colon) return usage();
      server.riders.push_back({static_cast<uint32_t>(atoi(value)), info_text(colon + 1)});
    } else if (option == "--relay") {
      server.relay_slot = atoi(value);
    } else if (option == "--chat") {
      chat = value;
    } else if (option == "--seconds") {
      seconds = atof(value);
    } else {
      return usage();
    }
  }
  if (const char* password = getenv("VELMORA_SERVER_PASSWORD")) server.password = password;
  server.echo_chat = true;
  if ((!digest_given || ride) && !game_data_find()) {
    fprintf(stderr,
            "velmora_race_server: can't find the game data (zzzz.saf); set VL_HOME to the folder that holds it\n");
    return 1;
  }
  if (!digest_given && !track_digest_take(&server)) {
    fprintf(stderr, "velmora_race_server: can't load track '%s'\n", server.track.c_str());
    return 1;
  }
  Riders riders;
  if (ride) {
    if (!riders.start(&server)) {
      fprintf(stderr, "velmora_race_server: no ground for '%s'\n", server.track.c_str());
      return 1;
    }
    server.on_tick = [&riders](uint32_t tick) { riders.step(tick); };
    server.script = [](uint32_t slot, uint32_t, uint8_t frame[39]) {
      Rider* rider = race_state.riders[slot];
      if (!rider) return false;
      state_frame_pack(rider, frame);
      return true;
    };
  }

  signal(SIGTERM, on_signal);
  signal(SIGINT, on_signal);
  printf("Race server for %s listening on %s\n", server.track.c_str(), server.address_text().c_str());
  printf("Connect with: velmora --connect %s\n", server.address_text().c_str());
  fflush(stdout);

  using Clock = std::chrono::steady_clock;
  Clock::time_point start = Clock::now();
  bool chatted = false, racing = false;
  while (!stop_requested) {
    double now = std::chrono::duration<double>(Clock::now() - start).count();
    if (seconds > 0 && now >= seconds) break;
    server.poll(now);
    if (!racing && server.phase == SERVER_RACING) {
      racing = true;
      printf("racing\n");
      fflush(stdout);
    }
    if (!chatted && !chat.empty() && server.phase == SERVER_RACING) {
      server.send_chat(chat);
      chatted = true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(1000000 / 128));
  }
  server.poll(std::chrono::duration<double>(Clock::now() - start).count());

  std::map<int, int> by_type;
  for (const RaceServerRecord& r : server.records) {
    by_type[r.datagram.type]++;
    if (r.datagram.type == 15) printf("disconnect %zu bytes\n", r.bytes.size());
  }
  for (const auto& [type, count] : by_type) printf("received %d %d\n", type, count);
  printf("disconnects %d\n", server.disconnects);
  printf("delivered %zu\n", server.delivered.size());
  return 0;
}
