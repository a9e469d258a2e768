/*
 * Drives the engine synthesiser from set-up to the mixed sound. A set-up picks a profile and opens
 * a looping 8-bit stream; engine_sound_render then places the source relative to the ear,
 * generates samples into the float ring and copies them to the stream as bytes ahead of the
 * player. Voices take new samples, weights and rates when a firing cycle starts, and the pipe's
 * taps feed older ring samples back in. The stream needs main_loop.audio to be open at set-up and
 * is freed before that driver closes.
 */
#include "sound/engine_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/main_loop.h"
#include "files/index.h"
#include "files/paths.h"
#include "gfx/listener.h"
#include "physics/engine.h"
#include "physics/setters.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/mixer.h"
#include "sound_fixture.h"
#include "support/physics_harness.h"

namespace {

// The phase of one whole firing cycle in fixed point; a new cycle starts when cycle_phase reaches
// it.
const int32_t CYCLE = 1 << 24;

// The readback driver as the game opens it for a recording (88320 Hz, 690
// frames a render), so the engine streams are mixed for real.
struct SynthTest : SoundFileTest {
  EnvGuard options{"ZENT_OPTIONS", ""};
  TestSynth synth = synth_make();
  SoundListener ear = {};

  void SetUp() override {
    SoundFileTest::SetUp();
    // The log and the options are reset after the base set-up and before the driver opens, so
    // nothing an earlier test left in them carries over.
    zent_log_reset_for_test();
    zent_options_reset_for_test();
    main_loop.audio = zent_audio_open_readback(nullptr, 88320, 690);
    ASSERT_NE(main_loop.audio, nullptr);
    // The identity rotation, with the ear at the origin: +x is to the right and -z is ahead.
    ear.rotation[0] = ear.rotation[4] = ear.rotation[8] = 1;
  }
  void TearDown() override {
    // The stream plays on the driver, so it has to go while the driver is still open. The pointer
    // is cleared afterwards because main_loop outlives the test.
    engine_sound_free(synth.get());
    zent_audio_close(main_loop.audio);
    main_loop.audio = nullptr;
    zent_log_reset_for_test();
    zent_options_reset_for_test();
    SoundFileTest::TearDown();
  }
  // The stream's 8-bit samples as the mixer holds them.
  const unsigned char* stream_bytes(const EngineSynth* s) const {
    // The stream is really a ZentVoice, which the casts in these tests rely on. It must not be
    // null, as it is after a set-up without audio.
    return reinterpret_cast<ZentVoice*>(s->stream)->block->samples;
  }
  // Leaves the offsets as they are. With all gains at zero a test can switch on just the taps it
  // wants and work out each echo by hand.
  void silence_pipe(EngineSynth* s) {
    for (float& g : s->profile.tap_gains) g = 0;
  }
};

EngineSoundSource source_at(float rpm, float torque, float x = 0, float y = 0, float z = 0) {
  EngineSoundSource s = {rpm, torque, {x, y, z}, {0, 0, 0}};
  return s;
}

TEST_F(SynthTest, SetUpMakesASilentLoopingStream) {
  engine_sound_setup_class(synth.get(), "450f", nullptr);
  ASSERT_NE(synth->stream, nullptr);
  const ZentVoice* voice = reinterpret_cast<const ZentVoice*>(synth->stream);
  EXPECT_TRUE(voice->loop);
  EXPECT_TRUE(voice->playing);
  EXPECT_EQ(voice->volume, 0);
  EXPECT_EQ(voice->block->length, 32768);
  // 128 is the resting level of unsigned 8-bit sound. A synthesised zero becomes 127 instead, so
  // these bytes are the untouched start.
  for (int i = 0; i < 32768; i++) ASSERT_EQ(stream_bytes(synth.get())[i], 128) << i;
  // A quarter of a second at 44100 Hz ahead of the player, which starts at 0.
  EXPECT_EQ(synth->write_pos, 11025);
  EXPECT_EQ(synth->cycle_hz, 10);
  EXPECT_EQ(synth->gain, 1);
  EXPECT_EQ(synth->last_rpm, 1000);
  EXPECT_EQ(synth->cycle_count, 0);
  // A second set-up of the slot replaces the stream instead of leaking it.
  ZentSound* first = synth->stream;
  engine_sound_setup_class(synth.get(), "125", nullptr);
  EXPECT_NE(synth->stream, nullptr);
  (void)first;
  // Without audio there is no stream and nothing is synthesised.
  engine_sound_free(synth.get());
  // Audio is hidden for the set-up alone and put back before the render, so the render meets a
  // working driver but a null stream. It must return without moving write_pos.
  ZentAudio* audio = main_loop.audio;
  main_loop.audio = nullptr;
  engine_sound_setup_class(synth.get(), "450f", nullptr);
  main_loop.audio = audio;
  EXPECT_EQ(synth->stream, nullptr);
  EngineSoundSource s = source_at(5000, 1);
  engine_sound_render(synth.get(), &s, &ear, 1);
  EXPECT_EQ(synth->write_pos, 11025);
}

TEST_F(SynthTest, TheWriterRunsAheadThenFollowsThePlayer) {
  engine_sound_setup_class(synth.get(), "450f", nullptr);
  EngineSoundSource s = source_at(6000, 2);
  std::vector<int> written, consumed;
  int last_position = 0;
  for (int frame = 0; frame < 12; frame++) {
    int before = synth->write_pos;
    // Read before the render, which aims at this same position; the player moves on only in
    // zent_audio_render below.
    int position = zent_sound_position(synth->stream);
    // Adding the ring size before the remainder keeps the distance positive when the position has
    // wrapped past 32767.
    consumed.push_back((position - last_position + 32768) % 32768);
    last_position = position;
    engine_sound_render(synth.get(), &s, &ear, 1);
    int n = (synth->write_pos - before + 32768) % 32768;
    written.push_back(n);
    if (frame >= 4) {
      // 4410 samples are a tenth of a second, the lead the writer keeps once it has caught up.
      EXPECT_EQ(synth->write_pos, (position + 4410) % 32768) << frame;
    }
    // The new bytes are the ring's, at the ring's positions.
    for (int k = 0; k < n; k++) {
      int at = (before + k) % 32768;
      ASSERT_EQ(stream_bytes(synth.get())[at], engine_sound_byte(synth->ring[at])) << at;
    }
    // Four ticks of the recording: 4 x 345 samples at 44100 Hz.
    for (int tick = 0; tick < 4; tick++) zent_audio_render(main_loop.audio);
  }
  // The target is 4410 ahead of the player but the writer starts at 11025, so it must go round the
  // ring: 4410 - 11025 + 32768 = 26153 samples, of which one call writes at most 8820. The gap is
  // still above that limit on the next two calls.
  EXPECT_EQ(written[0], 8820);
  EXPECT_EQ(written[1], 8820);
  EXPECT_EQ(written[2], 8820);
  // The fourth wraps to 4410 ahead of the player; from then on each call
  // writes what the player consumed, about 1380 samples a frame.
  EXPECT_EQ(written[3], (consumed[1] + consumed[2] + consumed[3]) + 4410 - (11025 + 3 * 8820 - 32768));
  for (size_t i = 4; i < written.size(); i++) {
    EXPECT_EQ(written[i], consumed[i]) << i;
    EXPECT_NEAR(written[i], 1380, 4) << i;
  }
}

TEST_F(SynthTest, TheTapsReadTheRingAtTheirDelays) {
  engine_sound_setup_class(synth.get(), "450f", nullptr);
  silence_pipe(synth.get());
  synth->profile.tap_offsets[3] = 32768 - 100;
  synth->profile.tap_gains[3] = 0.5f;
  synth->profile.tap_offsets[7] = 32768 - 250;
  synth->profile.tap_gains[7] = -0.25f;
  // The start of 11025 leaves room for this block, so w + k needs no wrapping. At the set-up rate
  // of 10 Hz a cycle lasts 4410 samples and the three blocks write 1401 together, so the ring
  // shows the taps alone.
  const int w = synth->write_pos;
  synth->ring[w - 100] = 1;
  engine_sound_generate(synth.get(), 400, 1000, 0);
  for (int k = 0; k < 300; k++) {
    float expected = 0;
    if (k == 0) expected = 0.5f;           // the impulse 100 samples ago
    if (k == 100) expected = 0.25f;        // its echo, echoed
    if (k == 150) expected = -0.25f;       // the impulse 250 samples ago
    if (k == 200) expected = 0.125f;
    // At 250 the impulse arrives by both orders of the taps, 100 then 250 and 250 then 100, each
    // giving 0.5 x -0.25 = -0.125. The gains are powers of two, so the sums are exact and can be
    // compared with ASSERT_EQ.
    if (k == 250) expected = -0.25f;       // two paths of 250 samples
    ASSERT_EQ(synth->ring[w + k], expected) << k;
  }
  // A tap of one sample's delay echoes every sample into the next, across
  // the whole block.
  silence_pipe(synth.get());
  synth->profile.tap_offsets[9] = 32768 - 1;
  synth->profile.tap_gains[9] = 0.5f;
  int start = synth->write_pos;
  synth->ring[(start - 1) & 32767] = 1;
  engine_sound_generate(synth.get(), 1000, 1000, 0);
  for (int k = 0; k < 40; k++) ASSERT_EQ(synth->ring[(start + k) & 32767], std::ldexp(1.0f, -(k + 1))) << k;
  // A tap of delay 0 reads the sample it is about to replace, 32768 samples old.
  silence_pipe(synth.get());
  synth->profile.tap_offsets[0] = 32768;
  synth->profile.tap_gains[0] = 1;
  int at = synth->write_pos;
  synth->ring[at] = 0.75f;
  engine_sound_generate(synth.get(), 1, 1000, 0);
  EXPECT_EQ(synth->ring[at], 0.75f);
}

// Starts a firing cycle at the next sample and answers the voices' weights.
std::vector<float> weights_after_cycle(EngineSynth* s, float rpm, float torque) {
  // One short of a full cycle, so any step at all starts a new one on the single sample generated.
  // In a block of one sample the speed is still that of the last call: a test that cares about it
  // sets last_rpm first.
  s->cycle_phase = CYCLE - 1;
  engine_sound_generate(s, 1, rpm, torque);
  std::vector<float> w;
  for (const EngineVoice& v : s->voices) w.push_back(v.weight);
  return w;
}

TEST_F(SynthTest, OneRowSoundsVoicesOneAndThreeByLoad) {
  engine_sound_setup_class(synth.get(), "450f", nullptr);
  struct Case {
    float torque;
    std::vector<float> weights;
  } cases[] = {
      {0, {0, 0.5f, 0, 0.5f}},     // load 0.5 of -2.5..2.5
      {-2.5f, {0, 1, 0, 0}},       // load 0: the quarter wave
      {-9, {0, 1, 0, 0}},
      {1.25f, {0, 0.25f, 0, 0.75f}},
      {2.5f, {0, 0, 0, 1}},        // at the last key only the last column
      {40, {0, 0, 0, 1}},
  };
  // The load is (torque - low) / (high - low), held to 0..1: 1.25 gives 3.75 / 5 = 0.75. It is
  // split between the two columns, so voice 1 gets 0.25 and voice 3 gets 0.75. With a single row,
  // voices 0 and 2 stay silent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.torque);
    EXPECT_EQ(weights_after_cycle(synth.get(), 3000, c.torque), c.weights);
  }
  // Back to load 0.5, where both columns sound and so both voices point at their samples.
  weights_after_cycle(synth.get(), 3000, 0);
  const SoundTable* t = synth->profile.table;
  EXPECT_EQ(synth->voices[1].samples, t->cells[0].samples);
  EXPECT_EQ(synth->voices[3].samples, t->cells[1].samples);
  // Equal torque limits: load 1 at or above them.
  synth->profile.lowtorque = synth->profile.hightorque = 1;
  // With equal limits the division would be 0 / 0, so the load becomes a plain threshold. A broken
  // torque counts as no load.
  EXPECT_EQ(engine_sound_load(&synth->profile, 1), 1);
  EXPECT_EQ(engine_sound_load(&synth->profile, 0.99f), 0);
  EXPECT_EQ(engine_sound_load(&synth->profile, NAN), 0);
}

