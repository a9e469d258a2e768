/*
 * Checks the numbering and saving of screenshots, the frames of the video stream and the recording
 * of rendered sound. The state under test is global, so the fixtures reset it before and after a
 * test and point the game at temporary folders through environment variables. AudioRecordTest
 * opens a readback driver and calls the tick itself, while RecordingLoopTest puts the same tick
 * into the frame loop and runs whole frames. The expected recording sizes rest on 128 ticks per
 * second of race and 1380 bytes per tick.
 */
#include "app/capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "app/frame_timing.h"
#include "app/loop_hooks.h"
#include "app/sound_hooks.h"
#include "core/main_loop.h"
#include "core/race_state.h"
#include "files/index.h"
#include "files/paths.h"
#include "files/stream.h"
#include "files/util.h"
#include "loop_fixture.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "support/testing.h"
#include "ui/menu_state.h"

namespace {

// A home folder of our own (search folder 0) for the file index, a fresh
// log, and the capture state as at start.
struct CaptureTest : ::testing::Test {
  // The order of these members matters: the guards below build their values from this path and
  // from log_path, so both must come first. The guards are in place before SetUp runs its resets.
  TempFolder temp;
  std::string log_path = temp.file("log.txt");
  EnvGuard log{"ZENT_LOGFILE", log_path.c_str()};
  EnvGuard user{"XDG_DATA_HOME", (temp.path + "user").c_str()};
  EnvGuard data{"VL_HOME", (temp.path + "data").c_str()};
  EnvGuard options{"ZENT_OPTIONS", ""};
  std::string home = temp.path + "user/Velmora/";

