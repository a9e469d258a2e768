/*
 * Mixes sounds into 16-bit stereo on SDL's audio thread while the main thread creates, changes and
 * releases them. A buffer is a cursor with gains over a reference-counted sample block, linked
 * into its device's list; the callback walks that list, adds each playing buffer to a float mix,
 * then rounds and clamps the sums. List, cursors, flags and gains are shared by both threads, so a
 * linked buffer is changed under the device lock. The device must outlive calls on its buffers,
 * since they reach the lock through it.
 */
#include "platform/sound_buffers.h"

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/mixer.h"

struct ZentBufferDevice {
  SDL_AudioDeviceID id;
  int rate;
  // Also the most frames mixed in one pass; the callback splits longer requests.
  int capacity;  // frames of the mix
  float* mix;    // left, right
  ZentBuffer* first;
};

struct ZentBuffer {
  ZentBufferDevice* device;
  ZentBuffer* next;
  ZentBuffer* previous;
  ZentSampleBlock* bytes;  // shared with duplicates
  int frequency;
  bool frequency_control;
  int volume;
  int pan;
  // Worked out from volume and pan when either changes, so that the mixing loop needs no powers.
  float left_gain;
  float right_gain;
  bool playing;
  bool looping;
  // The high 32 bits are the sample index, the low 32 the fraction: 0x180000000 is sample 1.5.
  uint64_t cursor;  // samples in 32.32 fixed point
};

namespace {

// Turns hundredths of a decibel into an amplitude factor: 0 gives 1.0, -2000 gives 0.1. The lowest
// setting becomes a true 0, where the formula would still leave 0.00001.
float buffer_gain(int millibels) {
  if (millibels <= ZENT_BUFFER_SILENT) return 0.0f;
  return static_cast<float>(std::pow(10.0, millibels / 2000.0));
}

// Pan only weakens the side it points away from. Volume -600 with pan 600 gives 0.501 on the right
// and 0.501 * 0.501 = 0.251 on the left; a positive pan is negated because buffer_gain takes
// attenuations.
void buffer_gains_update(ZentBuffer* buffer) {
  float volume = buffer_gain(buffer->volume);
  buffer->left_gain = volume * (buffer->pan > 0 ? buffer_gain(-buffer->pan) : 1.0f);
  buffer->right_gain = volume * (buffer->pan < 0 ? buffer_gain(buffer->pan) : 1.0f);
}

// Keeps the cursor inside the data; a buffer that ran off its end without
// looping has stopped.
void buffer_cursor_settle(ZentBuffer* buffer) {
  uint64_t end = static_cast<uint64_t>(buffer->bytes->length) << 32;
  if (buffer->cursor < end) return;
  if (buffer->looping) {
    // The modulo keeps the overshoot, so loops do not drift: with 100 samples, 101.5 becomes 1.5.
    // It also copes with a step longer than the data, and end is not 0 because creation refuses
    // lengths below 1.
    buffer->cursor %= end;
  } else {
    buffer->playing = false;
    buffer->cursor = 0;
  }
}

// Adds one buffer to the mix without interpolating: the fraction is carried along but dropped when
// a sample is picked. For 22050 Hz on a 44100 Hz device the step is 0x80000000, half a sample, so
// each sample lasts two frames.
void buffer_mix(ZentBuffer* buffer, float* mix, int frames, int rate) {
  const unsigned char* data = buffer->bytes->samples;
  uint64_t step = (static_cast<uint64_t>(buffer->frequency) << 32) / static_cast<uint64_t>(rate);
  for (int f = 0; f < frames && buffer->playing; f++) {
    // Must come before the read, as the previous step may have passed the end of the data.
    buffer_cursor_settle(buffer);
    if (!buffer->playing) break;
    // Centres the byte on 0 and scales it to the 16-bit range: 0 gives -32768, 128 gives 0, 255
    // gives 32512.
    float sample = static_cast<float>((data[buffer->cursor >> 32] - 128) * 256);
    mix[2 * f] += sample * buffer->left_gain;
    mix[2 * f + 1] += sample * buffer->right_gain;
    buffer->cursor += step;
  }
  // Settles the last step too, so that a position or playing state asked for between callbacks is
  // already wrapped or stopped.
  buffer_cursor_settle(buffer);
}

// Runs on SDL's audio thread with the device locked.
void buffer_device_callback(void* user, Uint8* stream, int length) {
  ZentBufferDevice* device = static_cast<ZentBufferDevice*>(user);
  Sint16* out = reinterpret_cast<Sint16*>(stream);
  // A frame is two 16-bit samples, 4 bytes.
  int frames = length / 4;
  while (frames > 0) {
    int chunk = frames < device->capacity ? frames : device->capacity;
    for (int i = 0; i < 2 * chunk; i++) device->mix[i] = 0.0f;
    for (ZentBuffer* buffer = device->first; buffer; buffer = buffer->next)
      if (buffer->playing) buffer_mix(buffer, device->mix, chunk, device->rate);
    // Clamped only after all buffers are summed: 30000 + 10000 comes out as 32767.
    for (int i = 0; i < 2 * chunk; i++) {
      float v = std::nearbyint(device->mix[i]);
      out[i] = static_cast<Sint16>(v < -32768.0f ? -32768.0f : v > 32767.0f ? 32767.0f : v);
    }
    out += 2 * chunk;
    frames -= chunk;
  }
}

// The zeroed memory means stopped, at the start, at full volume and centred, but zero gains would
// be silence, so they are worked out before linking. The reference on bytes is not counted here:
// create hands over its own, duplicate adds one, and on null the block stays the caller's concern.
ZentBuffer* buffer_make(ZentBufferDevice* device, ZentSampleBlock* bytes, int frequency, bool frequency_control) {
  ZentBuffer* buffer = static_cast<ZentBuffer*>(calloc(1, sizeof(ZentBuffer)));
  if (!buffer) return nullptr;
  buffer->device = device;
  buffer->bytes = bytes;
  buffer->frequency = frequency;
  buffer->frequency_control = frequency_control;
  buffer_gains_update(buffer);
  SDL_LockAudioDevice(device->id);
  buffer->next = device->first;
  if (device->first) device->first->previous = buffer;
  device->first = buffer;
  SDL_UnlockAudioDevice(device->id);
  return buffer;
}

}  // namespace

