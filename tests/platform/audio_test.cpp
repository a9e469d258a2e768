/*
 * Tests the audio layer through its public calls and, where those hide too much, through the
 * driver records behind the opaque handles. Two drivers play through an SDL device, dummy or
 * writing to a file; the readback driver renders into memory on request, so its output can be
 * compared byte for byte. One driver is open at a time, so a test closes its audio before opening
 * another. Sounds are freed before the audio they were made from is closed. Log and options are
 * reset around each test.
 */
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/audio_dsound.h"
#include "platform/audio_readback.h"
#include "platform/audio_waveout.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/sound_buffers.h"
#include "support/testing.h"

namespace {

// Each test starts with a fresh log and options and SDL's dummy device.
struct AudioTest : ::testing::Test {
  // Members are built in declaration order. The folder has to come first because the log path is
  // made from it, and the log guard in turn needs that path.
  TempFolder folder;
  std::string log_path = folder.file("log.txt");
  EnvGuard log{"ZENT_LOGFILE", log_path.c_str()};
  EnvGuard flags{"ZENT_LOGFILE_FLAGS", nullptr};
  EnvGuard driver{"SDL_AUDIODRIVER", "dummy"};
  // Guards made while a test runs are kept here, so that a setting lasts to the end of the test
  // and not just to the end of set().
  std::vector<std::unique_ptr<EnvGuard>> settings;

