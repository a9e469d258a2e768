/*
 * Mixes 8-bit sounds into an output buffer. A sound is a voice over a reference-counted sample
 * block, with a left and a right half; while it plays, its halves are linked into shared lists,
 * one per loudness level. zent_mixer_render walks those lists from loud to quiet, adds each half
 * into a buffer of 32-bit sums, then brings the right halves in line with the left, drops finished
 * voices and clips the sums to bytes. Stopping only sets a flag that the next render acts on. A
 * half must leave its list before its level changes, since the level is what finds the list.
 */
#include "platform/mixer.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

const int LEVELS = 32;

// Shared by every output; set up by the first sound creation.
struct MixerState {
  bool ready;
  ZentVoiceHalf* left_lists[LEVELS];
  ZentVoiceHalf* right_lists[LEVELS];
  // levels[L][b]: the sample byte b at loudness L; row 0 is silence.
  signed char levels[LEVELS][256];
};

MixerState mixer;

void mixer_setup() {
  if (mixer.ready) return;
  mixer.ready = true;
  for (int i = 0; i < LEVELS; i++) {
    mixer.left_lists[i] = nullptr;
    mixer.right_lists[i] = nullptr;
  }
  memset(mixer.levels, 0, sizeof mixer.levels);
  for (int level = 1; level < LEVELS; level++) {
    for (int b = 0; b < 256; b++) {
      int s = b - 128;
      // Scales the distance from the middle value 128 and gives it its sign back afterwards, so
      // both directions round towards zero. At level 31, byte 255 gives 126 * 31 / 32 = 122 and
      // byte 0 gives -(127 * 31 / 32) = -123.
      int magnitude = s == 0 ? 0 : ((s < 0 ? -s : s) - 1) * level / 32;
      mixer.levels[level][b] = static_cast<signed char>(s < 0 ? -magnitude : magnitude);
    }
  }
}

// Frames that can be mixed from position before the data's last sample.
int64_t frames_to_end(int64_t length, int64_t position, int64_t output_rate, int64_t rate) {
  // With length 10, position 4 and two output frames per sample this gives 5 * 2 = 10 frames,
  // ending at position 9. The one sample held back covers a fraction carried into the run, so the
  // position stays inside the data.
  return (length - position - 1) * output_rate / rate;
}

struct Stepper {
  int whole;
  uint32_t increment;
};

// Splits rate / output_rate into whole samples and a 32-bit fraction. Rate 3 into 2 gives whole 1
// and increment 2^31, one half, so positions advance by 1 and 2 in turn. The division rounds down,
// so the steps do not run ahead of the exact ratio.
Stepper voice_stepper(const ZentVoice* voice) {
  int64_t rate = voice->rate, out = voice->output_rate;
  Stepper s;
  s.whole = static_cast<int>(rate / out);
  s.increment = static_cast<uint32_t>(2 * (rate % out) * ((int64_t{1} << 31) / out));
  return s;
}

inline void step(int& position, uint32_t& fraction, Stepper s) {
  // The fraction is meant to wrap: a sum smaller than before means that it passed 2^32, which is
  // one more whole sample.
  uint32_t before = fraction;
  fraction += s.increment;
  position += s.whole + (fraction < before ? 1 : 0);
}

