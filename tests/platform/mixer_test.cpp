/*
 * Plays voices through a software mixer into memory and compares the output bytes with values
 * worked out by hand or by a small model of the loudness. A test builds an output, creates voices
 * on it, sets volume, pan, loop and rate, starts them and renders one fragment at a time; position
 * and playing state carry over between fragments. Samples and output are unsigned bytes with
 * silence at 128, and stereo output alternates left and right.
 */
#include "platform/mixer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

// An output with its own buffers. The mixer's level lists are shared by all
// outputs, so every test frees its voices before it ends.
struct Rig {
  std::vector<int32_t> left, right;
  std::vector<unsigned char> bytes;
  ZentMixerOutput out;
  std::vector<ZentVoice*> voices;

  // The output points straight into these vectors, so they must keep their size while it is in
  // use. Stereo needs two bytes a frame; mono needs one and has a null right side. The default
  // budget of 16 is more than these tests play at once, so only tests that pass their own meet the
  // limit.
  Rig(int rate, int frames, bool stereo, int budget = 16)
      : left(frames), right(frames), bytes(frames * (stereo ? 2 : 1)) {
    out.buffer = bytes.data();
    out.left = left.data();
    out.right = stereo ? right.data() : nullptr;
    out.budget = budget;
    out.stereo = stereo;
    out.rate = rate;
    out.frames = frames;
  }
  ~Rig() {
    for (ZentVoice* v : voices) zent_mixer_sound_free(v);
  }
  // A rate of 0 means that the samples are already at the output's rate. A failed creation returns
  // null and is not recorded, so the destructor frees real voices only.
  ZentVoice* voice(const std::vector<unsigned char>& samples, int rate = 0) {
    ZentVoice* v = zent_mixer_sound_create(&out, static_cast<int>(samples.size()), samples.data(), rate);
    if (v) voices.push_back(v);
    return v;
  }
  // Returns the output buffer itself, not a copy. The next render overwrites it, so a fragment
  // that is needed later has to be copied.
  const std::vector<unsigned char>& render() {
    zent_mixer_render(&out);
    return bytes;
  }
};

// The loudness of the sample byte b at level L, as the output byte.
unsigned char loud(int level, int b) {
  int s = b - 128;
  // One is taken off the size before scaling, and the division rounds towards silence on both
  // sides. Byte 255 at level 31 gives 126 * 31 / 32 = 122, output 250; byte 0 gives 127 * 31 / 32
  // = 123, output 5; byte 129 gives 0 at any level.
  int m = s == 0 ? 0 : ((s < 0 ? -s : s) - 1) * level / 32;
  return static_cast<unsigned char>(128 + (s < 0 ? -m : m));
}

std::vector<unsigned char> constant(int n, unsigned char b) { return std::vector<unsigned char>(n, b); }

TEST(MixerTest, VolumeAndPanPickTheLevelsOfEachSide) {
  struct Case {
    unsigned char sample;
    int volume, pan;
    int left_level, right_level;
    unsigned char left, right;
  };
  // Centre at full volume gives level 15 a side: 126 * 15 / 32 = 59, output 187. The two sides
  // need not be equal at centre: volume 0x4000 gives levels 7 and 8, which come to 27 and 31 above
  // silence. Out-of-range settings are clamped, so they must sound like the nearest limit.
  const Case cases[] = {
      {255, 0x7FFF, 0, 15, 15, 187, 187},         // centre: 59 a side
      {255, 0x7FFF, -0x8000, 31, 0, 250, 128},    // hard left: 122
      {0, 0x7FFF, -0x8000, 31, 0, 5, 128},        // the lowest byte: -123
      {255, 0x7FFF, 0x7FFF, 0, 31, 128, 250},     // hard right
      {255, 0x4000, 0, 7, 8, 155, 159},           // half volume
      {255, 0x0401, -0x8000, 1, 0, 131, 128},     // level 1 gives 3
      {129, 0x7FFF, -0x8000, 31, 0, 128, 128},    // the smallest step is silent
      {255, 0x9000, 0, 15, 15, 187, 187},         // volume clamped to 0x7FFF
      {255, -5, 0, 0, 0, 128, 128},               // and to 0
      {255, 0x7FFF, -0x9000, 31, 0, 250, 128},    // pan clamped to -0x8000
      {255, 0x7FFF, 0x9000, 0, 31, 128, 250},     // and to 0x7FFF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
    Rig rig(22050, 16, true);
    ZentVoice* v = rig.voice(constant(100, c.sample));
    ASSERT_NE(v, nullptr);
    zent_mixer_sound_set_pan(v, c.pan);
    zent_mixer_sound_set_volume(v, c.volume);
    // The levels are checked before playing, which separates an error in the settings from one in
    // the mixing.
    EXPECT_EQ(v->left.level, c.left_level);
    EXPECT_EQ(v->right.level, c.right_level);
    zent_mixer_sound_play(v);
    const std::vector<unsigned char>& out = rig.render();
    for (int f = 0; f < 16; f++) {
      ASSERT_EQ(out[2 * f], c.left) << f;
      ASSERT_EQ(out[2 * f + 1], c.right) << f;
    }
  }
}