  void SetUp() override {
    // The log reset comes after the guards have set the environment, so the log starts anew with
    // this test's own path.
    zent_log_reset_for_test();
    options("");
  }
  void TearDown() override {
    zent_log_reset_for_test();
    zent_options_reset_for_test();
  }
  void set(const char* name, const char* value) { settings.push_back(std::make_unique<EnvGuard>(name, value)); }
  // The reset has to follow the change, so that the next query works from the new text and not
  // from options read earlier.
  void options(const char* text) {
    set("ZENT_OPTIONS", text);
    zent_options_reset_for_test();
  }
  // Strips the time stamp from each line, so that expected text can be written without it:
  // "[0:00:01.25] Audio opened!" becomes "Audio opened!".
  std::string log_text() {
    return std::regex_replace(file_read_all(log_path), std::regex(R"(\[\d+:\d\d:\d\d\.\d\d\] )"), "");
  }
  // Looks for the text anywhere in the log. A newline at the end of the argument pins the end of
  // the line, but nothing pins its start.
  bool logged(const std::string& line) { return log_text().find(line) != std::string::npos; }
};

// Gives half samples of 255, then half of 0, and so on. With length 100 and half 50 the wave is
// exactly one period, so it loops without a seam.
std::vector<unsigned char> square(int length, int half) {
  std::vector<unsigned char> wave(length);
  for (int k = 0; k < length; k++) wave[k] = (k / half) % 2 == 0 ? 255 : 0;
  return wave;
}

std::vector<unsigned char> constant(int n, unsigned char b) { return std::vector<unsigned char>(n, b); }

// The dsound driver is taken first, waveout when dsound is switched off, and none when both are
// off or SDL has no device. Switching off waveout alone changes nothing, as dsound is tried before
// it.
TEST_F(AudioTest, OptionsChooseTheDriver) {
  struct Case {
    const char* options;
    const char* sdl_driver;
    const ZentAudioDriver* expected;
  };
  const Case cases[] = {
      {"", "dummy", &zent_dsound_driver},
      {"[waveout:no]", "dummy", &zent_dsound_driver},
      {"[dsnd:no]", "dummy", &zent_waveout_driver},
      {"[dsnd:no][waveout:no]", "dummy", nullptr},
      {"", "no-such-device", nullptr},  // no device at all: the game runs silent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.options << " on " << c.sdl_driver);
    options(c.options);
    set("SDL_AUDIODRIVER", c.sdl_driver);
    ZentAudio* audio = zent_audio_open(nullptr);
    EXPECT_EQ(audio != nullptr, c.expected != nullptr);
    EXPECT_EQ(zent_audio_driver(), c.expected);
    if (!audio) continue;
    EXPECT_TRUE(zent_audio_driver_complete(zent_audio_driver()));
    // A second open leaves the first driver alone.
    EXPECT_EQ(zent_audio_open(nullptr), nullptr);
    EXPECT_EQ(zent_audio_open_readback(nullptr, 88320, 690), nullptr);
    EXPECT_EQ(zent_audio_driver(), c.expected);
    EXPECT_EQ(zent_audio_update(audio), 1);
    // Only the readback driver hands out rendered samples; a driver that feeds a device returns
    // null here.
    EXPECT_EQ(zent_audio_render(audio), nullptr);
    // The close clears the current driver. Without it the next case would be refused as a second
    // open.
    zent_audio_close(audio);
    EXPECT_EQ(zent_audio_driver(), nullptr);
  }
  EXPECT_TRUE(logged("No audio device\n"));
}

// With no driver open, the public calls return null or 0 instead of going through a missing driver
// table, and the close does nothing.
TEST_F(AudioTest, WithoutADriverEveryOperationRefuses) {
  unsigned char samples[4] = {1, 2, 3, 4};
  EXPECT_EQ(zent_sound_create(nullptr, 4, samples, 0), nullptr);
  EXPECT_EQ(zent_audio_render(nullptr), nullptr);
  EXPECT_EQ(zent_audio_update(nullptr), 0);
  EXPECT_EQ(zent_sound_play(nullptr), 0);
  zent_audio_close(nullptr);
  EXPECT_EQ(zent_audio_driver(), nullptr);
}

TEST_F(AudioTest, EveryDriverFillsEverySlot) {
  for (const ZentAudioDriver* d : {&zent_dsound_driver, &zent_waveout_driver, &zent_readback_driver})
    EXPECT_TRUE(zent_audio_driver_complete(d));
  // A slot a driver has no use for still holds a function, one that refuses. Readback cannot open
  // a device, and the two device drivers cannot open for readback.
  EXPECT_EQ(zent_readback_driver.open(nullptr), nullptr);
  EXPECT_EQ(zent_waveout_driver.open_readback(nullptr, 88320, 690), nullptr);
  EXPECT_EQ(zent_dsound_driver.open_readback(nullptr, 88320, 690), nullptr);
}

TEST_F(AudioTest, ReadbackRendersExactBytes) {
  // Eight frames of 8-bit stereo make 16 bytes a render. At 8000 Hz the sound created with rate 0
  // advances one sample a frame, and the one at 4000 half a sample.
  ZentAudio* audio = zent_audio_open_readback(nullptr, 8000, 8);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(zent_audio_driver(), &zent_readback_driver);
  // Hard left, looping: its last sample is skipped at each wrap.
  const unsigned char a_samples[] = {255, 255, 0, 0, 200};
  ZentSound* a = zent_sound_create(audio, 5, a_samples, 0);
  zent_sound_set_pan(a, -0x8000);
  zent_sound_set_loop(a, 1);
  // Hard right at half the output rate, once: 0 0 255 255, the last skipped.
  const unsigned char b_samples[] = {0, 255};
  ZentSound* b = zent_sound_create(audio, 2, b_samples, 4000);
  zent_sound_set_pan(b, 0x7FFF);
  zent_sound_play(a);
  zent_sound_play(b);
  // Bytes alternate left and right. The left reads 250 250 5 5 twice, from the four samples a
  // plays of its five; the right reads 5 5 250 250 and then silence at 128. So 255 and 0 come out
  // as 250 and 5 on the side a sound is panned to, and nothing leaks to the other.
  const std::vector<unsigned char> first = {250, 5, 250, 5, 5, 250, 5, 128, 250, 128, 250, 128, 5, 128, 5, 128};
  // The first render ended on a whole loop of a, so the left repeats itself. The other sound is
  // over and its side stays at 128.
  const std::vector<unsigned char> second = {250, 128, 250, 128, 5, 128, 5, 128, 250, 128, 250, 128, 5, 128, 5, 128};
  const unsigned char* out = zent_audio_render(audio);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::vector<unsigned char>(out, out + 16), first);
  out = zent_audio_render(audio);
  EXPECT_EQ(std::vector<unsigned char>(out, out + 16), second);
  EXPECT_EQ(zent_sound_position(b), 0);
  zent_sound_free(a);
  zent_sound_free(b);
  zent_audio_close(audio);
  EXPECT_TRUE(logged("Opening readback audio...\nAudio opened!\n"));
}