  void SetUp() override {
    zent_log_reset_for_test();
    zent_options_reset_for_test();
    folder_path_create(home.c_str());
    folder_path_create((temp.path + "data/").c_str());
    search_folders_reset_for_test();
    file_index_reset_for_test();
    capture_reset_for_test();
    console_clear();
  }
  void TearDown() override {
    capture_reset_for_test();
    file_index_reset_for_test();
    search_folders_reset_for_test();
    zent_log_reset_for_test();
    zent_options_reset_for_test();
  }
  // Closes the log before reading it, so that no line is still held back in a buffer. The time
  // stamps are cut out, so "[0:00:01.25] Video" becomes "Video" and a test can look for whole
  // lines.
  std::string log_text() {
    zent_log_close();
    return std::regex_replace(file_read_all(log_path), std::regex(R"(\[\d+:\d\d:\d\d\.\d\d\] )"), "");
  }
};

// Numbering goes on from the highest number found directly in the home folder, with or without an
// extension: 004 and 011 give 12. Letters, a blank or a sign before the digits, another prefix or
// a subfolder disqualify a name. So does a number above 2147483645: the fifth case passes over
// 2147483646 and follows 5 with 6, while the last still has two numbers left to give.
TEST_F(CaptureTest, ScreenshotNumbers) {
  struct Case {
    std::vector<std::string> files;
    std::vector<int> numbers;
  } cases[] = {
      {{}, {1, 2, 3}},
      {{"screenshot004.png", "screenshot011.ppm"}, {12, 13}},
      {{"screenshot7", "screenshot000.png"}, {8, 9}},
      {{"screenshotX.png", "myscreenshot50.png", "screenshot 40.png", "screenshot+30.png", "shots/screenshot20.png"},
       {1, 2}},
      {{"screenshot99999999999.png", "screenshot2147483646.png", "screenshot5.png"}, {6}},
      {{"screenshot2147483645.png"}, {2147483646, 2147483647}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.empty() ? "(none)" : c.files[0]);
    // The position in the table gives each case a home of its own, so the files of one case can't
    // raise the numbers of the next.
    std::string case_home = temp.path + "case" + std::to_string(&c - cases) + "/";
    EnvGuard user("XDG_DATA_HOME", case_home.c_str());
    folder_path_create((case_home + "Velmora/shots/").c_str());
    for (const std::string& f : c.files) ASSERT_TRUE(file_write_all(case_home + "Velmora/" + f, "x"));
    // The index and the capture state still know the previous home, so both are reset once the new
    // files are in place and before the first number is asked for.
    search_folders_reset_for_test();
    file_index_reset_for_test();
    capture_reset_for_test();
    std::vector<int> got;
    // No picture is written between these calls, so the rising numbers must come from a count kept
    // in memory and not from another look at the folder.
    for (size_t i = 0; i < c.numbers.size(); i++) got.push_back(screenshot_number_next());
    EXPECT_EQ(got, c.numbers);
  }
}

// A picture of 3 x 2 pixels, bottom row first as GL reads it.
const unsigned char PICTURE[] = {
    10, 11, 12, 20, 21, 22, 30, 31, 32,  // bottom row
    40, 41, 42, 50, 51, 52, 60, 61, 62,  // top row
};

std::string sent;
// Stands in for standard output: it keeps the bytes and reports them all as written, which the
// sender takes as success.
size_t record_output(const void* bytes, size_t length) {
  sent.append(static_cast<const char*>(bytes), length);
  return length;
}
// Accepts only half of what it is given, rounded down, to act as an output that fails partway.
size_t short_output(const void* bytes, size_t length) { return length / 2; }

// A screenshot on a full disk is not "Saved".
TEST_F(CaptureTest, AScreenshotOnAFullDiskCannotBeSaved) {
  // Opening /dev/full works but writing to it fails for want of space, so the error shows only
  // once picture data goes out.
  ASSERT_EQ(symlink("/dev/full", (home + "screenshot001.png").c_str()), 0);
  std::vector<unsigned char> pixels(64 * 48 * 3, 128);
  EXPECT_EQ(screenshot_save(1, pixels.data(), 64, 48), 0);
  EXPECT_EQ(std::string(console_ring.lines[0]), "Can't save \"screenshot001.png\"");
  // The failure must not stick: the next number goes to an ordinary file and is saved.
  EXPECT_EQ(screenshot_save(2, pixels.data(), 64, 48), 1);
  EXPECT_EQ(std::string(console_ring.lines[1]), "Saved \"screenshot002.png\"");
}

TEST_F(CaptureTest, AVideoFrameIsAHeaderAndTheRowsTopFirst) {
  sent.clear();
  video_output = record_output;
  ASSERT_EQ(video_frame_send(PICTURE, 3, 2), 1);
  std::string expected = "P6\n3 2\n255\n";
  // A row is 3 pixels of 3 bytes, so the top row starts at byte 9 of the picture and has to be
  // sent first.
  expected += std::string(reinterpret_cast<const char*>(PICTURE) + 9, 9);
  expected += std::string(reinterpret_cast<const char*>(PICTURE), 9);
  EXPECT_EQ(sent, expected);
  // The next frame is whole again, from the same buffer.
  ASSERT_EQ(video_frame_send(PICTURE, 3, 2), 1);
  EXPECT_EQ(sent, expected + expected);
  // A bigger window grows the buffer.
  std::vector<unsigned char> big(640 * 480 * 3, 7);
  ASSERT_EQ(video_frame_send(big.data(), 640, 480), 1);
  // The two small frames came to 58 bytes. The header of the big one is 15 bytes, as its sizes
  // take three digits each, and the pixels follow without padding.
  EXPECT_EQ(sent.size(), 2 * expected.size() + 15 + 640 * 480 * 3);
}

TEST_F(CaptureTest, AFailedWriteEndsTheVideoStream) {
  video_output = short_output;
  EXPECT_EQ(video_frame_send(PICTURE, 3, 2), 0);
  sent.clear();
  // The output works again, yet the stream stays ended: a reader that got half a frame could not
  // find the start of the next one.
  video_output = record_output;
  EXPECT_EQ(video_frame_send(PICTURE, 3, 2), 0);
  EXPECT_EQ(video_frame_write(3, 2), 0) << "no pixels are read once it ended";
  EXPECT_TRUE(sent.empty());
  std::string log = log_text();
  // The header takes 11 bytes and the pixels 18, so a frame is 29 bytes, of which the short output
  // took 14.
  EXPECT_NE(log.find("Video stream ended: wrote 14 of 29 bytes of a frame to standard output\n"), std::string::npos)
      << log;
  // The first and the last match are the same place, so the three refused frames left a single
  // line.
  EXPECT_EQ(log.find("Video stream ended"), log.rfind("Video stream ended")) << "one line";
}

// The readback driver as the game opens it for a recording.
struct AudioRecordTest : CaptureTest {
  ZentAudio* audio = nullptr;
  void SetUp() override {
    CaptureTest::SetUp();
    audio = zent_audio_open_readback(nullptr, AUDIO_TICK_RATE, AUDIO_TICK_FRAMES);
    ASSERT_NE(audio, nullptr);
  }
  void TearDown() override {
    // The driver is closed before the base fixture resets the log and the options.
    zent_audio_close(audio);
    CaptureTest::TearDown();
  }
};

TEST_F(AudioRecordTest, EachTickAppendsOneRender) {
  std::string path = temp.file("sound.raw");
  Stream* file = stream_open(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::vector<unsigned char> tone(1000);
  // A square wave of 25 high and 25 low samples, 72 above and 72 below the middle value 128, so it
  // can't be taken for silence.
  for (size_t i = 0; i < tone.size(); i++) tone[i] = static_cast<unsigned char>(i % 50 < 25 ? 200 : 56);
  ZentSound* sound = zent_sound_create(audio, static_cast<int>(tone.size()), tone.data(), 44100);
  // The sample has only 1000 bytes and would end long before the ten seconds do, so it has to loop
  // for its position to be still moving at the end.
  zent_sound_set_loop(sound, 1);
  zent_sound_play(sound);
  for (int tick = 0; tick < 1280; tick++) audio_record_tick(audio, file);
  stream_close(file);
  std::string bytes = file_read_all(path);
  // 1280 ticks of 1380 bytes each.
  EXPECT_EQ(bytes.size(), 1766400u) << "ten seconds of ticks";
  EXPECT_NE(bytes.find_first_not_of('\x80'), std::string::npos) << "the tone is in it";
  // Without a file the driver still renders, so the sounds keep their time.
  int before = zent_sound_position(sound);
  audio_record_tick(audio, nullptr);
  EXPECT_NE(zent_sound_position(sound), before);
  zent_sound_free(sound);
}

TEST_F(AudioRecordTest, AFailedWriteEndsTheRecording) {
  Stream* full = stream_open("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  // Without a buffer a tick meets the write error at once, not at some later flush. This has to be
  // done before anything is written to the stream.
  setvbuf(full->file, nullptr, _IONBF, 0);
  // The ticks after the failed one must neither write nor log again.
  for (int tick = 0; tick < 5; tick++) audio_record_tick(audio, full);
  stream_close(full);
  std::string log = log_text();
  EXPECT_NE(log.find("Audio recording ended: a tick could not be written\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Audio recording ended"), log.rfind("Audio recording ended")) << "one line";
}

// ---- the recording in the frame loop ----

// The loop on the fake platform with the real audio tick: the readback
// driver renders every race tick into the recording file.
struct RecordingLoopTest : LoopFixture {
  TempFolder temp;
  EnvGuard log{"ZENT_LOGFILE", "/dev/null"};
  EnvGuard options{"ZENT_OPTIONS", ""};
  std::string path = temp.file("race.raw");

  void SetUp() override {
    LoopFixture::SetUp();
    zent_options_reset_for_test();
    // The real hooks go into a table of their own and just the audio tick is copied over, so the
    // loop keeps the fixture's other hooks.
    LoopHooks real{};
    sound_hooks_fill(&real);
    loop_hooks.audio_record_tick = real.audio_record_tick;
    main_loop.audio = zent_audio_open_readback(nullptr, AUDIO_TICK_RATE, AUDIO_TICK_FRAMES);
    ASSERT_NE(main_loop.audio, nullptr);
    main_loop.audio_record = stream_open(path.c_str(), "wb");
    ASSERT_NE(main_loop.audio_record, nullptr);
    capture_reset_for_test();
  }
  void TearDown() override {
    // recorded() closes the file and clears the pointer, so the file is closed here only if a test
    // left it open.
    if (main_loop.audio_record) stream_close(main_loop.audio_record);
    zent_audio_close(main_loop.audio);
    main_loop.audio = nullptr;
    main_loop.audio_record = nullptr;
    zent_options_reset_for_test();
    LoopFixture::TearDown();
  }
  // Bytes recorded after running frames of that length for the time given.
  size_t recorded(double frame_seconds, double seconds) {
    // Adding a half rounds to the nearest frame count, as the division may come out just under a
    // whole number.
    int frames = static_cast<int>(seconds / frame_seconds + 0.5);
    for (int f = 0; f < frames; f++) frame(frame_seconds);
    // Closing flushes the last ticks to the file before its size is taken. The caller must open
    // the file again before the next run, and "wb" then empties it.
    stream_close(main_loop.audio_record);
    main_loop.audio_record = nullptr;
    return file_read_all(path).size();
  }
};

TEST_F(RecordingLoopTest, TenSecondsOfRaceAtAnyFrameRate) {
  // At 16 frames a second a frame holds 8 ticks and at 128 just one. At 50 it is 2.56 on average,
  // so the part left over has to carry into the next frame or the total falls short.
  for (float fps : {16.0f, 32.0f, 50.0f, 128.0f}) {
    SCOPED_TRACE(fps);
    if (!main_loop.audio_record) main_loop.audio_record = stream_open(path.c_str(), "wb");
    frame_timing.lock_fps = fps;
    // Both are cleared together, so no time left from the previous rate adds or drops a tick.
    frame_timing.step_clock = frame_timing.step_target = 0;
    frame_timing_start();
    EXPECT_EQ(recorded(1 / fps, 10), 1766400u);
  }
}

// Two seconds are 256 ticks. The racing case uses the same setup and does record, which shows that
// the zeros above it come from the hold. Menu id 0 is a real menu here; no menu is MENU_NONE.
TEST_F(RecordingLoopTest, NothingWhileTheRaceIsHeld) {
  struct Case {
    const char* what;
    int paused, view, menu;
    size_t bytes;
  } cases[] = {
      {"paused", 1, VIEW_BIKE, MENU_NONE, 0},
      {"a menu over the local rider", 0, VIEW_BIKE, 0, 0},
      {"the editor", 0, VIEW_EDITOR, MENU_NONE, 0},
      {"racing", 0, VIEW_BIKE, MENU_NONE, 256 * 1380},
  };
  frame_timing.lock_fps = 32;
  race_state.kinds[0] = RIDER_LOCAL;
  main_loop.watching_local = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!main_loop.audio_record) main_loop.audio_record = stream_open(path.c_str(), "wb");
    main_loop.paused = c.paused;
    main_loop.view = c.view;
    menu_state.id = c.menu;
    EXPECT_EQ(recorded(1 / 32.0, 2), c.bytes);
  }
}

}  // namespace
