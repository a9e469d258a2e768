/*
 * Implements the driver table on top of one mixing buffer per sound. Creating a sound copies its
 * samples into a kept block and fills the buffer from it; later calls change the buffer, and
 * streaming writes to both copies. Volume and pan are stored linearly in the sound and turned into
 * attenuations together, through a logarithm table built on first use. Duplicates have their own
 * buffer but share the kept block by reference count.
 */
#include "platform/audio_dsound.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const int DEFAULT_RATE = 22050;

// attenuations[i]: 2000 * log10(i / 1024) truncated toward zero, with 0 as
// -10000 (silence) and 1024 as 0.
struct AttenuationTable {
  bool built;
  int16_t entries[1025];
};

AttenuationTable attenuation;

void attenuation_build() {
  if (attenuation.built) return;
  attenuation.built = true;
  // Set by hand, because the logarithm of 0 is minus infinity.
  attenuation.entries[0] = -10000;
  // The factor 100000 adds 2000 * 5 = 10000, which the subtraction takes off again. Entry 512
  // comes to -602.06 and is stored as -602.
  for (int i = 1; i < 1024; i++)
    attenuation.entries[i] = static_cast<int16_t>(2000.0 * std::log10(i / 1024.0 * 100000.0) - 10000.0);
  attenuation.entries[1024] = 0;
}

// Callers hold ZentSound as an opaque handle; it is really this driver's record, so a handle from
// another driver must not come here.
ZentDsoundSound* dsound_of(ZentSound* sound) { return reinterpret_cast<ZentDsoundSound*>(sound); }
ZentSound* sound_of(ZentDsoundSound* sound) { return reinterpret_cast<ZentSound*>(sound); }

// Copies bytes into the locked region of the buffer, in one or two parts.
int dsound_buffer_copy(ZentBuffer* buffer, int offset, int count, const unsigned char* samples) {
  unsigned char* first = nullptr;
  unsigned char* second = nullptr;
  int first_bytes = 0, second_bytes = 0;
  // A region that runs past the end of the buffer comes back as two parts, the second starting
  // again at the front. The source is read straight through: first_bytes samples, then the rest.
  if (!zent_buffer_lock(buffer, offset, count, &first, &first_bytes, &second, &second_bytes)) return 0;
  memcpy(first, samples, static_cast<size_t>(first_bytes));
  if (second_bytes) memcpy(second, samples + first_bytes, static_cast<size_t>(second_bytes));
  zent_buffer_unlock(buffer);
  return 1;
}

// Fills the whole buffer from the kept samples.
int zent_dsound_refill(ZentDsoundSound* sound) {
  return dsound_buffer_copy(sound->buffer, 0, sound->kept->length, sound->kept->samples);
}

// Pan attenuates the far side and also scales the level, from half at the centre to nearly full at
// either edge. Volume 0x7FFF at pan 0 gives level 16383, which is -603, about 6 dB down. At pan
// 0x7FFF the level is 32766, which is 0, and the pan value is 10000, fully right.
int zent_dsound_apply_volume_pan(ZentDsoundSound* sound) {
  int p = sound->pan;
  int pan = p < 0 ? zent_dsound_millibels(0x7FFF + p) : -zent_dsound_millibels(0x7FFF - p);
  int magnitude = p < 0 ? -p : p;
  // The product is taken in 64 bits because the volume is not clamped and could overflow an int.
  int level = static_cast<int>(int64_t{sound->volume} * (magnitude / 2 + 0x4000) / 0x8000);
  if (!zent_buffer_set_volume(sound->buffer, zent_dsound_millibels(level))) return 0;
  return zent_buffer_set_pan(sound->buffer, pan);
}

// The window would own the device's focus; our device needs none.
ZentAudio* zent_dsound_open(ZentWindow*) {
  ZentDsound* driver = static_cast<ZentDsound*>(calloc(1, sizeof(ZentDsound)));
  if (!driver) return nullptr;
  driver->device = zent_buffer_device_open();
  if (!driver->device) {
    free(driver);
    return nullptr;
  }
  return reinterpret_cast<ZentAudio*>(driver);
}

// Refuses, but must exist: zent_audio_driver_complete rejects a table with an empty slot.
ZentAudio* zent_dsound_open_readback(ZentWindow*, int, int) { return nullptr; }

void zent_dsound_close(ZentAudio* audio) {
  ZentDsound* driver = reinterpret_cast<ZentDsound*>(audio);
  if (!driver) return;
  zent_buffer_device_close(driver->device);
  free(driver);
}

int zent_dsound_update(ZentAudio*) { return 1; }

const unsigned char* zent_dsound_render(ZentAudio*) { return nullptr; }

ZentSound* zent_dsound_sound_create(ZentAudio* audio, int length, const unsigned char* samples, int rate) {
  ZentDsound* driver = reinterpret_cast<ZentDsound*>(audio);
  if (!driver || length <= 0 || !samples || rate < 0) return nullptr;
  ZentDsoundSound* sound = static_cast<ZentDsoundSound*>(calloc(1, sizeof(ZentDsoundSound)));
  ZentSampleBlock* kept = zent_sample_block_create(length);
  // Both allocations are tested together, so either one may have succeeded when this path cleans
  // up.
  if (!sound || !kept) {
    free(sound);
    zent_sample_block_release(kept);
    return nullptr;
  }
  memcpy(kept->samples, samples, static_cast<size_t>(length));
  sound->driver = driver;
  sound->kept = kept;
  sound->volume = 0x7FFF;
  sound->pan = 0;
  sound->loop = false;
  // Only sounds made at the default rate may change it.
  sound->buffer = zent_buffer_create(driver->device, length, rate ? rate : DEFAULT_RATE, rate == 0);
  // The refill needs the buffer, so the order of this test matters: a null buffer ends it before
  // the copy.
  if (!sound->buffer || !zent_dsound_refill(sound)) {
    zent_buffer_release(sound->buffer);
    zent_sample_block_release(kept);
    free(sound);
    return nullptr;
  }
  return sound_of(sound);
}