// A recording of the game's kind: streamed, looping, restarted and retuned
// sounds over 64 buffers of 1/128 s.
std::vector<unsigned char> readback_session() {
  std::vector<unsigned char> recording;
  ZentAudio* audio = zent_audio_open_readback(nullptr, 88320, 690);
  // A failed open gives an empty recording, which the caller catches by its size.
  if (!audio) return recording;
  std::vector<unsigned char> stream(32768, 128), triangle(2000), burst(500);
  // The triangle climbs from 28 to 226 and falls from 228 to 30 over 200 samples, so it stays
  // within a byte. All the waves come from arithmetic alone, with nothing random, so that two
  // sessions get the same input.
  for (int k = 0; k < 2000; k++) triangle[k] = static_cast<unsigned char>(k % 200 < 100 ? 28 + 2 * (k % 100) : 228 - 2 * (k % 100));
  for (int k = 0; k < 500; k++) burst[k] = static_cast<unsigned char>((k * 37) % 256);
  ZentSound* s1 = zent_sound_create(audio, 32768, stream.data(), 0);
  ZentSound* s2 = zent_sound_create(audio, 2000, triangle.data(), 11025);
  ZentSound* s3 = zent_sound_create(audio, 500, burst.data(), 22050);
  zent_sound_set_loop(s1, 1);
  zent_sound_set_rate(s1, 44100);
  zent_sound_set_volume(s1, 0x6000);
  zent_sound_set_pan(s1, -0x3000);
  zent_sound_set_loop(s2, 1);
  zent_sound_set_pan(s2, 0x5000);
  zent_sound_play(s1);
  zent_sound_play(s2);
  std::vector<unsigned char> chunk(345);
  for (int r = 0; r < 64; r++) {
    // The ramp counts on from one chunk to the next through r * 345 + i, so it runs over 96 to 159
    // without a jump where chunks meet.
    for (int i = 0; i < 345; i++) chunk[i] = static_cast<unsigned char>(128 + ((r * 345 + i) % 64) - 32);
    // At 44100 Hz a render of 1/128 s uses about 344.5 samples, so chunks of 345 keep up with it.
    // Writing 690 past the play position puts the chunk beyond what the coming render reads.
    zent_sound_write(s1, 345, chunk.data(), zent_sound_position(s1) + 690);
    // The burst lasts 500 / 22050 s, about three renders, so the second start at 40 finds it long
    // finished.
    if (r == 10 || r == 40) zent_sound_play(s3);
    if (r == 20) zent_sound_set_volume(s2, 0x2000);
    if (r == 30) zent_sound_set_rate(s1, 48000);
    const unsigned char* out = zent_audio_render(audio);
    // 690 frames of two 8-bit channels are 1380 bytes. The buffer is copied at once, before the
    // next render is asked for.
    recording.insert(recording.end(), out, out + 1380);
  }
  zent_sound_free(s1);
  zent_sound_free(s2);
  zent_sound_free(s3);
  zent_audio_close(audio);
  return recording;
}

