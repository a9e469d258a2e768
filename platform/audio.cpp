/*
 * Routes the game's sound calls to whichever driver is open. The shared state is one pointer to
 * that driver's table: a successful open sets it, close clears it, and the calls in between go
 * through it. With the pointer null, the forwarding calls do nothing or answer 0 or null, so a
 * game without sound can make the same calls.
 */
#include "platform/audio.h"

#include "platform/audio_dsound.h"
#include "platform/audio_readback.h"
#include "platform/audio_waveout.h"
#include "platform/log.h"

namespace {

struct AudioState {
  const ZentAudioDriver* current;
};

AudioState audio_state = {nullptr};

ZentAudio* audio_try(const ZentAudioDriver* driver, ZentWindow* window) {
  // Checking the table here lets the forwarding functions call a slot without testing it first.
  if (!zent_audio_driver_complete(driver)) return nullptr;
  ZentAudio* audio = driver->open(window);
  // The driver is recorded only after it opened, so a failed try leaves the state empty for the
  // next one.
  if (audio) audio_state.current = driver;
  return audio;
}

}  // namespace

bool zent_audio_driver_complete(const ZentAudioDriver* driver) {
  return driver->open && driver->open_readback && driver->close && driver->update && driver->render &&
         driver->sound_create && driver->sound_duplicate && driver->sound_free && driver->sound_play &&
         driver->sound_stop && driver->sound_set_rate && driver->sound_set_volume && driver->sound_set_pan &&
         driver->sound_set_loop && driver->sound_position && driver->sound_write;
}

ZentAudio* zent_audio_open(ZentWindow* window) {
  if (audio_state.current) return nullptr;
  ZentAudio* audio = nullptr;
  // Both options default to on. With "dsnd" off, or when that driver fails, audio is still null
  // and the next line tries waveOut.
  if (zent_option_bool("dsnd", 1)) audio = audio_try(&zent_dsound_driver, window);
  if (!audio && zent_option_bool("waveout", 1)) audio = audio_try(&zent_waveout_driver, window);
  return audio;
}

ZentAudio* zent_audio_open_readback(ZentWindow* window, int rate, int frames) {
  // This does not go through audio_try, which would call the table's open slot; the readback
  // driver refuses that one and opens through open_readback.
  if (audio_state.current || !zent_audio_driver_complete(&zent_readback_driver)) return nullptr;
  ZentAudio* audio = zent_readback_driver.open_readback(window, rate, frames);
  if (audio) audio_state.current = &zent_readback_driver;
  return audio;
}

void zent_audio_close(ZentAudio* audio) {
  if (!audio_state.current) return;
  // The driver must close while its table is still the current one; clearing the pointer
  // afterwards allows a new open.
  audio_state.current->close(audio);
  audio_state.current = nullptr;
}

int zent_audio_update(ZentAudio* audio) { return audio_state.current ? audio_state.current->update(audio) : 0; }

const unsigned char* zent_audio_render(ZentAudio* audio) {
  return audio_state.current ? audio_state.current->render(audio) : nullptr;
}

const ZentAudioDriver* zent_audio_driver() { return audio_state.current; }

ZentSound* zent_sound_create(ZentAudio* audio, int length, const unsigned char* samples, int rate) {
  return audio_state.current ? audio_state.current->sound_create(audio, length, samples, rate) : nullptr;
}

void zent_sound_free(ZentSound* sound) {
  // A null sound stops here, because drivers such as the DirectSound-style one read through the
  // handle without testing it.
  if (audio_state.current && sound) audio_state.current->sound_free(sound);
}

int zent_sound_play(ZentSound* sound) {
  return audio_state.current && sound ? audio_state.current->sound_play(sound) : 0;
}

int zent_sound_set_rate(ZentSound* sound, int rate) {
  return audio_state.current && sound ? audio_state.current->sound_set_rate(sound, rate) : 0;
}

int zent_sound_set_volume(ZentSound* sound, int volume) {
  return audio_state.current && sound ? audio_state.current->sound_set_volume(sound, volume) : 0;
}

int zent_sound_set_pan(ZentSound* sound, int pan) {
  return audio_state.current && sound ? audio_state.current->sound_set_pan(sound, pan) : 0;
}

int zent_sound_set_loop(ZentSound* sound, int flag) {
  return audio_state.current && sound ? audio_state.current->sound_set_loop(sound, flag) : 0;
}

int zent_sound_position(ZentSound* sound) {
  return audio_state.current && sound ? audio_state.current->sound_position(sound) : 0;
}

int zent_sound_write(ZentSound* sound, int count, const unsigned char* samples, int position) {
  return audio_state.current && sound ? audio_state.current->sound_write(sound, count, samples, position) : 0;
}
