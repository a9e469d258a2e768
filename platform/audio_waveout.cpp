/*
 * Plays the software mixer's output through an SDL audio queue. Opening finds a device, sizes the
 * fragments, allocates memory and a lock, and starts a thread; the thread mixes one fragment after
 * another, queues it and waits while enough sound is ahead. Sound calls from the game change mixer
 * voices under the lock that the thread holds while mixing. The state lives in one static record,
 * so one device can be open at a time, and close must end the thread before it frees what the
 * thread uses.
 */
#include "platform/audio_waveout.h"

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/mutex.h"

#include <SDL.h>

#include <cstdlib>

namespace {

// Open returns the address of this record as the audio handle; the other operations ignore their
// handle and use the record directly.
ZentWaveout waveout;

// The wave output device: an SDL queue fed 8-bit unsigned fragments. A
// fragment is done once the queue has drained past it; a reset discards
// what is queued, which makes every fragment done.

bool wave_device_find(const char** name, int* channels) {
  // On success the audio subsystem stays started and the caller must quit it; the failure path
  // below quits it here.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  // Static, because the caller gets a pointer to the name and reads it after this function
  // returns.
  static char found[256];
  char* default_name = nullptr;
  SDL_AudioSpec spec = {};
  // Not every SDL backend can name its default device. If this fails, the first listed device
  // supplies the name and the channel count.
  if (SDL_GetDefaultAudioInfo(&default_name, &spec, 0) == 0) {
    SDL_strlcpy(found, default_name ? default_name : "default audio device", sizeof found);
    // SDL allocates this name for the caller, unlike the one from SDL_GetAudioDeviceName below,
    // which stays SDL's own.
    SDL_free(default_name);
  } else if (SDL_GetNumAudioDevices(0) > 0 && SDL_GetAudioDeviceSpec(0, 0, &spec) == 0) {
    const char* first = SDL_GetAudioDeviceName(0, 0);
    SDL_strlcpy(found, first ? first : "default audio device", sizeof found);
  } else {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  *name = found;
  *channels = spec.channels;
  return true;
}

// The queue holds the sound ahead; the device's own buffer stays within one
// fragment so that it never holds more than the fragments waited for.
uint32_t wave_device_open(int rate, int channels, int frames) {
  SDL_AudioSpec want = {};
  want.freq = rate;
  want.format = AUDIO_U8;
  want.channels = static_cast<Uint8>(channels);
  // Doubles up to the largest power of two that is no more than frames, with 4096 as the limit:
  // 344 frames give 256, since 512 would be too many.
  want.samples = 1;
  while (want.samples < 4096 && want.samples * 2 <= frames) want.samples *= 2;
  SDL_AudioSpec have;
  // With no callback in the request, SDL plays from its queue. Allowing no changes makes SDL
  // convert to the hardware's format itself, so the mixer's format holds and "have" need not be
  // checked.
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  // SDL opens devices paused; without this the queue would never drain. A result of 0 means the
  // open failed.
  if (device) SDL_PauseAudioDevice(device, 0);
  return device;
}

bool wave_device_write(ZentWaveFragment* fragment) {
  fragment->done = false;
  if (SDL_QueueAudio(waveout.device, fragment->data, static_cast<Uint32>(fragment->bytes)) != 0) {
    // A fragment that was never queued has to count as done, or the thread would wait for it until
    // the timeout.
    fragment->done = true;
    return false;
  }
  waveout.bytes_queued += static_cast<uint64_t>(fragment->bytes);
  // The end mark is the running byte total just after this fragment, which wave_device_done
  // compares with the bytes drained.
  fragment->end = waveout.bytes_queued;
  return true;
}

bool wave_device_done(ZentWaveFragment* fragment) {
  // Total queued minus still waiting is what has drained. With three 1000-byte fragments queued
  // and 1500 bytes waiting, 1500 have drained: the fragment ending at 1000 is done, the one ending
  // at 2000 is not.
  if (!fragment->done && waveout.bytes_queued - SDL_GetQueuedAudioSize(waveout.device) >= fragment->end)
    fragment->done = true;
  return fragment->done;
}

void wave_device_reset() {
  // The running total stays as it is: with the queue empty it counts as fully drained, and later
  // end marks go on rising from there.
  SDL_ClearQueuedAudio(waveout.device);
  for (ZentWaveFragment& fragment : waveout.fragments) fragment.done = true;
}

int zent_waveout_thread(void*) {
  zent_log("Audio thread begin\n");
  // Every fragment starts out done; the queue needs no per-fragment set-up.
  for (ZentWaveFragment& fragment : waveout.fragments) fragment.done = true;
  int b = 0;
  while (!waveout.stop) {
    waveout.fragments_sent++;
    ZentWaveFragment* fragment = &waveout.fragments[b];
    waveout.output.buffer = fragment->data;
    // The lock covers the mixing but not the queueing or the wait, so a sound call from the game
    // is held up for one fragment's mixing at most.
    zent_mutex_lock(waveout.lock);
    zent_mixer_render(&waveout.output);
    zent_mutex_unlock(waveout.lock);
    if (!wave_device_write(fragment)) zent_log("Audio thread: Write error\n");
    b = (b + 1) % ZENT_WAVEOUT_FRAGMENTS;
    // Keep no more than mixahead fragments queued.
    if (waveout.fragments_sent >= waveout.mixahead) {
      // b already points at the next fragment. With mixahead 4 and b at 10 the wait is for
      // fragment 6, leaving 7, 8 and 9 queued while the next is mixed. Adding the fragment count
      // before the remainder keeps the index from going negative when b is small.
      ZentWaveFragment* oldest =
          &waveout.fragments[(b - waveout.mixahead + ZENT_WAVEOUT_FRAGMENTS) % ZENT_WAVEOUT_FRAGMENTS];
      int waited = 0;
      while (!wave_device_done(oldest)) {
        zent_sleep(0, 15000);
        waited += 15;
        // A stalled device is given 67 rounds, as 67 * 15 = 1005 is the first count above 1000.
        // The reset then marks the fragment done, which ends the loop.
        if (waited > 1000) {
          wave_device_reset();
          zent_log("Audio thread: Timeout on fragment %d\n", waveout.fragments_sent.load());
          waited = 0;
        }
      }
    }
  }
  zent_log("Audio thread end\n");
  // Clearing the flag answers the close, which waits for exactly this, so the thread must not use
  // the shared record after it.
  waveout.stop = false;
  return 0;
}

// Forgets the pointers without freeing them, so it may run only when nothing is open.
void waveout_clear() {
  waveout.device = 0;
  waveout.fragments_sent = 0;
  waveout.mixahead = 0;
  waveout.stop = false;
  waveout.block = nullptr;
  for (ZentWaveFragment& fragment : waveout.fragments) fragment = ZentWaveFragment{};
  waveout.bytes_queued = 0;
  waveout.thread_started = false;
  waveout.thread = nullptr;
  waveout.lock = nullptr;
  waveout.output = ZentMixerOutput{};
}

// Also the clean-up for an open that fails after the device was opened, so the thread, the lock or
// the buffers may not exist yet. A nonzero device is what marks the record as open.
void zent_waveout_close(ZentAudio*) {
  if (!waveout.device) {
    zent_log("Can't close audio, not open\n");
    return;
  }
  zent_log("Closing audio\n");
  if (waveout.thread_started) {
    // The thread looks at the flag only between fragments, so this can last as long as its current
    // wait. It must be over before the lock, the fragments and the sums go.
    waveout.stop = true;
    while (waveout.stop) SDL_Delay(1);
    // The flag is cleared just before the thread returns; this waits for the real end and frees
    // SDL's thread record.
    SDL_WaitThread(waveout.thread, nullptr);
    waveout.thread = nullptr;
    waveout.thread_started = false;
  }
  zent_mutex_close(waveout.lock);
  waveout.lock = nullptr;
  wave_device_reset();
  free(waveout.block);
  waveout.block = nullptr;
  SDL_CloseAudioDevice(waveout.device);
  free(waveout.output.left);
  free(waveout.output.right);
  waveout.output.left = nullptr;
  waveout.output.right = nullptr;
  waveout.device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The window is not needed: the device is the system's default output.
ZentAudio* zent_waveout_open(ZentWindow*) {
  zent_log("Opening waveOut audio...\n");
  if (waveout.device) {
    zent_log("Audio already open\n");
    return nullptr;
  }
  waveout_clear();
  const char* name = nullptr;
  int device_channels = 0;
  if (!wave_device_find(&name, &device_channels)) {
    zent_log("No audio device\n");
    return nullptr;
  }
  zent_log("Found a %s\n", name);

  ZentMixerOutput& out = waveout.output;
  out.budget = zent_option_int("sound-channels", 16);
  // At least one frame per fragment.
  out.rate = zent_option_int("sound-rate", 22050);
  if (out.rate < ZENT_WAVEOUT_FRAGMENTS) out.rate = ZENT_WAVEOUT_FRAGMENTS;
  // A fragment lasts 1 / ZENT_WAVEOUT_FRAGMENTS second, rounded down to whole frames.
  out.frames = out.rate / ZENT_WAVEOUT_FRAGMENTS;
  // Turns milliseconds into fragments: the default 125 is an eighth of a second, so an eighth of
  // ZENT_WAVEOUT_FRAGMENTS, rounded down. The product is 64-bit so a huge option value cannot
  // overflow, and the next line limits it to 1..32.
  int64_t mixahead = int64_t{zent_option_int("sound-mixahead", 125)} * ZENT_WAVEOUT_FRAGMENTS / 1000;
  waveout.mixahead = static_cast<int>(mixahead > 32 ? 32 : mixahead < 1 ? 1 : mixahead);
  // Devices that do not tell their channel count get stereo.
  out.stereo = device_channels != 1;
  int channels = out.stereo ? 2 : 1;
  zent_log("Waveout rate: %d\n", out.rate);
  zent_log("Waveout channels: %d\n", out.budget);
  zent_log("Waveout mixahead: %d\n", waveout.mixahead * 1000 / ZENT_WAVEOUT_FRAGMENTS);

  waveout.device = wave_device_open(out.rate, channels, out.frames);
  if (!waveout.device) {
    zent_log("Can't open waveOut\n");
    // zent_waveout_close returns early while the device is 0, so this path has to quit the
    // subsystem itself.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // Samples are 8-bit, so a frame takes one byte per channel.
  size_t fragment_bytes = static_cast<size_t>(out.frames) * static_cast<size_t>(channels);
  waveout.block = static_cast<unsigned char*>(malloc(fragment_bytes * ZENT_WAVEOUT_FRAGMENTS));
  if (!waveout.block) {
    zent_log("GlobalAlloc() failed\n");
    zent_waveout_close(nullptr);
    return nullptr;
  }
  for (int i = 0; i < ZENT_WAVEOUT_FRAGMENTS; i++) {
    waveout.fragments[i].data = waveout.block + fragment_bytes * static_cast<size_t>(i);
    waveout.fragments[i].bytes = static_cast<int>(fragment_bytes);
  }
  size_t sums = sizeof(int32_t) * static_cast<size_t>(out.frames);
  out.left = static_cast<int32_t*>(malloc(sums));
  // Mono needs no right sums; the pointer stays null, which free accepts at close.
  out.right = out.stereo ? static_cast<int32_t*>(malloc(sums)) : nullptr;
  if (!out.left || (out.stereo && !out.right)) {
    zent_log("malloc() failed\n");
    zent_waveout_close(nullptr);
    return nullptr;
  }
  // The lock must exist before the thread starts, since the thread takes it for its first
  // fragment.
  waveout.lock = zent_mutex_create();
  if (!waveout.lock) {
    zent_log("Can't create mutex\n");
    zent_waveout_close(nullptr);
    return nullptr;
  }
  waveout.thread = SDL_CreateThread(zent_waveout_thread, "audio", nullptr);
  if (!waveout.thread) {
    zent_log("Can't create thread\n");
    zent_waveout_close(nullptr);
    return nullptr;
  }
  waveout.thread_started = true;
  zent_log("Audio opened!\n");
  return reinterpret_cast<ZentAudio*>(&waveout);
}

// Nothing to do each frame, as the audio thread keeps the queue filled.
int zent_waveout_update(ZentAudio*) { return 1; }

const unsigned char* zent_waveout_render(ZentAudio*) { return nullptr; }

ZentAudio* zent_waveout_open_readback(ZentWindow*, int, int) { return nullptr; }

ZentVoice* voice_of(ZentSound* sound) { return reinterpret_cast<ZentVoice*>(sound); }
ZentSound* sound_of(ZentVoice* voice) { return reinterpret_cast<ZentSound*>(voice); }

// Holds the audio lock, once there is one, for one sound operation.
struct AudioLockHold {
  // The hold keeps its own copy, so the destructor unlocks the same mutex that the constructor
  // locked.
  ZentMutex* lock;
  AudioLockHold() : lock(waveout.lock) {
    if (lock) zent_mutex_lock(lock);
  }
  ~AudioLockHold() {
    if (lock) zent_mutex_unlock(lock);
  }
};

// The result is worked out before the hold is destroyed, so the whole mixer call runs under the
// lock; the operations below rely on the same order.
ZentSound* zent_waveout_sound_create(ZentAudio*, int length, const unsigned char* samples, int rate) {
  AudioLockHold hold;
  return sound_of(zent_mixer_sound_create(&waveout.output, length, samples, rate));
}

ZentSound* zent_waveout_sound_duplicate(ZentSound* sound) {
  AudioLockHold hold;
  return sound_of(zent_mixer_sound_duplicate(voice_of(sound)));
}

void zent_waveout_sound_free(ZentSound* sound) {
  AudioLockHold hold;
  zent_mixer_sound_free(voice_of(sound));
}

int zent_waveout_sound_play(ZentSound* sound) {
  AudioLockHold hold;
  return zent_mixer_sound_play(voice_of(sound));
}

int zent_waveout_sound_stop(ZentSound* sound) {
  AudioLockHold hold;
  return zent_mixer_sound_stop(voice_of(sound));
}

int zent_waveout_sound_set_rate(ZentSound* sound, int rate) {
  AudioLockHold hold;
  return zent_mixer_sound_set_rate(voice_of(sound), rate);
}

int zent_waveout_sound_set_volume(ZentSound* sound, int volume) {
  AudioLockHold hold;
  return zent_mixer_sound_set_volume(voice_of(sound), volume);
}

int zent_waveout_sound_set_pan(ZentSound* sound, int pan) {
  AudioLockHold hold;
  return zent_mixer_sound_set_pan(voice_of(sound), pan);
}

int zent_waveout_sound_set_loop(ZentSound* sound, int flag) {
  AudioLockHold hold;
  return zent_mixer_sound_set_loop(voice_of(sound), flag);
}

int zent_waveout_sound_position(ZentSound* sound) {
  AudioLockHold hold;
  return zent_mixer_sound_position(voice_of(sound));
}

// The samples are copied under the lock, so the thread cannot mix a half-written stretch.
int zent_waveout_sound_write(ZentSound* sound, int count, const unsigned char* samples, int position) {
  AudioLockHold hold;
  return zent_mixer_sound_write(voice_of(sound), count, samples, position);
}

}  // namespace

// The order must follow the slots of ZentAudioDriver, because the entries carry no names.
const ZentAudioDriver zent_waveout_driver = {
    zent_waveout_open,          zent_waveout_open_readback,    zent_waveout_close,
    zent_waveout_update,        zent_waveout_render,           zent_waveout_sound_create,
    zent_waveout_sound_duplicate, zent_waveout_sound_free,     zent_waveout_sound_play,
    zent_waveout_sound_stop,    zent_waveout_sound_set_rate,   zent_waveout_sound_set_volume,
    zent_waveout_sound_set_pan, zent_waveout_sound_set_loop,   zent_waveout_sound_position,
    zent_waveout_sound_write,
};
