/*
 * Gives the race tests their common ground: a replay tick to use as the demo's race step, a switch
 * for the online state, and resets for the globals that would otherwise carry over from test to
 * test.
 */
#include "race/race_fixture.h"

#include "core/app_state.h"
#include "net/client.h"
#include "sound/engine_synth.h"

PhysicsHarness* TrackGroundTest::harness = nullptr;

void replay_tick() {
  for (int s = 0; s < RACE_SLOTS; s++)
    if (race_state.riders[s] && race_state.kinds[s] == RIDER_REPLAYED) history_play_slot(s, race_state.tick);
  // The riders are placed by the old tick; the demo's blocks are written and read under the new
  // one.
  race_state.tick++;
  demo_write_block(0);
  demo_read_blocks();
}

void net_set_online(int slot, int start_position) {
  net_client.online = 1;
  net_client.slot = slot;
  net_client.start_position = start_position;
}

void net_set_offline() {
  net_client.online = 0;
  net_client.slot = NET_NO_SLOT;
  net_client.start_position = NET_NO_START_POSITION;
}

void replay_state_reset() {
  demo_write_close();
  demo_read_close();
  history_clear_all();
  for (EngineSynth& e : engine_synths) e.gain = 1;
  race_state.tick = 0;
  net_set_offline();
  demo_race_step = replay_tick;
}

void riders_remove_all(PhysicsHarness* harness) {
  for (int s = 0; s < RACE_SLOTS; s++) harness->remove_rider(s);
  dJointGroupEmpty(physics_world.contacts);
}

void DemoFileTest::demo_file_use(const char* name, const char** tracks, int count) {
  track_list = {tracks, tracks, count};
  path = folder.file(name);
  // The pointer reaches into path's own buffer, so path must stay unchanged while it is in use;
  // TearDown clears it.
  app_state.demo_path = path.c_str();
}

void DemoFileTest::TearDown() {
  app_state.demo_path = nullptr;
  track_list = {nullptr, nullptr, 0};
  FlatGroundTest::TearDown();
}
