/*
 * Checks the volume rule for a rider on its own, then follows sound from the throttle to rendered
 * bytes. In the second test race_sounds_synth prepares the engine streams once a frame, and each
 * physics step is followed by one rendered block. That test works through the globals
 * main_loop.audio, engine_synths and sound_listener, so they are filled before the first frame,
 * and the audio pointer and caches are reset at the end.
 */
#include "sound/race_sounds.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/main_loop.h"
#include "files/index.h"
#include "files/paths.h"
#include "physics/engine.h"
#include "physics/setters.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/mixer.h"
#include "render/listener.h"
#include "sound/engine_synth.h"
#include "sound/sound_files.h"
#include "support/physics_harness.h"
#include "support/testing.h"

namespace {

TEST(RaceSoundsTest, VolumesOfTheFrame) {
  struct Case {
    const char* what;
    // The last two numbers are settings out of ten, and they multiply for a rider who is not
    // watched: 4 and 5 give 0.4 * 0.5 = 0.2 for slot 9, while watched slot 3 takes only the first
    // and gets 0.4.
    RaceSoundState state;
    int slot, ghosted;
    float volume;
  } cases[] = {
      {"no menu, the watched rider", {0, 0, 0, 1, 3, 10, 10}, 3, 0, 1},
      {"no menu, another rider", {0, 0, 0, 1, 3, 10, 10}, 4, 0, 1},
      {"paused", {1, 0, 0, 1, 3, 10, 10}, 3, 0, 0},
      {"paused over a robot", {1, 0, 1, 0, 3, 10, 10}, 4, 0, 0},
      {"the editor", {0, 1, 0, 1, 3, 10, 10}, 3, 0, 0},
      {"a menu over the local rider", {0, 0, 1, 1, 3, 10, 10}, 3, 0, 0},
      {"a menu over a robot", {0, 0, 1, 0, 3, 10, 10}, 3, 0, 0.25f},
      {"a menu over a robot, another rider", {0, 0, 1, 0, 3, 10, 10}, 7, 0, 0.25f},
      {"the volume setting", {0, 0, 0, 1, 3, 4, 10}, 3, 0, 0.4f},
      {"others by the competitors' volume", {0, 0, 0, 1, 3, 4, 5}, 9, 0, 0.2f},
      {"the watched rider is not a competitor", {0, 0, 0, 1, 3, 4, 0}, 3, 0, 0.4f},
      {"a ghosted rider", {0, 0, 0, 1, 3, 10, 10}, 4, 1, 0},
      {"a ghosted rider, even watched", {0, 0, 0, 0, 3, 10, 10}, 3, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(race_sound_volume(&c.state, c.slot, c.ghosted), c.volume);
  }
}

// Matches no slot at -1, so nobody is ghosted until a test names one.
int ghosted_slot = -1;
int ghost_test(int slot) { return slot == ghosted_slot; }

// Two bikes revving on a flat ground, heard through the readback driver as
// the frame loop hears them.
TEST(RaceSoundsTest, EveryBikeIsHeard) {
  TempFolder home;
  EnvGuard log("ZENT_LOGFILE", "/dev/null");
  EnvGuard options("ZENT_OPTIONS", "");
  EnvGuard user("XDG_DATA_HOME", home.path.c_str());
  EnvGuard data("VL_HOME", VELMORA_BUILD_DIR);
  // The resets come after the environment guards, so that what is looked up again sees the
  // temporary values.
  zent_options_reset_for_test();
  search_folders_reset_for_test();
  file_index_reset_for_test();
  PhysicsHarness harness;
  Rider* riders[RACE_SLOTS] = {};
  riders[0] = harness.add_rider(0, "crf450(2013)", 40, 40);
  riders[5] = harness.add_rider(5, "kx125", 60, 40);
  ZentAudio* audio = zent_audio_open_readback(nullptr, 88320, 690);
  ASSERT_NE(audio, nullptr);
  main_loop.audio = audio;
  engine_sound_setup(&engine_synths[0], riders[0], nullptr);
  engine_sound_setup(&engine_synths[5], riders[5], nullptr);
  ASSERT_STREQ(rider_engine_class(riders[5]), "125");
  EXPECT_EQ(engine_synths[5].profile.cycles_per_revolution, 1.0f);
  sound_listener = SoundListener{};
  sound_listener.position[0] = 50;
  sound_listener.position[2] = 40;
  // Ones on the diagonal make an identity rotation, which leaves the bikes at x 40 and 60 on
  // either side of the listener at 50.
  sound_listener.rotation[0] = sound_listener.rotation[4] = sound_listener.rotation[8] = 1;

  RaceSoundState state = {0, 0, 0, 1, 0, 10, 10};
  int loud[2] = {0, 0};  // left, right
  for (int frame = 0; frame < 24; frame++) {
    for (Rider* r : {riders[0], riders[5]}) {
      rider_set_clutch(r, 0);
      rider_set_throttle(r, 1);
    }
    // Frames 0 to 7 let the engines rev up, 8 to 11 are measured, and from 12 on slot 5 is ghosted
    // and only its final volume matters.
    ghosted_slot = frame < 12 ? -1 : 5;
    race_sounds_synth(&state, riders, ghost_test, audio);
    for (int tick = 0; tick < 4; tick++) {
      harness.step();
      const unsigned char* b = zent_audio_render(audio);
      if (frame < 8 || frame >= 12) continue;
      for (int f = 0; f < 690; f++) {
        // Samples are unsigned bytes with silence at 128, left and right interleaved, so the
        // distance from 128 is the loudness.
        loud[0] = std::max(loud[0], std::abs(b[2 * f] - 128));
        loud[1] = std::max(loud[1], std::abs(b[2 * f + 1] - 128));
      }
    }
  }
  EXPECT_GT(rider_engine_rpm(riders[0]), 3000);
  // The 450 to the listener's left, the 125 to its right: both heard.
  EXPECT_GT(loud[0], 5);
  EXPECT_GT(loud[1], 5);
  EXPECT_GT(reinterpret_cast<ZentVoice*>(engine_synths[0].stream)->volume, 10000);
  EXPECT_EQ(reinterpret_cast<ZentVoice*>(engine_synths[5].stream)->volume, 0) << "ghosted";
  // The voices are read above because this call clears the stream pointers.
  engine_sounds_free();
  EXPECT_EQ(engine_synths[0].stream, nullptr);
  zent_audio_close(audio);
  main_loop.audio = nullptr;
  zent_options_reset_for_test();
  sound_caches_reset_for_test();
  search_folders_reset_for_test();
  file_index_reset_for_test();
}

}  // namespace
