// The software mixer shared by the waveOut and readback drivers: every sound
// is a voice with its own samples, rate, volume, pan and loop flag, mixed
// into fragments of 8-bit unsigned sound, mono or interleaved stereo.
//
// Loudness goes through a table of 31 levels instead of multiplications;
// voices sit in lists by level so that only the loudest (up to the voice
// budget) are mixed while the rest are only advanced; resampling is
// nearest-sample with fixed-point stepping; level changes and restarts wait
// for a zero crossing so that they do not click.
//
// The mixer has no lock of its own: the waveOut driver holds its audio lock
// around every call, the readback driver calls it from the main thread only.
#pragma once

#include <cstdint>

// Samples shared between a sound and its duplicates.
struct ZentSampleBlock {
  int references;
  int length;
  unsigned char* samples;  // length bytes, 128 is silence
};

// A block of length samples (contents undefined) with one reference, or
// null when memory runs out.
ZentSampleBlock* zent_sample_block_create(int length);
// Drops one reference; the last one frees the block.
void zent_sample_block_release(ZentSampleBlock* block);
// The streaming write shared by the drivers: copies count samples into the
// block from position on (taken modulo its length, negative positions too),
// wrapping at its end; of more samples than it holds only the last ones go
// in, the position moving on by as many. Answers the index the first written
// sample went to and sets *written; nothing is written for a count below 1.
int zent_sample_block_write(ZentSampleBlock* block, int count, const unsigned char* samples, int position,
                            int* written);

// Where one driver's renders go.
struct ZentMixerOutput {
  unsigned char* buffer;  // frames bytes (mono) or 2 * frames (left, right)
  int32_t* left;          // frames sums
  int32_t* right;         // frames sums; null on mono output
  int budget;             // voice halves mixed audibly per render
  int stereo;
  int rate;    // Hz
  int frames;  // per render
};

struct ZentVoice;

// One side of a voice, linked into the list of its level.
struct ZentVoiceHalf {
  ZentVoice* voice;
  ZentVoiceHalf* next;
  ZentVoiceHalf* previous;
  int position;       // index into the samples
  uint32_t fraction;  // of a sample, in units of 2^-32
  int level;          // 0..31
  int previous_level; // the level of the last render
};

// The mixer's sound.
struct ZentVoice {
  ZentVoiceHalf left;
  ZentVoiceHalf right;  // used on stereo output only
  int output_rate;
  int rate;    // playback rate in Hz
  int volume;  // 0..0x7FFF
  int pan;     // -0x8000 (left) .. 0x7FFF (right)
  bool loop;
  bool playing;  // the halves are linked into the level lists
  bool stereo;
  bool restart;   // start from the beginning at the next render
  bool finished;  // unlinked by the next render
  ZentSampleBlock* block;
};

// A voice for the output from length samples at rate Hz (0: the output
// rate), resampled once to the output rate. Null when the samples are
// missing, the data would be empty or memory runs out.
ZentVoice* zent_mixer_sound_create(ZentMixerOutput* output, int length, const unsigned char* samples, int rate);
// A stopped voice with the same settings and position sharing the samples.
ZentVoice* zent_mixer_sound_duplicate(ZentVoice* voice);
void zent_mixer_sound_free(ZentVoice* voice);
// Starts from the beginning, after the current half-wave of a sounding voice.
int zent_mixer_sound_play(ZentVoice* voice);
int zent_mixer_sound_stop(ZentVoice* voice);
// Rates below 1 Hz become 1 Hz; the step per output frame is rate / output rate.
int zent_mixer_sound_set_rate(ZentVoice* voice, int rate);
int zent_mixer_sound_set_volume(ZentVoice* voice, int volume);
int zent_mixer_sound_set_pan(ZentVoice* voice, int pan);
int zent_mixer_sound_set_loop(ZentVoice* voice, int flag);
// The play position, or 0 while stopped or waiting to restart.
int zent_mixer_sound_position(ZentVoice* voice);
// Copies samples into the voice's data from position on (taken modulo the
// data length), wrapping at its end; of more than the data length only the
// last samples are written. Streamed sounds are written at their own rate.
int zent_mixer_sound_write(ZentVoice* voice, int count, const unsigned char* samples, int position);

// Mixes one render of output->frames frames into output->buffer.
void zent_mixer_render(ZentMixerOutput* output);

// The level lists; a half's level must not change while it is linked.
void zent_mixer_list_link(ZentVoiceHalf** list, ZentVoiceHalf* half);
void zent_mixer_list_unlink(ZentVoiceHalf** list, ZentVoiceHalf* half);
void zent_mixer_voice_link(ZentVoice* voice);
void zent_mixer_voice_unlink(ZentVoice* voice);
