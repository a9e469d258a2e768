/*
 * Fills a fresh set of loop hooks and calls them against the shared engine synths, audio recording
 * and screenshot count, to show that each slot reaches its target. The audio device must be open,
 * here for reading back, before an engine is set up, and everything is closed and reset at the end
 * because these records are global.
 */
#include "app/sound_hooks.h"

#include <gtest/gtest.h>

#include <string>

#include "app/capture.h"
#include "app/loop_hooks.h"
#include "core/app_state.h"
#include "core/main_loop.h"
#include "files/stream.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "sound/engine_synth.h"
#include "support/testing.h"

namespace {

// The loop's slots reach the engine sounds and the capture.
TEST(SoundHooksTest, TheSlotsReachTheSoundsAndTheRecording) {
  TempFolder temp;
  EnvGuard log("ZENT_LOGFILE", "/dev/null");
  EnvGuard options("ZENT_OPTIONS", "");
  zent_options_reset_for_test();
  LoopHooks hooks{};
  sound_hooks_fill(&hooks);
  ASSERT_NE(hooks.engine_sound_synth, nullptr);
  ASSERT_NE(hooks.screenshots_save, nullptr);

  main_loop.audio = zent_audio_open_readback(nullptr, AUDIO_TICK_RATE, AUDIO_TICK_FRAMES);
  ASSERT_NE(main_loop.audio, nullptr);
  engine_sound_setup_class(&engine_synths[7], "250f", nullptr);
  EXPECT_TRUE(hooks.engine_stream_present(7));
  EXPECT_FALSE(hooks.engine_stream_present(8));
  EXPECT_FALSE(hooks.engine_stream_present(-1));
  // RACE_SLOTS is one past the last slot; it and -1 must answer no rather than index the array.
  EXPECT_FALSE(hooks.engine_stream_present(RACE_SLOTS));
  hooks.engine_sound_synth(nullptr, 7, 1);
  engine_sound_free(&engine_synths[7]);
  EXPECT_FALSE(hooks.engine_stream_present(7));

  std::string path = temp.file("ticks.raw");
  main_loop.audio_record = stream_open(path.c_str(), "wb");
  ASSERT_NE(main_loop.audio_record, nullptr);
  for (int tick = 0; tick < 3; tick++) hooks.audio_record_tick();
  stream_close(main_loop.audio_record);
  main_loop.audio_record = nullptr;
  // Each tick adds 1380 bytes, so three make 4140.
  EXPECT_EQ(file_read_all(path).size(), 3u * 1380);

  hooks.screenshot_take();
  EXPECT_EQ(capture.screenshots_due, 1);
  capture_reset_for_test();
  zent_audio_close(main_loop.audio);
  main_loop.audio = nullptr;
  zent_options_reset_for_test();
}

}  // namespace