ZentSound* zent_dsound_sound_duplicate(ZentSound* original) {
  ZentDsoundSound* from = dsound_of(original);
  ZentDsoundSound* sound = static_cast<ZentDsoundSound*>(calloc(1, sizeof(ZentDsoundSound)));
  if (!sound) return nullptr;
  // The buffer is duplicated before the reference is counted, so the failure path has only the
  // record to free.
  sound->buffer = zent_buffer_duplicate(from->buffer);
  if (!sound->buffer) {
    free(sound);
    return nullptr;
  }
  sound->driver = from->driver;
  sound->kept = from->kept;
  sound->kept->references++;
  sound->loop = from->loop;
  return sound_of(sound);
}

void zent_dsound_sound_free(ZentSound* handle) {
  ZentDsoundSound* sound = dsound_of(handle);
  zent_buffer_release(sound->buffer);
  // Gives back the one reference taken at create or duplicate; other duplicates may still be using
  // the samples.
  zent_sample_block_release(sound->kept);
  free(sound);
}

int zent_dsound_sound_play(ZentSound* handle) {
  ZentDsoundSound* sound = dsound_of(handle);
  // Without the rewind, a sound played again would go on from its old position.
  if (!zent_buffer_set_position(sound->buffer, 0)) return 0;
  return zent_buffer_play(sound->buffer, sound->loop);
}

int zent_dsound_sound_stop(ZentSound* sound) { return zent_buffer_stop(dsound_of(sound)->buffer); }

int zent_dsound_sound_set_rate(ZentSound* sound, int rate) {
  return zent_buffer_set_frequency(dsound_of(sound)->buffer, rate);
}

int zent_dsound_sound_set_volume(ZentSound* handle, int volume) {
  ZentDsoundSound* sound = dsound_of(handle);
  // The volume is kept because a later pan change has to work out the level again from both
  // values.
  sound->volume = volume;
  return zent_dsound_apply_volume_pan(sound);
}

int zent_dsound_sound_set_pan(ZentSound* handle, int pan) {
  ZentDsoundSound* sound = dsound_of(handle);
  // Stopping at -0x7FFF keeps 0x7FFF + p from going negative: a pan of -0x8000 becomes -0x7FFF,
  // whose far side is level 0.
  sound->pan = pan < -0x7FFF ? -0x7FFF : pan > 0x7FFF ? 0x7FFF : pan;
  return zent_dsound_apply_volume_pan(sound);
}

int zent_dsound_sound_set_loop(ZentSound* sound, int flag) {
  // The buffer is not touched here; play passes the flag on.
  dsound_of(sound)->loop = flag != 0;
  return 1;
}

int zent_dsound_sound_position(ZentSound* sound) {
  int position = 0;
  return zent_buffer_position(dsound_of(sound)->buffer, &position) ? position : 0;
}

// Streams into a looping sound: the position wraps like the mixer's, and of
// more samples than the sound holds only the last ones are written.
int zent_dsound_sound_write(ZentSound* handle, int count, const unsigned char* samples, int position) {
  ZentDsoundSound* sound = dsound_of(handle);
  if (count <= 0 || !samples) return 1;
  int written = 0;
  // The kept block is written first because that call works out the wrapped start and the count.
  // If 1000 samples go to a sound of 600, written is 600 and the buffer copy starts at samples +
  // 400.
  int start = zent_sample_block_write(sound->kept, count, samples, position, &written);
  return dsound_buffer_copy(sound->buffer, start, written, samples + (count - written));
}

}  // namespace

int zent_dsound_millibels(int level) {
  if (level < 0) return -10000;
  if (level > 0x7FFF) return 0;
  attenuation_build();
  // Interpolates between table entries 32 levels apart. Level 16 lies halfway between -10000 and
  // -6020, giving -8010. The top level 0x7FFF has i = 1023, so i + 1 still lies inside the table.
  int i = level / 32, t = level % 32;
  return attenuation.entries[i] + (attenuation.entries[i + 1] - attenuation.entries[i]) * t / 32;
}

// The entries are matched to the slots by position. Several slots have the same signature, so
// swapping two, such as play and stop, would still compile.
const ZentAudioDriver zent_dsound_driver = {
    zent_dsound_open,          zent_dsound_open_readback,   zent_dsound_close,
    zent_dsound_update,        zent_dsound_render,          zent_dsound_sound_create,
    zent_dsound_sound_duplicate, zent_dsound_sound_free,    zent_dsound_sound_play,
    zent_dsound_sound_stop,    zent_dsound_sound_set_rate,  zent_dsound_sound_set_volume,
    zent_dsound_sound_set_pan, zent_dsound_sound_set_loop,  zent_dsound_sound_position,
    zent_dsound_sound_write,
};