TEST_F(SynthTest, TwoRowsAndColumnsBlendAllFourVoices) {
  file("@s.raw", raw_samples(std::vector<int>(400, 1000)));
  // Two rows and two columns, then the row keys 2000 and 6000, the column keys 0 and 1, and four
  // cells: a cycle count, a recording and a play order that -1 ends, here empty.
  file("@t.table", "SOUNDTABLE 2 2 2000 6000 0 1 1 @s.raw -1 1 @s.raw -1 1 @s.raw -1 1 @s.raw -1\n");
  file("@b.braap", "soundtable @t.table\nbias 0\n");
  engine_sound_setup_class(synth.get(), "450f", "@b.png");
  synth->last_rpm = 3000;
  // u is how far the speed lies between the row keys, (3000 - 2000) / 4000 = 0.25, and t is the
  // load. Voices 0 and 2 belong to the lower row with 1 - u, voices 1 and 3 to the upper with u;
  // the last two carry t, the first two 1 - t. The four weights add up to 1.
  std::vector<float> w = weights_after_cycle(synth.get(), 3000, 1.25f);  // u 0.25, t 0.75
  EXPECT_FLOAT_EQ(w[0], 0.75f * 0.25f);
  EXPECT_FLOAT_EQ(w[1], 0.25f * 0.25f);
  EXPECT_FLOAT_EQ(w[2], 0.75f * 0.75f);
  EXPECT_FLOAT_EQ(w[3], 0.25f * 0.75f);
  // Below the first key: only the first row, as u = 1 on one row.
  synth->last_rpm = 1000;
  w = weights_after_cycle(synth.get(), 1000, 1.25f);
  EXPECT_EQ(w, (std::vector<float>{0, 0.25f, 0, 0.75f}));
}

