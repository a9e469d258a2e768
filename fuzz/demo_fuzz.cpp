// Fuzzes the demo player: the input is a demo file. A one-track list lets
// the header name "fuzztrack"; the first few demo riders get replayed riders
// on a small ground, and the race clock runs with reading ahead, replay and
// seeks back and forth mixed in. Every body stays finite, and nothing
// outside the tables is touched (AddressSanitizer).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app_state.h"
#include "core/race_state.h"
#include "fuzz/replay_ground.h"
#include "net/client.h"
#include "physics/build.h"
#include "physics/catalogue.h"
#include "physics/place.h"
#include "physics/rider.h"
#include "race/demo.h"
#include "race/history.h"
#include "race/track.h"

namespace {

const char* TRACKS[] = {"fuzztrack"};
constexpr int RIDERS = 4;
constexpr int TICKS = 300;

std::string demo_file() {
  static std::string path;
  if (path.empty()) {
    char pattern[] = "/tmp/velmora-fuzz-demo-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) abort();
    close(fd);
    path = pattern;
  }
  return path;
}

// The race tick as far as replay goes, which seeks forward run.
void replay_tick() {
  for (int s = 0; s < RACE_SLOTS; s++)
    if (race_state.riders[s] && race_state.kinds[s] == RIDER_REPLAYED) history_play_slot(s, race_state.tick);
  race_state.tick++;
  demo_read_blocks();
}

// Riders are kept from one input to the next while their bike stays the
// same: making one costs more than a whole run of replay.
Rider* rider_for(int slot, const DemoRider& d) {
  static Rider* kept[RIDERS] = {};
  const BikeModel* model = bike_model_resolve(d.bike);
  if (kept[slot] && strcmp(kept[slot]->model.name, model->name) != 0) {
    rider_destroy(kept[slot]);
    kept[slot] = nullptr;
  }
  if (!kept[slot]) kept[slot] = rider_create(d.bike, slot, d.number, d.body_texture, d.head_texture, d.bike_texture,
                                             d.wheels_texture);
  rider_reset_pose(kept[slot]);
  return kept[slot];
}

void riders_release() {
  for (int s = 0; s < RACE_SLOTS; s++) race_state.riders[s] = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  replay_ground_open();
  demo_race_step = replay_tick;
  track_list = {TRACKS, TRACKS, 1};
  track.folder_name = "fuzztrack";
  std::string path = demo_file();
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  fwrite(data, 1, size, f);
  fclose(f);

  race_state.tick = 0;
  race_state.time_trial = size > 0 && data[size - 1] == 'T';
  app_state.demo_path = path.c_str();
  if (!demo_read_open()) return 0;
  int n = demo.rider_count < RIDERS ? demo.rider_count : RIDERS;
  for (int k = 0; k < n; k++) {
    Rider* r = rider_for(k, demo.riders[k]);
    rider_freeze(r);
    race_state.riders[k] = r;
    race_state.kinds[k] = RIDER_REPLAYED;
    demo.riders[k].slot = k;
  }
  history_clear_all();
  demo_read_blocks();
  for (int i = 0; i < TICKS; i++) {
    if (i % 97 == 60) demo_seek(-1);
    if (i % 151 == 100) demo_seek(1);
    for (int k = 0; k < n; k++) {
      history_play_slot(k, race_state.tick);
      rider_check_finite(race_state.riders[k]);
    }
    race_state.tick++;
    demo_read_blocks();
  }
  demo_read_close();
  riders_release();
  return 0;
}
