// Per-sound buffers mixed by our own device layer, the service under the
// DirectSound-style driver. Each buffer holds 8-bit unsigned mono samples
// with its frequency, its volume and pan attenuations in hundredths of a
// decibel, a loop flag and a play cursor; an SDL audio callback mixes every
// playing buffer into the device's 16-bit stereo output.
//
// Calls come from the main thread; each one that the callback can meet
// holds the device's lock, and a locked region keeps it until unlocked.
#pragma once

struct ZentBufferDevice;
struct ZentBuffer;

const int ZENT_BUFFER_SILENT = -10000;  // attenuation that silences
const int ZENT_BUFFER_FREQUENCY_MIN = 100;
const int ZENT_BUFFER_FREQUENCY_MAX = 200000;

// Opens the default output device; null when there is none.
ZentBufferDevice* zent_buffer_device_open();
// Closes the device and releases any buffer still made on it.
void zent_buffer_device_close(ZentBufferDevice* device);
// The rate the device plays at.
int zent_buffer_device_rate(ZentBufferDevice* device);

// A stopped buffer of length bytes (contents undefined) played at frequency
// Hz, at full volume and centred; frequency changes are possible only with
// frequency control. Null for a length below 1, a frequency outside
// 100..200000 Hz, or when memory runs out.
ZentBuffer* zent_buffer_create(ZentBufferDevice* device, int length, int frequency, bool frequency_control);
// A stopped buffer sharing the bytes of the first, with its settings.
ZentBuffer* zent_buffer_duplicate(ZentBuffer* buffer);
void zent_buffer_release(ZentBuffer* buffer);

// The region of bytes at offset, in one part or, when it wraps past the end,
// two. Fails (0) for an offset outside the buffer or more bytes than it has.
int zent_buffer_lock(ZentBuffer* buffer, int offset, int bytes, unsigned char** first, int* first_bytes,
                     unsigned char** second, int* second_bytes);
void zent_buffer_unlock(ZentBuffer* buffer);

// Plays from the cursor to the end, then stops with the cursor at 0, or
// with loop goes on from the start. Playing again keeps the cursor.
int zent_buffer_play(ZentBuffer* buffer, int loop);
int zent_buffer_stop(ZentBuffer* buffer);
int zent_buffer_playing(ZentBuffer* buffer);
int zent_buffer_set_position(ZentBuffer* buffer, int position);
int zent_buffer_position(ZentBuffer* buffer, int* position);
int zent_buffer_set_frequency(ZentBuffer* buffer, int frequency);
int zent_buffer_frequency(ZentBuffer* buffer);
// Volume -10000..0: attenuation of both sides.
int zent_buffer_set_volume(ZentBuffer* buffer, int millibels);
int zent_buffer_volume(ZentBuffer* buffer);
// Pan -10000..10000: a negative pan attenuates the right side, a positive
// one the left side.
int zent_buffer_set_pan(ZentBuffer* buffer, int millibels);
int zent_buffer_pan(ZentBuffer* buffer);