TEST_F(SynthTest, FiringRates) {
  engine_sound_setup_class(synth.get(), "450f", nullptr);
  struct Case {
    const char* what;
    float minrpm, last_rpm, rpm;
    float hz;
  } cases[] = {
      {"a steady 6000 rpm four-stroke", 1000, 6000, 6000, 50},
      {"below minrpm plays at minrpm", 1000, 100, 100, 1000 * 0.5f / 60},
      {"below 5 Hz plays at 5 Hz", 0, 300, 300, 5},
      {"a rate beyond one cycle per sample", 0, 1e9f, 1e9f, 44100},
      {"a broken engine speed plays at minrpm", 1200, NAN, NAN, 10},
  };
  // The rate is the engine speed times cycles per revolution over 60, so 6000 rpm gives 6000 x 0.5
  // / 60 = 50 Hz. The speed is raised to minrpm first, then the rate is held between 5 and 44100
  // Hz: 300 rpm would give 2.5 Hz and plays at 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    synth->profile.minrpm = c.minrpm;
    synth->last_rpm = c.last_rpm;
    weights_after_cycle(synth.get(), c.rpm, 0);
    EXPECT_FLOAT_EQ(synth->cycle_hz, c.hz);
  }
  // The speed runs from the last call's to this one's across the block: a
  // cycle at sample 49 of 100 between 1000 and 3000 rpm plays 1980 rpm.
  synth->profile.minrpm = 1000;
  synth->last_rpm = 1000;
  synth->cycle_hz = 10;
  int32_t step = static_cast<int32_t>(lrintf(10.0f / 44100 * CYCLE));
  // The phase gets there on the fiftieth step, which is sample 49 counted from zero. The speed at
  // that point is 1000 + 0.49 x 2000 = 1980 rpm, or 16.5 Hz.
  synth->cycle_phase = CYCLE - 50 * step;
  engine_sound_generate(synth.get(), 100, 3000, 0);
  EXPECT_FLOAT_EQ(synth->cycle_hz, (1000 + 0.49f * 2000) * 0.5f / 60);
  EXPECT_EQ(synth->last_rpm, 3000);
}