TEST(MixerTest, MonoOutputPlaysEveryVoiceFullLeft) {
  Rig rig(22050, 8, false);
  ZentVoice* v = rig.voice(constant(50, 255));
  EXPECT_EQ(v->pan, -0x8000);
  // Mono has no second side to share with, so a pan is ignored; accepting it would lower the level
  // of the one side that is heard.
  zent_mixer_sound_set_pan(v, 0x4000);
  EXPECT_EQ(v->pan, -0x8000);
  EXPECT_EQ(v->left.level, 31);
  zent_mixer_sound_play(v);
  EXPECT_EQ(rig.render(), constant(8, 250));
}

TEST(MixerTest, VoicesSumAndClip) {
  struct Case {
    int voices;
    unsigned char sample, expected;
  };
  // Each voice adds 59 at centre. Two make 118 and fit; three make 177, which would be 305 upwards
  // and -49 downwards, so they clip to 255 and 0. Without clipping the byte would wrap round to
  // the opposite side.
  const Case cases[] = {
      {1, 255, 187}, {2, 255, 246}, {3, 255, 255}, {2, 0, 128 - 118}, {3, 0, 0},
  };
  for (const Case& c : cases) {
    // Converted to int because an unsigned char would be printed as a character.
    SCOPED_TRACE(testing::Message() << c.voices << " voices of " << int{c.sample});
    Rig rig(22050, 8, true);
    for (int i = 0; i < c.voices; i++) zent_mixer_sound_play(rig.voice(constant(100, c.sample)));
    EXPECT_EQ(rig.render(), constant(16, c.expected));
  }
}

TEST(MixerTest, BudgetKeepsOnlyTheLoudestAndTheRestKeepTime) {
  struct Case {
    int budget;
    bool loud_first;  // which voice is made and played first
    unsigned char expected;
  };
  // The quiet voice pulls the other way: byte 0 at level 20 gives -(127 * 20 / 32) = -79. Hearing
  // both therefore shows as 250 - 79 = 171, and 250 means that the loud one plays alone. Both
  // orders are tried because the choice must depend on the level and not on which voice came
  // first.
  const Case cases[] = {
      {1, true, 250}, {1, false, 250}, {2, true, 250 - 79}, {2, false, 250 - 79}, {0, true, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "budget " << c.budget << (c.loud_first ? " loud first" : " quiet first"));
    Rig rig(22050, 32, false, c.budget);
    ZentVoice* loud_voice = nullptr;
    ZentVoice* quiet_voice = nullptr;
    for (int i = 0; i < 2; i++) {
      if ((i == 0) == c.loud_first) {
        loud_voice = rig.voice(constant(1000, 255));
        zent_mixer_sound_play(loud_voice);
      } else {
        quiet_voice = rig.voice(constant(1000, 0));
        zent_mixer_sound_set_volume(quiet_voice, 20481);
        zent_mixer_sound_play(quiet_voice);
      }
    }
    ASSERT_EQ(loud_voice->left.level, 31);
    ASSERT_EQ(quiet_voice->left.level, 20);
    EXPECT_EQ(rig.render(), constant(32, c.expected));
    // A voice left out by the budget still advances, so it continues at the right place if it is
    // heard again later.
    EXPECT_EQ(zent_mixer_sound_position(quiet_voice), 32);
    EXPECT_EQ(zent_mixer_sound_position(loud_voice), 32);
  }
}