// Mixes (or, when not audible, only advances) one half for one render.
void zent_mixer_mix_voice(ZentVoiceHalf* half, int32_t* sums, int frames, bool audible) {
  ZentVoice* voice = half->voice;
  const unsigned char* data = voice->block->samples;
  int64_t n = voice->block->length;
  int64_t out = voice->output_rate, rate = voice->rate;
  Stepper stepper = voice_stepper(voice);
  // A stopped or inaudible half aims at level 0, and the block below then lets it end its
  // half-wave at the old level instead of cutting it off.
  int level = audible && !voice->finished ? half->level : 0;
  int previous = half->previous_level;
  int position = half->position;
  uint32_t fraction = half->fraction;
  if (position < 0 || position >= n) position = 0;
  int done = 0;

  // Finish the current half-wave at the old level before a change or restart.
  if (previous != 0 && (level != previous || voice->restart)) {
    const signed char* row = mixer.levels[previous];
    int64_t room = frames_to_end(n, position, out, rate);
    int64_t limit = room < frames ? room : frames;
    // Tells which side of the middle value 128 the wave is on. At equal rates with data 150, 140,
    // 120, two samples are still mixed at the old level and the change comes at the crossing,
    // where the jump, heard as a click, is small.
    bool positive = data[position] >= 128;
    while (done < limit && (data[position] >= 128) == positive) {
      sums[done++] += row[data[position]];
      step(position, fraction, stepper);
    }
    if (room < frames && done == room) {
      position = 0;
      fraction = 0;
      if (!voice->loop) voice->finished = true;
    }
  }
  half->previous_level = level;
  if (voice->restart) {
    position = 0;
    fraction = 0;
  }

  if (!voice->finished && done < frames) {
    if (level == 0) {
      // Silence needs no work per sample. From position 100, 441 frames at rate 11025 into 22050
      // lead to 100 + 220 = 320; the half sample left over is dropped with the fraction.
      int64_t advanced = position + int64_t{frames - done} * rate / out;
      fraction = 0;
      if (advanced >= n) {
        if (voice->loop) {
          advanced %= n;
        } else {
          voice->finished = true;
          advanced = 0;
        }
      }
      position = static_cast<int>(advanced);
    } else {
      const signed char* row = mixer.levels[level];
      while (done < frames) {
        int64_t room = frames_to_end(n, position, out, rate);
        // Each run stops at the end of the data or of the render, whichever is nearer, so the
        // loops below need no bounds check.
        int run = room < frames - done ? static_cast<int>(room) : frames - done;
        // Equal rates are the state of a newly created sound; samples and frames then match one to
        // one and the fraction is not needed.
        if (rate == out) {
          for (int i = 0; i < run; i++) sums[done + i] += row[data[position + i]];
          position += run;
        } else {
          for (int i = 0; i < run; i++) {
            sums[done + i] += row[data[position]];
            step(position, fraction, stepper);
          }
        }
        done += run;
        if (done == frames) break;
        // The data has ended.
        if (!voice->loop) {
          voice->finished = true;
          position = 0;
          fraction = 0;
          break;
        }
        // A step longer than the whole data cannot be mixed at all.
        if (run == 0 && position == 0) break;
        position = 0;
      }
      if (position >= n) position = 0;
    }
  }
  half->position = position;
  half->fraction = fraction;
}

}  // namespace

ZentSampleBlock* zent_sample_block_create(int length) {
  if (length <= 0) return nullptr;
  ZentSampleBlock* block = static_cast<ZentSampleBlock*>(malloc(sizeof(ZentSampleBlock)));
  if (!block) return nullptr;
  block->samples = static_cast<unsigned char*>(malloc(static_cast<size_t>(length)));
  if (!block->samples) {
    free(block);
    return nullptr;
  }
  // The creator holds the first reference; duplicates of a voice add theirs, and the last release
  // frees the block.
  block->references = 1;
  block->length = length;
  return block;
}

void zent_sample_block_release(ZentSampleBlock* block) {
  if (!block || --block->references > 0) return;
  free(block->samples);
  free(block);
}

// Writes into the block as a ring and returns the index where the data starts. With length 10,
// count 13 and position 4, the first 3 samples are skipped and the start moves to 7; 3 samples go
// to 7..9 and the other 7 to 0..6.
int zent_sample_block_write(ZentSampleBlock* block, int count, const unsigned char* samples, int position,
                            int* written) {
  *written = 0;
  if (count <= 0) return 0;
  int64_t n = block->length;
  int64_t c = count, p = position;
  if (c > n) {
    samples += c - n;
    p += c - n;
    c = n;
  }
  // A negative position counts back from the end.
  p %= n;
  if (p < 0) p += n;
  int64_t first = c < n - p ? c : n - p;
  memcpy(block->samples + p, samples, static_cast<size_t>(first));
  memcpy(block->samples, samples + first, static_cast<size_t>(c - first));
  *written = static_cast<int>(c);
  return static_cast<int>(p);
}

void zent_mixer_list_link(ZentVoiceHalf** list, ZentVoiceHalf* half) {
  half->previous = nullptr;
  half->next = *list;
  if (*list) (*list)->previous = half;
  *list = half;
}

// The links are cleared at the end, so a caller walking the list has to fetch the next half
// beforehand.
void zent_mixer_list_unlink(ZentVoiceHalf** list, ZentVoiceHalf* half) {
  if (half->previous) half->previous->next = half->next;
  else if (*list == half) *list = half->next;
  if (half->next) half->next->previous = half->previous;
  half->next = nullptr;
  half->previous = nullptr;
}