ZentBufferDevice* zent_buffer_device_open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  ZentBufferDevice* device = static_cast<ZentBufferDevice*>(calloc(1, sizeof(ZentBufferDevice)));
  if (!device) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  SDL_AudioSpec want = {};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = buffer_device_callback;
  want.userdata = device;
  SDL_AudioSpec have;
  // Only the rate and the buffer size may differ from the request; SDL converts anything else, so
  // the callback can count on 16-bit stereo.
  device->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                   SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device->id) {
    device->rate = have.freq;
    device->capacity = have.samples > 0 ? have.samples : 512;
    device->mix = static_cast<float*>(malloc(sizeof(float) * 2 * static_cast<size_t>(device->capacity)));
  }
  if (!device->id || !device->mix || device->rate <= 0) {
    if (device->id) SDL_CloseAudioDevice(device->id);
    free(device->mix);
    free(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // SDL opens devices paused, so the callback first runs after this, with rate, capacity and mix
  // in place.
  SDL_PauseAudioDevice(device->id, 0);
  return device;
}

void zent_buffer_device_close(ZentBufferDevice* device) {
  if (!device) return;
  // Closing first ends the callback, so the list and the mix can then be freed without the lock.
  // Pointers to the remaining buffers are dead afterwards.
  SDL_CloseAudioDevice(device->id);
  while (device->first) {
    ZentBuffer* buffer = device->first;
    device->first = buffer->next;
    zent_sample_block_release(buffer->bytes);
    free(buffer);
  }
  free(device->mix);
  free(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int zent_buffer_device_rate(ZentBufferDevice* device) { return device->rate; }

ZentBuffer* zent_buffer_create(ZentBufferDevice* device, int length, int frequency, bool frequency_control) {
  if (length < 1 || frequency < ZENT_BUFFER_FREQUENCY_MIN || frequency > ZENT_BUFFER_FREQUENCY_MAX) return nullptr;
  ZentSampleBlock* bytes = zent_sample_block_create(length);
  if (!bytes) return nullptr;
  ZentBuffer* buffer = buffer_make(device, bytes, frequency, frequency_control);
  if (!buffer) zent_sample_block_release(bytes);
  return buffer;
}

ZentBuffer* zent_buffer_duplicate(ZentBuffer* original) {
  ZentBuffer* buffer = buffer_make(original->device, original->bytes, original->frequency,
                                   original->frequency_control);
  if (!buffer) return nullptr;
  // Counted only once the duplicate exists, so a failure leaves the block as it was.
  original->bytes->references++;
  zent_buffer_set_volume(buffer, original->volume);
  zent_buffer_set_pan(buffer, original->pan);
  return buffer;
}

void zent_buffer_release(ZentBuffer* buffer) {
  if (!buffer) return;
  ZentBufferDevice* device = buffer->device;
  SDL_LockAudioDevice(device->id);
  if (buffer->previous) buffer->previous->next = buffer->next;
  else device->first = buffer->next;
  if (buffer->next) buffer->next->previous = buffer->previous;
  SDL_UnlockAudioDevice(device->id);
  // Once unlinked under the lock, the buffer is out of the callback's reach and can be freed
  // outside it. The samples stay while a duplicate holds a reference.
  zent_sample_block_release(buffer->bytes);
  free(buffer);
}

// Success returns with the device still locked, which holds up the whole mix until
// zent_buffer_unlock; failure takes no lock, so it must not be followed by an unlock. In a buffer
// of 100 bytes, 50 bytes at offset 80 come as 20 from offset 80 and 30 from the start.
int zent_buffer_lock(ZentBuffer* buffer, int offset, int bytes, unsigned char** first, int* first_bytes,
                     unsigned char** second, int* second_bytes) {
  int length = buffer->bytes->length;
  if (offset < 0 || offset >= length || bytes < 0 || bytes > length) return 0;
  SDL_LockAudioDevice(buffer->device->id);
  int head = bytes < length - offset ? bytes : length - offset;
  *first = buffer->bytes->samples + offset;
  *first_bytes = head;
  *second = bytes > head ? buffer->bytes->samples : nullptr;
  *second_bytes = bytes - head;
  return 1;
}

void zent_buffer_unlock(ZentBuffer* buffer) { SDL_UnlockAudioDevice(buffer->device->id); }

int zent_buffer_play(ZentBuffer* buffer, int loop) {
  SDL_LockAudioDevice(buffer->device->id);
  buffer->looping = loop != 0;
  buffer->playing = true;
  SDL_UnlockAudioDevice(buffer->device->id);
  return 1;
}

int zent_buffer_stop(ZentBuffer* buffer) {
  SDL_LockAudioDevice(buffer->device->id);
  // The cursor stays, so a later play resumes here.
  buffer->playing = false;
  SDL_UnlockAudioDevice(buffer->device->id);
  return 1;
}

int zent_buffer_playing(ZentBuffer* buffer) {
  SDL_LockAudioDevice(buffer->device->id);
  int playing = buffer->playing ? 1 : 0;
  SDL_UnlockAudioDevice(buffer->device->id);
  return playing;
}

int zent_buffer_set_position(ZentBuffer* buffer, int position) {
  if (position < 0 || position >= buffer->bytes->length) return 0;
  SDL_LockAudioDevice(buffer->device->id);
  // Lands on a whole sample and leaves the playing state alone.
  buffer->cursor = static_cast<uint64_t>(position) << 32;
  SDL_UnlockAudioDevice(buffer->device->id);
  return 1;
}

int zent_buffer_position(ZentBuffer* buffer, int* position) {
  SDL_LockAudioDevice(buffer->device->id);
  *position = static_cast<int>(buffer->cursor >> 32);
  SDL_UnlockAudioDevice(buffer->device->id);
  return 1;
}

int zent_buffer_set_frequency(ZentBuffer* buffer, int frequency) {
  if (!buffer->frequency_control || frequency < ZENT_BUFFER_FREQUENCY_MIN || frequency > ZENT_BUFFER_FREQUENCY_MAX)
    return 0;
  SDL_LockAudioDevice(buffer->device->id);
  buffer->frequency = frequency;
  SDL_UnlockAudioDevice(buffer->device->id);
  return 1;
}

// Needs no lock: the callback only reads this field, and changes come from the main thread like
// this call.
int zent_buffer_frequency(ZentBuffer* buffer) { return buffer->frequency; }

int zent_buffer_set_volume(ZentBuffer* buffer, int millibels) {
  if (millibels < ZENT_BUFFER_SILENT || millibels > 0) return 0;
  SDL_LockAudioDevice(buffer->device->id);
  buffer->volume = millibels;
  buffer_gains_update(buffer);
  SDL_UnlockAudioDevice(buffer->device->id);
  return 1;
}

int zent_buffer_volume(ZentBuffer* buffer) { return buffer->volume; }

int zent_buffer_set_pan(ZentBuffer* buffer, int millibels) {
  if (millibels < ZENT_BUFFER_SILENT || millibels > -ZENT_BUFFER_SILENT) return 0;
  SDL_LockAudioDevice(buffer->device->id);
  buffer->pan = millibels;
  buffer_gains_update(buffer);
  SDL_UnlockAudioDevice(buffer->device->id);
  return 1;
}

int zent_buffer_pan(ZentBuffer* buffer) { return buffer->pan; }