TEST_F(SynthTest, BiasAndScaleVaryTheCycles) {
  file("@b.braap", "bias 100 -200\nscale 1 2 0.5\n");
  engine_sound_setup_class(synth.get(), "125", "@b.png");
  std::vector<float> hz;
  for (int i = 0; i < 6; i++) {
    synth->last_rpm = 3000;
    weights_after_cycle(synth.get(), 3000, 0);
    hz.push_back(synth->cycle_hz);
  }
  // The bias is added to the speed and the scale multiplies the rate. Each list repeats at its own
  // length, so cycle k takes bias k mod 2 and scale k mod 3, and the pairs repeat after six
  // cycles. This two-stroke fires once per revolution, hence the plain division by 60.
  const float expected[6] = {3100 / 60.0f, 2800 * 2 / 60.0f, 3100 * 0.5f / 60, 2800 / 60.0f, 3100 * 2 / 60.0f,
                             2800 * 0.5f / 60};
  for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(hz[i], expected[i]) << i;
  // The count wraps without overflowing.
  synth->cycle_count = INT32_MAX;
  weights_after_cycle(synth.get(), 3000, 0);
  EXPECT_EQ(synth->cycle_count, 0);
}

TEST_F(SynthTest, RecordedCyclesPlayInTheRemapOrder) {
  // Four recorded cycles of 100 samples each, cycle c holding the value c + 1.
  std::vector<int> samples;
  for (int c = 0; c < 4; c++)
    for (int i = 0; i < 100; i++) samples.push_back((c + 1) * 1000);
  file("@s.raw", raw_samples(samples));
  file("@plain.table", "SOUNDTABLE 1 1 0 0 4 @s.raw -1\n");
  file("@remap.table", "SOUNDTABLE 1 1 0 0 4 @s.raw 2 0 3 -1\n");
  struct Case {
    const char* braap;
    // Both orders begin with entry 1 of the list, not entry 0: the plain table starts at cycle 1,
    // and the order 2 0 3 starts at its second entry, cycle 0.
    std::vector<int> cycles;
  } cases[] = {
      {"soundtable @plain.table\n", {1, 2, 3, 0, 1, 2}},
      {"soundtable @remap.table\n", {0, 3, 2, 0, 3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.braap);
    file("@b.braap", c.braap);
    engine_sound_setup_class(synth.get(), "450f", "@b.png");
    // At 52920 rpm a cycle takes 44100 / 441 = 100 samples, the length of a recorded one. The step
    // is then 1024, which is 1.0 with ten fractional bits.
    synth->last_rpm = 52920;
    std::vector<int> played;
    for (size_t i = 0; i < c.cycles.size(); i++) {
      weights_after_cycle(synth.get(), 52920, 0);  // 441 Hz: one recorded sample per sample
      EXPECT_EQ(synth->voices[1].step, 1024u);
      // The shift drops the fraction and leaves the index into the recording: index 200 or 201
      // divided by 100 is cycle 2.
      played.push_back(static_cast<int>(synth->voices[1].phase >> 10) / 100);
      engine_sound_generate(synth.get(), 1, 52920, 0);
      EXPECT_FLOAT_EQ(synth->ring[(synth->write_pos - 1) & 32767], (played.back() + 1) * 1000 / 32768.0f);
    }
    EXPECT_EQ(played, c.cycles);
  }
}

TEST_F(SynthTest, AVoicePastItsRecordingReadsTheLastSample) {
  file("@s.raw", raw_samples({1000, 2000, 3000, 4000}));
  file("@t.table", "SOUNDTABLE 1 1 0 0 1 @s.raw -1\n");
  file("@b.braap", "soundtable @t.table\n");
  engine_sound_setup_class(synth.get(), "450f", "@b.png");
  weights_after_cycle(synth.get(), 1000, 0);
  // The step is replaced after the cycle has begun, since a new cycle would set it again. The four
  // reads fall on indexes 0, 2, 4 and 6; the last two lie past the end and are held at index 3.
  for (EngineVoice& v : synth->voices) v.step = 2048;  // two samples a sample: past the end after two
  engine_sound_generate(synth.get(), 4, 1000, 0);
  int w = synth->write_pos;
  const float v[4] = {1000 / 32768.0f, 3000 / 32768.0f, 4000 / 32768.0f, 4000 / 32768.0f};
  for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(synth->ring[(w - 4 + k) & 32767], v[k]) << k;
}

TEST_F(SynthTest, ByteConversion) {
  struct Case {
    float s;
    int byte;
  } cases[] = {{0, 127}, {1, 254}, {-1, 0}, {0.25f, 159}, {-0.3f, 89}, {1.01f, 255}, {16, 255}, {-16, 0},
               {NAN, 127}, {INFINITY, 255}};
  // The byte is 127 + 127s, rounded and held to 0..255: 0.25 gives 158.75 and so 159, and 1.01
  // gives 255.27 and so 255. A broken sample becomes the middle value.
  for (const Case& c : cases) EXPECT_EQ(engine_sound_byte(c.s), c.byte) << c.s;
}

TEST_F(SynthTest, VolumeZeroKeepsTheRingAsVolumeOne) {
  TestSynth loud = synth_make();
  engine_sound_setup_class(synth.get(), "250f", nullptr);
  engine_sound_setup_class(loud.get(), "250f", nullptr);
  for (int frame = 0; frame < 20; frame++) {
    // The speed climbs from 2000 to 9600 rpm while the torque cycles through -2 to 2, so many
    // cycles start at different rates and loads and a difference between the two engines would
    // have time to show.
    EngineSoundSource s = source_at(2000.0f + frame * 400, frame % 5 - 2.0f, 5, 0, 0);
    engine_sound_render(synth.get(), &s, &ear, 0);
    engine_sound_render(loud.get(), &s, &ear, 1);
    zent_audio_render(main_loop.audio);
    zent_audio_render(main_loop.audio);
  }
  // A muted engine is still synthesised in full: ring, position and stream bytes match exactly,
  // and the volume is applied by the mixer alone. Turning it up later therefore carries on a
  // running sound.
  EXPECT_EQ(memcmp(synth->ring, loud->ring, sizeof(float) * ENGINE_RING), 0);
  EXPECT_EQ(synth->write_pos, loud->write_pos);
  EXPECT_EQ(memcmp(stream_bytes(synth.get()), stream_bytes(loud.get()), 32768), 0);
  EXPECT_EQ(reinterpret_cast<ZentVoice*>(synth->stream)->volume, 0);
  EXPECT_GT(reinterpret_cast<ZentVoice*>(loud->stream)->volume, 20000);
}

TEST_F(SynthTest, TheEngineIsHeardInTheMix) {
  engine_sound_setup_class(synth.get(), "450f", nullptr);
  EngineSoundSource s = source_at(7000, 2, 3, 0, 0);
  int loudest = 0;
  // The writer starts 11025 samples ahead and a frame plays about 1378, so the player reaches the
  // first synthesised sample after eight frames. Sixteen leave as many again to listen to.
  for (int frame = 0; frame < 16; frame++) {
    engine_sound_render(synth.get(), &s, &ear, 1);
    for (int tick = 0; tick < 4; tick++) {
      const unsigned char* b = zent_audio_render(main_loop.audio);
      for (int f = 0; f < 690; f++) {
        // The mix is interleaved 8-bit stereo, left byte first, resting at 128. The 1 allowed in
        // the comparison below absorbs the rounding of the two sides.
        loudest = std::max(loudest, std::abs(b[2 * f + 1] - 128));
        // Three feet to the right: the right side louder than the left.
        EXPECT_LE(std::abs(b[2 * f] - 128), std::abs(b[2 * f + 1] - 128) + 1);
      }
    }
  }
  EXPECT_GT(loudest, 10);
}

// ---- placement ----

struct PlaceCase {
  const char* what;
  float position[3];
  float velocity[3];
  float ear_velocity[3];
  // The inputs for engine_sound_place; rate, level and pan are the expected answers, with 32767 as
  // full volume or full right.
  float volume, gain;
  int rate, level, pan;
};

TEST_F(SynthTest, Placement) {
  // Up to 1 ft the level is full, beyond it is 48 / (48 + distance - 1): 10 ft gives 48 / 57 x
  // 32767 = 27593. Pan is the sideways share of the direction, so 1 right and 1 ahead gives 0.707
  // x 32767 = 23169. Closer than 1/32 ft there is no usable direction, and pan and Doppler shift
  // are left out.
  const float c = SPEED_OF_SOUND;
  PlaceCase cases[] = {
      {"within 1/32 ft", {0.01f, 0.01f, 0}, {50, 0, 0}, {0, 0, 0}, 1, 1, 44100, 32767, 0},
      {"within 1 ft", {0, 0, -1}, {0, 0, 0}, {0, 0, 0}, 1, 1, 44100, 32767, 0},
      {"a half at 49 ft", {0, 0, -49}, {0, 0, 0}, {0, 0, 0}, 1, 1, 44100, 16383, 0},
      {"a third at 97 ft", {0, 97, 0}, {0, 0, 0}, {0, 0, 0}, 1, 1, 44100, 10922, 0},
      {"volume and gain", {0, 0, -1}, {0, 0, 0}, {0, 0, 0}, 0.5f, 0.5f, 44100, 8191, 0},
      {"to the camera's right", {10, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 1, 44100, 27593, 32767},
      {"to the camera's left", {-10, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 1, 44100, 27593, -32767},
      {"ahead and to the right", {1, 0, -1}, {0, 0, 0}, {0, 0, 0}, 1, 1, 44100, 32486, 23169},
      {"approaching at 100 ft/s", {0, 0, -100}, {0, 0, 100}, {0, 0, 0}, 1, 1,
       static_cast<int>(44100 * (1 / (1 - 100 / c))), 10699, 0},
      {"receding at 100 ft/s", {0, 0, -100}, {0, 0, -100}, {0, 0, 0}, 1, 1,
       static_cast<int>(44100 * (1 / (1 + 100 / c))), 10699, 0},
      {"the camera approaching", {0, 0, -100}, {0, 0, 0}, {0, 0, -100}, 1, 1,
       static_cast<int>(44100 * (1 + 100 / c)), 10699, 0},
      {"faster than 7/8 of sound drops to an eighth", {0, 0, -100}, {0, 0, 0.9f * c}, {0, 0, 0}, 1, 1, 5512, 10699,
       0},
      {"both at the speed of sound", {0, 0, -100}, {0, 0, c}, {0, 0, c}, 1, 1, 44100, 10699, 0},
      {"a camera rushing in at six times the speed of sound", {0, 0, -100}, {0, 0, 0}, {0, 0, -6 * c}, 1, 1, 308700,
       10699, 0},
      {"a camera rushing in faster still also drops", {0, 0, -100}, {0, 0, 0}, {0, 0, -1e6f}, 1, 1, 5512, 10699, 0},
      {"a rate that would stop", {0, 0, -100}, {0, 0, 0}, {0, 0, 0.999f * c}, 1, 1, 100, 10699, 0},
      {"broken numbers", {NAN, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 1, 44100, 0, 0},
      {"a broken velocity", {0, 0, -100}, {NAN, 0, 0}, {0, 0, 0}, 1, 1, 44100, 10699, 0},
      {"a broken volume", {0, 0, -1}, {0, 0, 0}, {0, 0, 0}, NAN, 1, 44100, 0, 0},
  };
  // The Doppler factor is (1 + ear's approach / c) / (1 - source's approach / c). Factors up to 7
  // pass here, while larger than 8 drop to an eighth: a source at 0.9 c gives 10, so 44100 / 8 =
  // 5512. A camera fleeing at 0.999 c would leave 44 Hz, which is raised to 100. When both move at
  // c the fraction is 0 / 0 and the rate stays unchanged.
  for (const PlaceCase& p : cases) {
    SCOPED_TRACE(p.what);
    EngineSoundSource s = {0, 0, {p.position[0], p.position[1], p.position[2]},
                           {p.velocity[0], p.velocity[1], p.velocity[2]}};
    for (int i = 0; i < 3; i++) ear.velocity[i] = p.ear_velocity[i];
    // Broken input must still give usable numbers: a bad position or volume silences the sound, a
    // bad velocity only cancels the shift.
    EnginePlacement got = engine_sound_place(&s, &ear, p.volume, p.gain);
    EXPECT_NEAR(got.rate, p.rate, 1);
    EXPECT_EQ(got.volume, p.level);
    EXPECT_NEAR(got.pan, p.pan, 1);
  }
}

TEST_F(SynthTest, ThePlacementReachesTheStream) {
  engine_sound_setup_class(synth.get(), "450f", nullptr);
  EngineSoundSource s = source_at(3000, 0, -10, 0, 0);
  engine_sound_render(synth.get(), &s, &ear, 1);
  // One pointer serves both renders, as a render updates the existing stream and does not replace
  // it.
  const ZentVoice* voice = reinterpret_cast<const ZentVoice*>(synth->stream);
  EXPECT_EQ(voice->rate, 44100);
  EXPECT_EQ(voice->volume, 27593);
  EXPECT_EQ(voice->pan, -32767);
  // The demo reader's gain silences a replayed rider whose records are missing.
  synth->gain = 0;
  engine_sound_render(synth.get(), &s, &ear, 1);
  EXPECT_EQ(voice->volume, 0);
}

// Two bikes revving on a flat ground, heard through the readback driver as
// the frame loop hears them, one of them silenced after a while.
TEST(EngineSoundRiderTest, EveryBikeIsHeard) {
  TempFolder home;
  EnvGuard log("ZENT_LOGFILE", "/dev/null");
  EnvGuard options("ZENT_OPTIONS", "");
  EnvGuard user("XDG_DATA_HOME", home.path.c_str());
  EnvGuard data("VL_HOME", VELMORA_BUILD_DIR);
  // The resets follow the guards, so options, folders and index are read from this test's
  // environment and not from what an earlier test cached.
  zent_options_reset_for_test();
  search_folders_reset_for_test();
  file_index_reset_for_test();
  PhysicsHarness harness;
  Rider* riders[RACE_SLOTS] = {};
  // The bikes stand at x = 40 and x = 60 and the listener at x = 50 on the same z, so each is ten
  // feet to one side. Slots 0 and 5 leave a gap between them.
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
  sound_listener.rotation[0] = sound_listener.rotation[4] = sound_listener.rotation[8] = 1;

  int loud[2] = {0, 0};  // left, right
  for (int frame = 0; frame < 24; frame++) {
    for (Rider* r : {riders[0], riders[5]}) {
      rider_set_clutch(r, 0);
      rider_set_throttle(r, 1);
    }
    // The sound is synthesised before the four ticks that play it, from the engine state the
    // previous frame's physics left behind.
    engine_sound_synth(riders[0], &engine_synths[0], 1);
    engine_sound_synth(riders[5], &engine_synths[5], frame < 12 ? 1.0f : 0.0f);
    zent_audio_update(audio);
    for (int tick = 0; tick < 4; tick++) {
      harness.step();
      const unsigned char* b = zent_audio_render(audio);
      // Only frames 8 to 11 are measured. Before them the player is still in the silent quarter
      // second ahead of the first written sample, and from frame 12 on the second bike is muted.
      if (frame < 8 || frame >= 12) continue;
      for (int f = 0; f < 690; f++) {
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
  EXPECT_EQ(reinterpret_cast<ZentVoice*>(engine_synths[5].stream)->volume, 0) << "silenced";
  // The streams in the global engine_synths are freed while the driver is still open. Everything
  // below then clears shared state, so that later tests see neither this driver nor this home
  // folder.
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