void zent_mixer_voice_link(ZentVoice* voice) {
  zent_mixer_list_link(&mixer.left_lists[voice->left.level], &voice->left);
  if (voice->stereo) zent_mixer_list_link(&mixer.right_lists[voice->right.level], &voice->right);
}

void zent_mixer_voice_unlink(ZentVoice* voice) {
  zent_mixer_list_unlink(&mixer.left_lists[voice->left.level], &voice->left);
  if (voice->stereo) zent_mixer_list_unlink(&mixer.right_lists[voice->right.level], &voice->right);
}

ZentVoice* zent_mixer_sound_create(ZentMixerOutput* output, int length, const unsigned char* samples, int rate) {
  if (!output || output->rate <= 0 || !samples || length <= 0 || rate < 0) return nullptr;
  // The samples are converted to the output rate here, so their count changes; a rate of 0 means
  // that they already have it. The product is taken in 64 bits and the result must fit the block's
  // int length.
  int64_t n = rate ? int64_t{length} * output->rate / rate : length;
  if (n <= 0 || n > INT_MAX) return nullptr;
  mixer_setup();
  ZentVoice* voice = static_cast<ZentVoice*>(calloc(1, sizeof(ZentVoice)));
  if (!voice) return nullptr;
  voice->block = zent_sample_block_create(static_cast<int>(n));
  if (!voice->block) {
    free(voice);
    return nullptr;
  }
  // Nearest sample: data sample k is input sample floor(k * length / n).
  int64_t whole = length / n, remainder = length % n, counter = 0, source = 0;
  // Keeps the division's remainder in counter instead of dividing for each sample. Four samples
  // stretched to eight have whole 0 and remainder 4, so source goes 0, 0, 1, 1, 2, 2, 3, 3.
  for (int64_t k = 0; k < n; k++) {
    voice->block->samples[k] = samples[source];
    source += whole;
    counter += remainder;
    if (counter >= n) {
      source++;
      counter -= n;
    }
  }
  voice->left.voice = voice;
  voice->right.voice = voice;
  voice->output_rate = output->rate;
  voice->stereo = output->stereo != 0;
  zent_mixer_sound_set_rate(voice, output->rate);
  // Set before the pan, because setting the pan computes the levels from this volume.
  voice->volume = 0x7FFF;
  zent_mixer_sound_set_pan(voice, 0);
  zent_mixer_sound_set_loop(voice, 0);
  return voice;
}

// The copy shares the sample block, so a later write through either voice is heard in both. It
// starts out stopped and unlinked, with the original's rate, volume, pan and loop flag.
ZentVoice* zent_mixer_sound_duplicate(ZentVoice* voice) {
  ZentVoice* copy = static_cast<ZentVoice*>(malloc(sizeof(ZentVoice)));
  if (!copy) return nullptr;
  *copy = *voice;
  copy->playing = false;
  copy->restart = false;
  copy->finished = false;
  for (ZentVoiceHalf* half : {&copy->left, &copy->right}) {
    half->voice = copy;
    half->next = nullptr;
    half->previous = nullptr;
    // The copy has not sounded yet, so it has no half-wave to finish.
    half->previous_level = 0;
  }
  copy->block->references++;
  return copy;
}

void zent_mixer_sound_free(ZentVoice* voice) {
  if (!voice) return;
  // The lists point into the voice, so it has to leave them before its memory goes.
  if (voice->playing) zent_mixer_voice_unlink(voice);
  zent_sample_block_release(voice->block);
  free(voice);
}

int zent_mixer_sound_play(ZentVoice* voice) {
  voice->restart = true;
  voice->finished = false;
  // A voice that already plays is only restarted; linking its halves twice would break the lists.
  if (!voice->playing) {
    voice->playing = true;
    zent_mixer_voice_link(voice);
  }
  return 1;
}

int zent_mixer_sound_stop(ZentVoice* voice) {
  // The voice stays linked and counts as playing until the next render has let its half-wave end.
  voice->finished = true;
  return 1;
}

int zent_mixer_sound_set_rate(ZentVoice* voice, int rate) {
  voice->rate = rate < 1 ? 1 : rate;
  return 1;
}

