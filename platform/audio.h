// The game's sound interface: one table of 16 driver operations with three
// drivers behind it. DirectSound-style (a buffer per sound, mixed by our own
// device layer), waveOut-style (the software mixer fed to an output queue by
// an audio thread) and readback (the software mixer rendering into memory
// when the game records its sound). zent_audio_open picks the first driver
// that opens, in the order of the options "dsnd" and "waveout".
//
// Sounds are 8-bit unsigned mono samples (128 is silence) at a rate; volume
// 0..0x7FFF starts at 0x7FFF, pan -0x8000 (left) .. 0x7FFF (right) at 0, loop
// off. Play starts from the beginning. Streaming writes into a looping sound
// ahead of its play position, wrapping at the end of its data.
//
// Everything is called from the main thread; open audio after the window and
// close it before the window.
#pragma once

struct ZentWindow;
struct ZentAudio;  // the open driver's own record
struct ZentSound;  // a sound of the open driver

// The 16 operations of a driver, in slot order.
struct ZentAudioDriver {
  // Opens the driver for play; null when it cannot.
  ZentAudio* (*open)(ZentWindow* window);
  // Opens the driver for rendering into memory; null when it cannot.
  ZentAudio* (*open_readback)(ZentWindow* window, int rate, int frames);
  void (*close)(ZentAudio* audio);
  // Once per frame after the streams are written; answers 1.
  int (*update)(ZentAudio* audio);
  // One rendered buffer (readback only), else null.
  const unsigned char* (*render)(ZentAudio* audio);
  // length samples at rate Hz (0: the driver's default rate); null on failure.
  ZentSound* (*sound_create)(ZentAudio* audio, int length, const unsigned char* samples, int rate);
  // A second sound sharing the first one's samples.
  ZentSound* (*sound_duplicate)(ZentSound* sound);
  void (*sound_free)(ZentSound* sound);
  int (*sound_play)(ZentSound* sound);
  int (*sound_stop)(ZentSound* sound);
  int (*sound_set_rate)(ZentSound* sound, int rate);
  int (*sound_set_volume)(ZentSound* sound, int volume);
  int (*sound_set_pan)(ZentSound* sound, int pan);
  int (*sound_set_loop)(ZentSound* sound, int flag);
  // The play position as an index into the sound's samples.
  int (*sound_position)(ZentSound* sound);
  // Copies count samples into the sound's data at position, wrapping.
  int (*sound_write)(ZentSound* sound, int count, const unsigned char* samples, int position);
};

// Opens the first driver that works; null when audio is already open or no
// driver opens (the game then runs silent).
ZentAudio* zent_audio_open(ZentWindow* window);
// Opens the readback driver: every zent_audio_render mixes frames frames at
// rate Hz, stereo, into memory. Null when audio is already open.
ZentAudio* zent_audio_open_readback(ZentWindow* window, int rate, int frames);
void zent_audio_close(ZentAudio* audio);
int zent_audio_update(ZentAudio* audio);
// frames * 2 bytes (left, right) valid until the next render or the close;
// null unless the readback driver is open.
const unsigned char* zent_audio_render(ZentAudio* audio);
// The open driver's table, or null.
const ZentAudioDriver* zent_audio_driver();

// Each forwards to the open driver and answers its result (0 or null when
// no driver is open or the driver refuses). Free every sound before closing.
ZentSound* zent_sound_create(ZentAudio* audio, int length, const unsigned char* samples, int rate);
void zent_sound_free(ZentSound* sound);
int zent_sound_play(ZentSound* sound);
int zent_sound_set_rate(ZentSound* sound, int rate);
int zent_sound_set_volume(ZentSound* sound, int volume);
int zent_sound_set_pan(ZentSound* sound, int pan);
int zent_sound_set_loop(ZentSound* sound, int flag);
int zent_sound_position(ZentSound* sound);
int zent_sound_write(ZentSound* sound, int count, const unsigned char* samples, int position);

// Whether every operation of a driver table is filled.
bool zent_audio_driver_complete(const ZentAudioDriver* driver);