TEST(MixerTest, LoopingSkipsTheLastSampleAtEachWrap) {
  std::vector<unsigned char> ramp(100);
  // All samples lie above 128, from 140 to 239, so a sample taken from the wrong place shows as a
  // different loudness instead of passing as silence.
  for (int k = 0; k < 100; k++) ramp[k] = static_cast<unsigned char>(140 + k);
  struct Case {
    int multiple;  // playback rate in output rates
    int period;    // frames
  };
  // With 100 samples the wave repeats after 99 frames, as sample 99 is not played. At double rate
  // it takes samples 0, 2 and so on up to 96 and then starts over, which is 49 frames.
  const Case cases[] = {{1, 99}, {2, 49}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.multiple);
    Rig rig(22050, 128, false);
    ZentVoice* v = rig.voice(ramp);
    zent_mixer_sound_set_loop(v, 1);
    zent_mixer_sound_set_rate(v, 22050 * c.multiple);
    zent_mixer_sound_play(v);
    for (int fragment = 0; fragment < 3; fragment++) {
      const std::vector<unsigned char>& out = rig.render();
      for (int f = 0; f < 128; f++) {
        // Frames are counted across fragments, so the place in the wave must survive from one
        // render to the next: frame 128 at single rate is sample 29.
        int frame = fragment * 128 + f;
        ASSERT_EQ(out[f], loud(31, ramp[(frame % c.period) * c.multiple])) << frame;
      }
    }
  }
}

TEST(MixerTest, LoopFlagKeepsOnlyItsLowestBit) {
  Rig rig(22050, 8, false);
  ZentVoice* v = rig.voice(constant(10, 255));
  // 2 has its lowest bit clear and so turns looping off although it is not zero.
  zent_mixer_sound_set_loop(v, 2);
  EXPECT_FALSE(v->loop);
  zent_mixer_sound_set_loop(v, 3);
  EXPECT_TRUE(v->loop);
}