int zent_mixer_sound_set_volume(ZentVoice* voice, int volume) {
  // Unlinking looks up the list by the current level, so it must come before the new levels are
  // computed.
  if (voice->playing) zent_mixer_voice_unlink(voice);
  if (volume < 0) volume = 0;
  if (volume > 0x7FFF) volume = 0x7FFF;
  voice->volume = volume;
  uint32_t v = static_cast<uint32_t>(volume);
  // The shift maps the products to levels 0..31. At full volume, pan 0 gives 15 on both sides, and
  // pan -0x8000 gives 65535 * 32767 >> 26 = 31 on the left and 0 on the right.
  voice->left.level = static_cast<int>(static_cast<uint32_t>(0x7FFF - voice->pan) * v >> 26);
  voice->right.level = static_cast<int>(v * static_cast<uint32_t>(voice->pan + 0x8000) >> 26);
  if (voice->playing) zent_mixer_voice_link(voice);
  return 1;
}

int zent_mixer_sound_set_pan(ZentVoice* voice, int pan) {
  // A voice without a right half is held fully left, so its one half gets the whole volume.
  if (pan < -0x8000 || !voice->stereo) pan = -0x8000;
  if (pan > 0x7FFF) pan = 0x7FFF;
  voice->pan = pan;
  return zent_mixer_sound_set_volume(voice, voice->volume);
}

int zent_mixer_sound_set_loop(ZentVoice* voice, int flag) {
  voice->loop = (flag & 1) != 0;
  return 1;
}

int zent_mixer_sound_position(ZentVoice* voice) {
  // A restart still pending means that the stored position belongs to the previous run.
  if (!voice->playing || voice->restart) return 0;
  return voice->left.position;
}

int zent_mixer_sound_write(ZentVoice* voice, int count, const unsigned char* samples, int position) {
  int written = 0;
  if (samples) zent_sample_block_write(voice->block, count, samples, position, &written);
  return 1;
}

void zent_mixer_render(ZentMixerOutput* output) {
  int frames = output->frames;
  bool stereo = output->stereo && output->right;
  memset(output->left, 0, sizeof(int32_t) * static_cast<size_t>(frames));
  if (stereo) memset(output->right, 0, sizeof(int32_t) * static_cast<size_t>(frames));

  // Loudest first; quieter halves past the budget only keep time.
  int budget = output->budget;
  for (int i = LEVELS - 1; i >= 0; i--) {
    ZentVoiceHalf* left = mixer.left_lists[i];
    ZentVoiceHalf* right = stereo ? mixer.right_lists[i] : nullptr;
    while (left || right) {
      if (left) {
        // The budget counts halves, so a stereo voice can use two. Level 0 is silent anyway and
        // takes none of it.
        bool audible = budget > 0 && i >= 1;
        if (audible) budget--;
        zent_mixer_mix_voice(left, output->left, frames, audible);
        left = left->next;
      }
      if (right) {
        bool audible = budget > 0 && i >= 1;
        if (audible) budget--;
        zent_mixer_mix_voice(right, output->right, frames, audible);
        right = right->next;
      }
    }
  }

  // The left half leads: the right one follows its position, and voices
  // that have finished leave the lists.
  for (int i = LEVELS - 1; i >= 0; i--) {
    ZentVoiceHalf* next = nullptr;
    for (ZentVoiceHalf* half = mixer.left_lists[i]; half; half = next) {
      // Fetched first, because unlinking clears the half's own link.
      next = half->next;
      ZentVoice* voice = half->voice;
      // Cleared only now, since both halves had to see the flag while they were mixed. Each
      // playing voice has its left half in one of these lists, so this walk reaches them all.
      voice->restart = false;
      voice->right.position = half->position;
      voice->right.fraction = half->fraction;
      if (voice->finished) {
        voice->finished = false;
        voice->playing = false;
        zent_mixer_voice_unlink(voice);
      }
    }
  }

  for (int f = 0; f < frames; f++) {
    int l = output->left[f];
    // Sums of several voices can leave the 8-bit range: 200 is clipped to 127 and stored as 255,
    // and silence is stored as 128.
    l = l < -128 ? -128 : l > 127 ? 127 : l;
    if (!output->stereo) {
      output->buffer[f] = static_cast<unsigned char>(l + 128);
      continue;
    }
    // A stereo output without a right sum buffer still gets interleaved frames, with silence on
    // the right.
    int r = stereo ? output->right[f] : 0;
    r = r < -128 ? -128 : r > 127 ? 127 : r;
    output->buffer[2 * f] = static_cast<unsigned char>(l + 128);
    output->buffer[2 * f + 1] = static_cast<unsigned char>(r + 128);
  }
}
