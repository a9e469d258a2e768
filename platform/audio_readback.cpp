/*
 * Adapts the software mixer to the driver table for rendering into memory. Opening makes one
 * record with one block of working memory; each render call mixes the next buffer into that block
 * and returns a pointer into it. Sound handles are mixer voices under another type, so the sound
 * operations mostly cast and forward.
 */
#include "platform/audio_readback.h"

#include <cstdlib>

#include "platform/log.h"

namespace {

ZentReadback* readback_of(ZentAudio* audio) { return reinterpret_cast<ZentReadback*>(audio); }
ZentVoice* voice_of(ZentSound* sound) { return reinterpret_cast<ZentVoice*>(sound); }
ZentSound* sound_of(ZentVoice* voice) { return reinterpret_cast<ZentSound*>(voice); }

// Refuses ordinary playback, so this driver can be opened only through the open_readback slot.
ZentAudio* zent_readback_open_playback(ZentWindow*) { return nullptr; }

// The game asks for 88320 Hz and 690 frames: one buffer per physics step.
ZentAudio* zent_readback_open(ZentWindow*, int rate, int frames) {
  zent_log("Opening readback audio...\n");
  // Ten bytes a frame: two 32-bit sums and two output bytes.
  if (rate <= 0 || frames <= 0 || frames > 0x7FFFFFFF / 10) {
    zent_log("Bad readback format: %d Hz, %d frames\n", rate, frames);
    return nullptr;
  }
  ZentReadback* readback = static_cast<ZentReadback*>(calloc(1, sizeof(ZentReadback)));
  // The one block is split in three. For 690 frames it has 6900 bytes: left sums at 0, right sums
  // at 2760 and output bytes from 5520. The 32-bit sums come first so that they stay aligned.
  unsigned char* block = static_cast<unsigned char*>(malloc(static_cast<size_t>(frames) * 10));
  if (!readback || !block) {
    // Either allocation may have succeeded; free accepts the null one.
    free(readback);
    free(block);
    zent_log("Malloc failed\n");
    return nullptr;
  }
  readback->block = block;
  ZentMixerOutput& out = readback->output;
  out.left = reinterpret_cast<int32_t*>(block);
  out.right = reinterpret_cast<int32_t*>(block + 4 * static_cast<size_t>(frames));
  out.buffer = block + 8 * static_cast<size_t>(frames);
  out.budget = zent_option_int("sound-channels", 16);
  // The output part has two bytes a frame, so its size relies on stereo staying on.
  out.stereo = 1;
  out.rate = rate;
  out.frames = frames;
  zent_log("Audio opened!\n");
  return reinterpret_cast<ZentAudio*>(readback);
}

void zent_readback_close(ZentAudio* audio) {
  ZentReadback* readback = readback_of(audio);
  if (!readback) return;
  // The left, right and output pointers all point into this block and must not be freed on their
  // own.
  free(readback->block);
  free(readback);
}

int zent_readback_update(ZentAudio*) { return 1; }

// Each call moves the sound on by frames / rate seconds, however much real time has passed: 690 /
// 88320 is 1/128 second. The audio handle must be the one open returned, as it is not tested.
const unsigned char* zent_readback_render(ZentAudio* audio) {
  ZentReadback* readback = readback_of(audio);
  zent_mixer_render(&readback->output);
  return readback->output.buffer;
}

ZentSound* zent_readback_sound_create(ZentAudio* audio, int length, const unsigned char* samples, int rate) {
  return sound_of(zent_mixer_sound_create(&readback_of(audio)->output, length, samples, rate));
}

ZentSound* zent_readback_sound_duplicate(ZentSound* sound) {
  return sound_of(zent_mixer_sound_duplicate(voice_of(sound)));
}

// No lock is needed around the mixer calls here: mixing happens inside the render call, on the
// caller's own thread.
void zent_readback_sound_free(ZentSound* sound) { zent_mixer_sound_free(voice_of(sound)); }
int zent_readback_sound_play(ZentSound* sound) { return zent_mixer_sound_play(voice_of(sound)); }
int zent_readback_sound_stop(ZentSound* sound) { return zent_mixer_sound_stop(voice_of(sound)); }

int zent_readback_sound_set_rate(ZentSound* sound, int rate) {
  return zent_mixer_sound_set_rate(voice_of(sound), rate);
}

int zent_readback_sound_set_volume(ZentSound* sound, int volume) {
  return zent_mixer_sound_set_volume(voice_of(sound), volume);
}

int zent_readback_sound_set_pan(ZentSound* sound, int pan) { return zent_mixer_sound_set_pan(voice_of(sound), pan); }

int zent_readback_sound_set_loop(ZentSound* sound, int flag) {
  return zent_mixer_sound_set_loop(voice_of(sound), flag);
}

int zent_readback_sound_position(ZentSound* sound) { return zent_mixer_sound_position(voice_of(sound)); }

int zent_readback_sound_write(ZentSound* sound, int count, const unsigned char* samples, int position) {
  return zent_mixer_sound_write(voice_of(sound), count, samples, position);
}

}  // namespace

// The first slot holds the function that refuses and the second the one that opens, the reverse of
// the playback drivers.
const ZentAudioDriver zent_readback_driver = {
    zent_readback_open_playback,   zent_readback_open,          zent_readback_close,
    zent_readback_update,          zent_readback_render,        zent_readback_sound_create,
    zent_readback_sound_duplicate, zent_readback_sound_free,    zent_readback_sound_play,
    zent_readback_sound_stop,      zent_readback_sound_set_rate, zent_readback_sound_set_volume,
    zent_readback_sound_set_pan,   zent_readback_sound_set_loop, zent_readback_sound_position,
    zent_readback_sound_write,
};