TEST(MixerTest, CreationResamplesToTheOutputRate) {
  struct Case {
    int rate;
    std::vector<unsigned char> input, data;
  };
  // The new length is the old one times 22050 over the given rate, rounded down: 4 samples at
  // 44100 Hz leave 2. Samples are repeated or skipped, not blended.
  const Case cases[] = {
      {0, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {22050, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {11025, {1, 2, 3, 4}, {1, 1, 2, 2, 3, 3, 4, 4}},
      {44100, {1, 2, 3, 4}, {1, 3}},
      // 7 samples at 7000 Hz give 22 at 22050 Hz, sample k from floor(k * 7 / 22).
      {7000, {0, 1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    Rig rig(22050, 8, true);
    ZentVoice* v = rig.voice(c.input, c.rate);
    ASSERT_NE(v, nullptr);
    std::vector<unsigned char> data(v->block->samples, v->block->samples + v->block->length);
    EXPECT_EQ(data, c.data);
    // The samples are converted once at creation, so the voice then runs at the output's rate
    // whatever rate it was given.
    EXPECT_EQ(v->rate, 22050);
    EXPECT_EQ(v->volume, 0x7FFF);
    EXPECT_EQ(v->pan, 0);
    EXPECT_FALSE(v->loop);
    EXPECT_FALSE(v->playing);
  }
}

TEST(MixerTest, CreationRefusesEmptyOrMissingSamples) {
  Rig rig(22050, 8, true);
  unsigned char one = 200;
  EXPECT_EQ(zent_mixer_sound_create(&rig.out, 0, &one, 0), nullptr);
  EXPECT_EQ(zent_mixer_sound_create(&rig.out, -3, &one, 0), nullptr);
  EXPECT_EQ(zent_mixer_sound_create(&rig.out, 1, nullptr, 0), nullptr);
  EXPECT_EQ(zent_mixer_sound_create(&rig.out, 1, &one, -1), nullptr);
  // One sample at twice the output rate would shrink to a length of 0, and a voice with no data is
  // refused like an empty input.
  EXPECT_EQ(zent_mixer_sound_create(&rig.out, 1, &one, 44100), nullptr);  // half a sample
  // The copy shares the rig's buffers and differs in its rate alone; a rate of 0 leaves nothing to
  // convert to.
  ZentMixerOutput silent = rig.out;
  silent.rate = 0;
  EXPECT_EQ(zent_mixer_sound_create(&silent, 1, &one, 0), nullptr);
}

TEST(MixerTest, DefaultRateSoundsLikeTheOutputRate) {
  std::vector<unsigned char> wave(300);
  // The product wraps at 256, which gives a wave of many values that cross 128 often.
  for (int k = 0; k < 300; k++) wave[k] = static_cast<unsigned char>(k * 7);
  std::vector<unsigned char> outputs[2];
  const int rates[] = {0, 22050};
  for (int i = 0; i < 2; i++) {
    Rig rig(22050, 344, true);
    ZentVoice* v = rig.voice(wave, rates[i]);
    zent_mixer_sound_set_loop(v, 1);
    zent_mixer_sound_play(v);
    rig.render();
    // The second fragment is compared, so differences that build up during playback or at the
    // loop's wrap count as well. The assignment copies the bytes before the rig ends with this
    // iteration.
    outputs[i] = rig.render();
  }
  EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(MixerTest, ANonLoopingVoiceEndsSilentAndStops) {
  Rig rig(22050, 32, false);
  ZentVoice* v = rig.voice(constant(10, 255));
  zent_mixer_sound_play(v);
  EXPECT_EQ(zent_mixer_sound_position(v), 0);
  std::vector<unsigned char> expected = constant(32, 128);
  // Ten samples give nine audible frames, because the last sample is not played, just as when
  // looping.
  for (int f = 0; f < 9; f++) expected[f] = 250;
  EXPECT_EQ(rig.render(), expected);
  EXPECT_FALSE(v->playing);
  // Ending rewinds the voice, which is why a later play starts from the first sample without
  // further calls.
  EXPECT_EQ(zent_mixer_sound_position(v), 0);
  EXPECT_EQ(rig.render(), constant(32, 128));
  zent_mixer_sound_play(v);  // and plays again from its start
  EXPECT_EQ(rig.render(), expected);
}

TEST(MixerTest, ChangesWaitForTheNextZeroCrossing) {
  // A looping wave: ten distinct positive samples, then ten negative ones.
  std::vector<unsigned char> wave(20);
  // The positive samples differ, so the output shows exactly which one was played; the negative
  // ones are alike, since they only have to mark the crossing at sample 10.
  for (int k = 0; k < 10; k++) wave[k] = static_cast<unsigned char>(200 + 5 * k);
  for (int k = 10; k < 20; k++) wave[k] = 60;
  enum Action { VOLUME, RESTART, STOP };
  struct Case {
    const char* name;
    Action action;
    std::vector<unsigned char> second;  // the fragment after the change
    int position;
  };
  // These are the two samples left of the first half-wave, still at full level 31, and a negative
  // sample at level 15, the level that volume 0x4000 gives in mono.
  const unsigned char a8 = loud(31, wave[8]), a9 = loud(31, wave[9]), q = loud(15, 60);
  // The first fragment takes samples 0 to 7, so each change arrives with samples 8 and 9 still to
  // play. After the second fragment the position is 16 for the volume change, as time ran on, and
  // 6 for the restart, since two of the eight frames went to the old half-wave.
  const Case cases[] = {
      // The old level runs out its half-wave, the new one starts on the crossing.
      {"volume", VOLUME, {a8, a9, q, q, q, q, q, q}, 16},
      // The half-wave ends first, then the wave starts over.
      {"restart",
       RESTART,
       {a8, a9, loud(31, wave[0]), loud(31, wave[1]), loud(31, wave[2]), loud(31, wave[3]), loud(31, wave[4]),
        loud(31, wave[5])},
       6},
      // The half-wave ends, then silence.
      {"stop", STOP, {a8, a9, 128, 128, 128, 128, 128, 128}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(22050, 8, false);
    ZentVoice* v = rig.voice(wave);
    zent_mixer_sound_set_loop(v, 1);
    zent_mixer_sound_play(v);
    std::vector<unsigned char> first(8);
    for (int f = 0; f < 8; f++) first[f] = loud(31, wave[f]);
    EXPECT_EQ(rig.render(), first);
    // The change is made between two renders, while the voice is in the middle of a half-wave.
    // Applied at once, it would make the output jump, which is heard as a click.
    if (c.action == VOLUME) zent_mixer_sound_set_volume(v, 0x4000);
    if (c.action == RESTART) zent_mixer_sound_play(v);
    if (c.action == STOP) zent_mixer_sound_stop(v);
    EXPECT_EQ(rig.render(), c.second);
    EXPECT_EQ(zent_mixer_sound_position(v), c.position);
    EXPECT_EQ(v->playing, c.action != STOP);
  }
}

TEST(MixerTest, WritesWrapAroundTheData) {
  struct Case {
    int count, position;
    std::vector<int> expected;  // the data afterwards, 0 where untouched
  };
  // Positions are taken modulo the length of 10: -3 becomes 7 and 25 becomes 5. Five samples from
  // position 8 fill 8 and 9 and go on at 0. Of 13 samples the first three would be overwritten
  // anyway, so the remaining ten start at 3.
  const Case cases[] = {
      {5, 8, {3, 4, 5, 0, 0, 0, 0, 0, 1, 2}},
      {13, 0, {11, 12, 13, 4, 5, 6, 7, 8, 9, 10}},  // the last 10, from position 3
      {2, -3, {0, 0, 0, 0, 0, 0, 0, 1, 2, 0}},
      {1, 25, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
      {3, INT_MIN, {0, 0, 1, 2, 3, 0, 0, 0, 0, 0}},  // INT_MIN is 2 past a multiple of 10
      {0, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {-2, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " at " << c.position);
    Rig rig(22050, 8, false);
    ZentVoice* v = rig.voice(constant(10, 0));
    // At least one element even for a count of zero or less, so the write is given a real pointer
    // and the count alone makes it do nothing.
    std::vector<unsigned char> samples(c.count > 0 ? c.count : 1);
    for (size_t i = 0; i < samples.size(); i++) samples[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(zent_mixer_sound_write(v, c.count, samples.data(), c.position), 1);
    std::vector<int> data(v->block->samples, v->block->samples + 10);
    EXPECT_EQ(data, c.expected);
  }
}

TEST(MixerTest, DuplicatesShareSamplesAndStartStopped) {
  Rig rig(22050, 8, true);
  ZentVoice* v = rig.voice(constant(20, 255));
  zent_mixer_sound_set_volume(v, 0x4000);
  zent_mixer_sound_set_pan(v, 0x1000);
  zent_mixer_sound_set_loop(v, 1);
  zent_mixer_sound_play(v);
  rig.render();
  ZentVoice* d = zent_mixer_sound_duplicate(v);
  ASSERT_NE(d, nullptr);
  // The duplicate did not come through the rig's own function, so it is recorded by hand to be
  // freed with the others.
  rig.voices.push_back(d);
  EXPECT_EQ(d->block, v->block);
  // The shared block counts its users, since the two voices are freed one after the other and the
  // first must not take the samples from the second.
  EXPECT_EQ(v->block->references, 2);
  EXPECT_EQ(d->volume, v->volume);
  EXPECT_EQ(d->pan, v->pan);
  EXPECT_TRUE(d->loop);
  EXPECT_FALSE(d->playing);
  EXPECT_EQ(d->left.position, v->left.position);
  // Each side refers back to its voice. Copied as it stands, that pointer would still lead to the
  // original, so it has to be set anew.
  EXPECT_EQ(d->left.voice, d);
  unsigned char one = 7;
  zent_mixer_sound_write(d, 1, &one, 0);
  // Writing through one voice changes what the other plays, because there is a single set of
  // samples.
  EXPECT_EQ(v->block->samples[0], 7);
}

TEST(MixerTest, GameRatesDoNotOverflowAndStepsNeverHang) {
  // The recorder's format: 690 frames at 88320 Hz, a 32768-sample stream
  // played at 44100 Hz.
  Rig rig(88320, 690, true);
  ZentVoice* stream = rig.voice(constant(32768, 255));
  zent_mixer_sound_set_loop(stream, 1);
  zent_mixer_sound_set_rate(stream, 44100);
  zent_mixer_sound_play(stream);
  for (int r = 0; r < 100; r++) {
    // The samples are constant, so the output must stay at 187 over all fragments; a wrong
    // position or an overflow would show as a different byte.
    ASSERT_EQ(rig.render(), constant(1380, 187)) << r;
    int position = zent_mixer_sound_position(stream);
    ASSERT_GE(position, 0);
    ASSERT_LT(position, 32768);
  }
  // 69000 frames at about half a sample each, wrapped once past 32767.
  EXPECT_NEAR(zent_mixer_sound_position(stream), 69000LL * 44100 / 88320 - 32767, 3);

  // Rates that step over the whole data in one frame, or never move.
  struct Case {
    int length, rate;
  };
  // At INT_MAX the step is over 24000 samples a frame, so data of length 2 is passed thousands of
  // times within one frame. A length of 1 has nothing before its last sample, so its position can
  // only be 0. Rates of 0 and below are raised to at least 1.
  const Case cases[] = {{1, 88320}, {2, INT_MAX}, {32768, INT_MAX}, {100, 0}, {100, -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " samples at " << c.rate);
    Rig small(88320, 690, true);
    ZentVoice* v = small.voice(constant(c.length, 255));
    ASSERT_NE(v, nullptr);
    zent_mixer_sound_set_loop(v, 1);
    zent_mixer_sound_set_rate(v, c.rate);
    EXPECT_GE(v->rate, 1);
    zent_mixer_sound_play(v);
    // Returning from these renders is part of the test, as a wrap that never gets back inside the
    // data would loop without end.
    for (int r = 0; r < 3; r++) small.render();
    EXPECT_GE(zent_mixer_sound_position(v), 0);
    EXPECT_LT(zent_mixer_sound_position(v), c.length);
  }
}

TEST(MixerTest, RenderWithoutVoicesIsSilent) {
  Rig rig(22050, 16, true);
  // Silence is the byte 128, not 0, and both sides are filled: 16 frames give 32 bytes. An output
  // with no voices must still be written, or old sound would repeat.
  EXPECT_EQ(rig.render(), constant(32, 128));
}

}  // namespace