// The 64-bit FNV-1a hash: each byte is XORed in before the multiplication, and the product is
// meant to wrap, which unsigned arithmetic allows. Swapping the two operations would give a
// different hash and break the pinned value.
uint64_t fnv1a(const std::vector<unsigned char>& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

TEST_F(AudioTest, ReadbackIsByteIdenticalForIdenticalInput) {
  std::vector<unsigned char> first = readback_session();
  std::vector<unsigned char> second = readback_session();
  // Checked first and fatally, since two empty recordings from failed opens would compare equal.
  ASSERT_EQ(first.size(), 64u * 1380);
  EXPECT_EQ(first, second);
  // Pinned so that a change to the mixer's output does not go unnoticed.
  EXPECT_EQ(fnv1a(first), 0x6439fe49abbddd16ull);
}

TEST_F(AudioTest, ReadbackFollowsRendersNotTime) {
  ZentAudio* audio = zent_audio_open_readback(nullptr, 88320, 690);
  ASSERT_NE(audio, nullptr);
  std::vector<unsigned char> wave = constant(32768, 255);
  ZentSound* s = zent_sound_create(audio, 32768, wave.data(), 0);
  zent_sound_set_loop(s, 1);
  zent_sound_set_rate(s, 44100);
  zent_sound_play(s);
  zent_sleep(0, 20000);  // nothing moves between renders
  EXPECT_EQ(zent_sound_position(s), 0);
  const unsigned char* out = zent_audio_render(audio);
  // The wave is constant, so the whole buffer has one value: 255 at full volume in the centre
  // comes out as 187 on both sides.
  EXPECT_EQ(std::vector<unsigned char>(out, out + 1380), constant(1380, 187));
  // With the render above this makes 40, or about 13781 samples, well short of the 32768 at which
  // the position would wrap.
  for (int r = 1; r < 40; r++) zent_audio_render(audio);
  // About 344.5 samples a render.
  EXPECT_NEAR(zent_sound_position(s), 40 * 344.5, 2);
  zent_sound_free(s);
  zent_audio_close(audio);
}

TEST_F(AudioTest, ReadbackRefusesAnEmptyFormat) {
  // Zero and negative values are refused, and so is a frame count whose buffer, at two bytes a
  // frame, would not fit in an int.
  const int formats[][2] = {{0, 690}, {88320, 0}, {-1, 690}, {88320, 0x7FFFFFFF}};
  for (const auto& f : formats) {
    EXPECT_EQ(zent_audio_open_readback(nullptr, f[0], f[1]), nullptr) << f[0] << " " << f[1];
    EXPECT_EQ(zent_audio_driver(), nullptr);
  }
}

TEST_F(AudioTest, WaveoutLogsItsSettings) {
  struct Case {
    const char* options;
    int rate, budget, mixahead_ms;
    int frames, mixahead;
  };
  // A fragment is 1/64 s, so 22050 Hz gives 344 frames and 44100 gives 689. The mixahead is held
  // between 15 and 500 ms and counted in fragments: 125 ms is 8, 500 ms is 32 and 15 ms rounds to
  // 1. Rates of zero or less become 64, which still leaves one frame a fragment.
  const Case cases[] = {
      {"[dsnd:no]", 22050, 16, 125, 344, 8},
      {"[dsnd:no][sound-mixahead:0]", 22050, 16, 15, 344, 1},
      {"[dsnd:no][sound-mixahead:1000]", 22050, 16, 500, 344, 32},
      {"[dsnd:no][sound-mixahead:-40]", 22050, 16, 15, 344, 1},
      {"[dsnd:no][sound-mixahead:2147483647]", 22050, 16, 500, 344, 32},
      {"[dsnd:no][sound-rate:44100][sound-channels:4]", 44100, 4, 125, 689, 8},
      {"[dsnd:no][sound-rate:0]", 64, 16, 125, 1, 8},
      {"[dsnd:no][sound-rate:-22050]", 64, 16, 125, 1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    zent_log_reset_for_test();
    options(c.options);
    ZentAudio* audio = zent_audio_open(nullptr);
    ASSERT_NE(audio, nullptr);
    ASSERT_EQ(zent_audio_driver(), &zent_waveout_driver);
    // The handle is really the driver's own record. The cast holds only for this driver, hence the
    // fatal check above it.
    ZentWaveout* w = reinterpret_cast<ZentWaveout*>(audio);
    EXPECT_EQ(w->output.frames, c.frames);
    EXPECT_EQ(w->mixahead, c.mixahead);
    EXPECT_TRUE(w->output.stereo);
    // The log is read after the close, because the closing line and the thread's last line are not
    // written before it.
    zent_audio_close(audio);
    std::string expected = "Opening waveOut audio...\nFound a System audio output device\nWaveout rate: " +
                           std::to_string(c.rate) + "\nWaveout channels: " + std::to_string(c.budget) +
                           "\nWaveout mixahead: " + std::to_string(c.mixahead_ms) + "\n";
    // The audio thread's lines may come between the others.
    std::string text = log_text();
    size_t settings = text.find(expected);
    EXPECT_NE(settings, std::string::npos) << text;
    EXPECT_NE(text.find("Audio opened!\n", settings), std::string::npos) << text;
    EXPECT_TRUE(logged("Audio thread begin\n"));
    EXPECT_TRUE(logged("Closing audio\n"));
    EXPECT_TRUE(logged("Audio thread end\n"));
  }
}

TEST_F(AudioTest, WaveoutRefusesASecondOpen) {
  options("[dsnd:no]");
  ZentAudio* audio = zent_audio_open(nullptr);
  ASSERT_NE(audio, nullptr);
  // Goes straight to the driver's own slots, so that its refusals and its log lines are tested,
  // here and for the surplus close below.
  EXPECT_EQ(zent_waveout_driver.open(nullptr), nullptr);
  EXPECT_TRUE(logged("Audio already open\n"));
  zent_audio_close(audio);
  zent_waveout_driver.close(nullptr);
  EXPECT_TRUE(logged("Can't close audio, not open\n"));
  // And opens again after a close.
  audio = zent_audio_open(nullptr);
  ASSERT_NE(audio, nullptr);
  zent_audio_close(audio);
}

TEST_F(AudioTest, WaveoutThreadFeedsTheDevice) {
  std::string raw = folder.file("waveout.raw");
  set("SDL_AUDIODRIVER", "disk");
  set("SDL_DISKAUDIOFILE", raw.c_str());
  options("[dsnd:no]");
  ZentAudio* audio = zent_audio_open(nullptr);
  ASSERT_NE(audio, nullptr);
  // A constant wave hides the loop point and the exact start, so the device's output should be one
  // unbroken run of a single value.
  std::vector<unsigned char> wave = constant(1000, 255);
  ZentSound* s = zent_sound_create(audio, 1000, wave.data(), 0);
  zent_sound_set_loop(s, 1);
  zent_sound_play(s);
  std::vector<int> positions;
  for (int i = 0; i < 20; i++) {
    zent_sleep(0, 10000);
    positions.push_back(zent_sound_position(s));
  }
  zent_sound_free(s);
  // The output file is read only after the close, when the device has finished writing to it.
  zent_audio_close(audio);
  for (int p : positions) {
    EXPECT_GE(p, 0);
    EXPECT_LT(p, 1000);
  }
  EXPECT_NE(positions.front(), positions.back());
  // Silence until the sound starts, then the sound centred at full volume.
  std::string bytes = file_read_all(raw);
  size_t start = bytes.find(static_cast<char>(187));
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(bytes.find_first_not_of(static_cast<char>(128)), start);
  size_t end = bytes.find_first_not_of(static_cast<char>(187), start);
  // The run ends where silence follows the freed sound, or at the end of the file. 2000 bytes are
  // 1000 stereo frames.
  EXPECT_GE((end == std::string::npos ? bytes.size() : end) - start, 2000u);
}

TEST_F(AudioTest, WaveoutResetsADeviceThatStopsPlaying) {
  options("[dsnd:no][sound-mixahead:30]");
  ZentAudio* audio = zent_audio_open(nullptr);
  ASSERT_NE(audio, nullptr);
  ZentWaveout* w = reinterpret_cast<ZentWaveout*>(audio);
  zent_sleep(0, 100000);
  // A paused device plays nothing; the thread gives up on it after about 1 s.
  SDL_PauseAudioDevice(w->device, 1);
  // Two seconds leave ample room for the timeout of about one second.
  zent_sleep(2, 0);
  SDL_PauseAudioDevice(w->device, 0);
  EXPECT_TRUE(logged("Audio thread: Timeout on fragment ")) << log_text();
  // The count is taken after the device runs again, so any growth shows that the thread recovered
  // and went on sending.
  int sent = w->fragments_sent;
  zent_sleep(0, 100000);
  EXPECT_GT(w->fragments_sent, sent);
  zent_audio_close(audio);
  EXPECT_TRUE(logged("Audio thread end\n"));
}

// Millibels are hundredths of a decibel, with 0x8000 as full level: half gives 2000 * log10(0.5),
// about -602, and a quarter -1204. Very low levels drop faster than that formula, as 16 gives
// -8010. Zero and below sit on the floor of -10000, and levels above 0x8000 are not tested here.
TEST_F(AudioTest, MillibelsFollowTheAttenuationTable) {
  const int cases[][2] = {
      {0x4000, -602}, {16, -8010}, {32, -6020}, {0, -10000}, {-1, -10000}, {16383, -603},
      {0x7FFF, 0},    {0x8000, 0}, {8192, -1204},
  };
  for (const auto& c : cases) EXPECT_EQ(zent_dsound_millibels(c[0]), c[1]) << c[0];
}

struct DsoundTest : AudioTest {
  ZentAudio* audio = nullptr;
  void SetUp() override {
    // The base set-up has to run first, as it prepares the log and options that the open reads.
    // TearDown goes the other way and closes the audio before the base resets them.
    AudioTest::SetUp();
    audio = zent_audio_open(nullptr);
    ASSERT_EQ(zent_audio_driver(), &zent_dsound_driver);
  }
  void TearDown() override {
    zent_audio_close(audio);
    AudioTest::TearDown();
  }
  // Holds only for sounds of the dsound driver, which SetUp has checked to be the open one.
  static ZentDsoundSound* record(ZentSound* sound) { return reinterpret_cast<ZentDsoundSound*>(sound); }
};

TEST_F(DsoundTest, VolumeAndPanBecomeAttenuations) {
  struct Case {
    int volume, pan;
    int stored_pan, buffer_volume, buffer_pan;
  };
  // A centred sound gives each side half its volume: 0x7FFF becomes 16383, or -603, and 0x4000
  // becomes 8192, or -1204. Hard to one side, that side keeps the whole level. A pan of -0x8000 is
  // stored as -0x7FFF, so both ends are symmetrical. Half of 0x12345 is 37282, still above full
  // level, hence 0.
  const Case cases[] = {
      {0x7FFF, 0, 0, -603, 0},
      {0x7FFF, -0x7FFF, -0x7FFF, 0, -10000},
      {0x7FFF, -0x8000, -0x7FFF, 0, -10000},
      {0x7FFF, 0x7FFF, 0x7FFF, 0, 10000},
      {0x4000, 0, 0, -1204, 0},
      {0, 0, 0, -10000, 0},
      {0x12345, 0, 0, 0, 0},  // stored as given; the level saturates
  };
  std::vector<unsigned char> wave = square(100, 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
    ZentSound* s = zent_sound_create(audio, 100, wave.data(), 0);
    ASSERT_NE(s, nullptr);
    // Full volume and centred until the first change.
    EXPECT_EQ(zent_buffer_volume(record(s)->buffer), 0);
    EXPECT_EQ(zent_buffer_pan(record(s)->buffer), 0);
    EXPECT_EQ(zent_sound_set_pan(s, c.pan), 1);
    EXPECT_EQ(zent_sound_set_volume(s, c.volume), 1);
    EXPECT_EQ(record(s)->volume, c.volume);
    EXPECT_EQ(record(s)->pan, c.stored_pan);
    EXPECT_EQ(zent_buffer_volume(record(s)->buffer), c.buffer_volume);
    EXPECT_EQ(zent_buffer_pan(record(s)->buffer), c.buffer_pan);
    zent_sound_free(s);
  }
}

// A sound created with rate 0 plays at 22050 Hz and can be retuned; one given its own rate keeps
// it. A refused change returns 0 and leaves the old frequency in place.
TEST_F(DsoundTest, OnlyDefaultRateSoundsChangeRate) {
  std::vector<unsigned char> wave = square(100, 50);
  ZentSound* tunable = zent_sound_create(audio, 100, wave.data(), 0);
  ZentSound* fixed = zent_sound_create(audio, 100, wave.data(), 44100);
  EXPECT_EQ(zent_buffer_frequency(record(tunable)->buffer), 22050);
  EXPECT_EQ(zent_buffer_frequency(record(fixed)->buffer), 44100);
  EXPECT_EQ(zent_sound_set_rate(tunable, 30000), 1);
  EXPECT_EQ(zent_buffer_frequency(record(tunable)->buffer), 30000);
  EXPECT_EQ(zent_sound_set_rate(tunable, 0), 0);
  EXPECT_EQ(zent_buffer_frequency(record(tunable)->buffer), 30000);
  EXPECT_EQ(zent_sound_set_rate(fixed, 22050), 0);
  EXPECT_EQ(zent_buffer_frequency(record(fixed)->buffer), 44100);
  // Creation refuses an empty sound, missing samples and a rate as low as 50.
  EXPECT_EQ(zent_sound_create(audio, 0, wave.data(), 0), nullptr);
  EXPECT_EQ(zent_sound_create(audio, 100, nullptr, 0), nullptr);
  EXPECT_EQ(zent_sound_create(audio, 100, wave.data(), 50), nullptr);
  zent_sound_free(tunable);
  zent_sound_free(fixed);
}

TEST_F(DsoundTest, WritesWrapInTheKeptCopyAndTheBuffer) {
  struct Case {
    int count, position;
    std::vector<int> expected;  // 0 where untouched
  };
  // Positions are taken modulo the 12 samples: -1 is the last one and 24 the first. A write of 14
  // would run over itself, so the first two samples give way to the last two.
  const Case cases[] = {
      {10, 8, {5, 6, 7, 8, 9, 10, 0, 0, 1, 2, 3, 4}},  // 4 at the end, 6 at the start
      {2, -1, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {14, 0, {13, 14, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},  // the last 12, from position 2
      {1, 24, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {0, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " at " << c.position);
    std::vector<unsigned char> zeros(12, 0);
    ZentSound* s = zent_sound_create(audio, 12, zeros.data(), 0);
    // Holds at least one element, so that even the write of nothing passes a real pointer. Samples
    // count from 1, which leaves 0 to mean untouched.
    std::vector<unsigned char> samples(c.count > 0 ? c.count : 1);
    for (size_t i = 0; i < samples.size(); i++) samples[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(zent_sound_write(s, c.count, samples.data(), c.position), 1);
    ZentDsoundSound* r = record(s);
    EXPECT_EQ(std::vector<int>(r->kept->samples, r->kept->samples + 12), c.expected);
    unsigned char *first, *second;
    int first_bytes, second_bytes;
    // Locking from 0 over the full length cannot wrap, so the first span holds everything and the
    // second needs no check. The bytes are copied out before the unlock ends their use.
    ASSERT_EQ(zent_buffer_lock(r->buffer, 0, 12, &first, &first_bytes, &second, &second_bytes), 1);
    std::vector<int> in_buffer(first, first + first_bytes);
    zent_buffer_unlock(r->buffer);
    EXPECT_EQ(in_buffer, c.expected);
    zent_sound_free(s);
  }
}

// A duplicate has its own buffer but shares the kept samples by reference count. The loop flag
// comes along; the volume of 0x4000 does not, and the copy's record starts at 0.
TEST_F(DsoundTest, DuplicatesShareTheKeptSamples) {
  std::vector<unsigned char> wave = square(100, 50);
  ZentSound* s = zent_sound_create(audio, 100, wave.data(), 0);
  zent_sound_set_loop(s, 1);
  zent_sound_set_volume(s, 0x4000);
  ZentSound* d = zent_dsound_driver.sound_duplicate(s);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(record(d)->kept, record(s)->kept);
  EXPECT_EQ(record(s)->kept->references, 2);
  EXPECT_TRUE(record(d)->loop);
  EXPECT_EQ(record(d)->volume, 0);
  EXPECT_EQ(record(d)->pan, 0);
  EXPECT_NE(record(d)->buffer, record(s)->buffer);
  zent_sound_free(s);
  // Freeing the original gives up just its own reference, so the duplicate's samples live on and
  // it can still play.
  EXPECT_EQ(record(d)->kept->references, 1);
  EXPECT_EQ(zent_sound_play(d), 1);
  zent_sound_free(d);
}

TEST_F(DsoundTest, PlayingAgainStartsOver) {
  // One second of sound, so 200 ms of play, about 4410 samples, cannot wrap round to a small
  // position and look like a restart.
  std::vector<unsigned char> wave = square(22050, 100);
  ZentSound* s = zent_sound_create(audio, 22050, wave.data(), 0);
  zent_sound_set_loop(s, 1);
  EXPECT_EQ(zent_sound_play(s), 1);
  zent_sleep(0, 200000);
  EXPECT_GT(zent_sound_position(s), 1500);
  EXPECT_EQ(zent_sound_play(s), 1);
  // The bound allows some 45 ms between the restart and the reading.
  EXPECT_LT(zent_sound_position(s), 1000);
  EXPECT_EQ(zent_dsound_driver.sound_stop(s), 1);
  zent_sound_free(s);
}

TEST_F(DsoundTest, AnUnloopedSoundStopsByItselfAtItsEnd) {
  std::vector<unsigned char> wave = square(1000, 50);
  ZentSound* s = zent_sound_create(audio, 1000, wave.data(), 0);
  ZentBuffer* buffer = record(s)->buffer;
  // The second round shows that a sound which ran out by itself can be started again.
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    EXPECT_EQ(zent_sound_play(s), 1);
    EXPECT_EQ(zent_buffer_playing(buffer), 1);
    // 1000 samples at 22050 Hz last 45 ms.
    for (int waited = 0; waited < 2000 && zent_buffer_playing(buffer); waited += 10) zent_sleep(0, 10000);
    EXPECT_EQ(zent_buffer_playing(buffer), 0);
    EXPECT_EQ(zent_sound_position(s), 0);
  }
  zent_sound_free(s);
}

TEST_F(AudioTest, DsoundPlaysALoopedSoundThroughTheDevice) {
  struct Case {
    const char* name;
    int create_rate, set_rate;  // set_rate 0: unchanged
    int volume, pan;            // volume -1: untouched
    int frames_per_sample;      // at the device's 44100 Hz
    int high_left, high_right, tolerance;
  };
  // Each wave sample lasts 44100 / rate frames: 2 at the default 22050 Hz, 4 at 11025. A byte of
  // 255 becomes (255 - 128) * 256 = 32512. The centred case has a tolerance because its level
  // comes from an attenuation of -603 millibels, not an exact half.
  const Case cases[] = {
      {"default rate", 0, 0, -1, 0, 2, 32512, 32512, 0},
      {"retuned", 0, 11025, -1, 0, 4, 32512, 32512, 0},
      {"own rate", 44100, 0, -1, 0, 1, 32512, 32512, 0},
      {"own rate refuses a new one", 44100, 22050, -1, 0, 1, 32512, 32512, 0},
      {"full volume centred is half", 0, 0, 0x7FFF, 0, 2, 16240, 16240, 200},
      {"hard left", 0, 0, 0x7FFF, -0x7FFF, 2, 32512, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string raw = folder.file("dsound.raw");
    // Clears the output of the case before, so that a case that wrote nothing cannot be judged on
    // old samples.
    std::remove(raw.c_str());
    set("SDL_AUDIODRIVER", "disk");
    set("SDL_DISKAUDIOFILE", raw.c_str());
    ZentAudio* audio = zent_audio_open(nullptr);
    ASSERT_EQ(zent_audio_driver(), &zent_dsound_driver);
    ASSERT_EQ(zent_buffer_device_rate(reinterpret_cast<ZentDsound*>(audio)->device), 44100);
    std::vector<unsigned char> wave = square(100, 50);
    ZentSound* s = zent_sound_create(audio, 100, wave.data(), c.create_rate);
    ASSERT_NE(s, nullptr);
    // The result is not checked, since the fixed-rate case expects a refusal.
    if (c.set_rate) zent_sound_set_rate(s, c.set_rate);
    // A volume of -1 skips the pan as well. The sound then keeps its untouched full level on both
    // sides, whereas setting 0x7FFF in the centre halves it.
    if (c.volume >= 0) {
      zent_sound_set_volume(s, c.volume);
      zent_sound_set_pan(s, c.pan);
    }
    zent_sound_set_loop(s, 1);
    zent_sound_play(s);
    for (int i = 0; i < 10; i++) {
      zent_sleep(0, 20000);
      int p = zent_sound_position(s);
      EXPECT_GE(p, 0);
      EXPECT_LT(p, 100);
    }
    zent_sound_free(s);
    zent_audio_close(audio);

    // 16-bit stereo: silence until the sound starts, then the square wave.
    std::string bytes = file_read_all(raw);
    std::vector<int16_t> pcm(bytes.size() / 2);
    memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    size_t start = 0;
    while (start < pcm.size() && pcm[start] == 0) start++;
    // Rounds down to a whole frame, so that even offsets from start are left samples even if the
    // first sound was found on the right.
    start &= ~size_t{1};
    // The device goes on writing between the free and the close: when the
    // machine is busy, a buffer of silence may follow the sound.
    size_t end = pcm.size() & ~size_t{1};
    while (end > start && pcm[end - 1] == 0 && pcm[end - 2] == 0) end -= 2;
    size_t frames = (end - start) / 2;
    ASSERT_GE(frames, 4000u);
    // The 100 samples form one period, so the loop point falls on a period's edge and the pattern
    // can be followed from the first audible frame to the last.
    int period = 100 * c.frames_per_sample;
    for (size_t k = 0; k < frames; k++) {
      bool high = static_cast<int>(k % period) < period / 2;
      // A byte of 0 lies 128 below the middle and 255 only 127 above it, so the low half is
      // deeper: -32512 * 32768 / 32512 = -32768. Multiplying first keeps the integer division from
      // losing the ratio.
      int left = high ? c.high_left : -c.high_left * 32768 / 32512;
      int right = high ? c.high_right : -c.high_right * 32768 / 32512;
      ASSERT_NEAR(pcm[start + 2 * k], left, c.tolerance + 1) << k;
      ASSERT_NEAR(pcm[start + 2 * k + 1], right, c.tolerance + 1) << k;
    }
  }
}

}  // namespace
