// What the player sees and hears, captured: the Screenshot key saves the
// window as "@screenshot%03d.png" in the home folder; "--record-video" writes
// every frame to standard output as a binary PPM image for a video encoder
// reading a pipe; "--record-audio" appends the mixed sound of every physics
// tick to a file. With "--lock-fps" both follow simulated time exactly.
//
// Screenshots: the key press only marks one as due; the pixels are read in
// the next frame that is drawn, after all its drawing and before the frame
// ends, so the file holds what the window shows.
//
// Video: each frame (header and rows, top row first) is built in one buffer
// and written and flushed at once, so a reader always sees whole frames. A
// reader that goes away does not end the game: a broken pipe is ignored and
// a failed or short write ends the stream for the rest of the run, with one
// log line.
//
// Audio: per tick one render of the readback driver, 690 frames of 8-bit
// unsigned stereo (1380 bytes), at 88320 Hz. A write that fails ends the
// recording with one log line.
#pragma once

#include <cstddef>

struct Stream;
struct ZentAudio;

enum {
  AUDIO_TICK_RATE = 88320,  // 690 frames x 128 ticks a second
  AUDIO_TICK_FRAMES = 690,
  AUDIO_TICK_BYTES = 2 * AUDIO_TICK_FRAMES,
};

struct Capture {
  int screenshot_counter;  // the next number once the first screenshot of the run was taken
  int screenshots_due;     // Screenshot presses waiting for a drawn frame
  int video_started;       // the broken pipe is ignored
  int video_ended;         // a write to standard output failed: no more frames
  int audio_ended;         // a write to the recording failed: no more ticks
  unsigned char* video_buffer;  // one frame: the header and the rows
  size_t video_capacity;
  unsigned char* pixels;  // the frame as read, bottom row first
  size_t pixel_capacity;
};

extern Capture capture;

// Where the video frames go: standard output in the game, written and
// flushed; answers the bytes that went out. Tests put their own here.
extern size_t (*video_output)(const void* bytes, size_t length);

// The number of the next screenshot. The first of a run looks at every data
// name that begins with "screenshot" and digits, takes one past the largest
// (a number too large for the counter is left out); later ones count on.
int screenshot_number_next();
// The Screenshot key: one more screenshot due.
void screenshot_request();
// In a drawn frame, before it ends: saves every screenshot due from the
// window's pixels and prints "Saved \"screenshot%03d.png\"" for each written,
// "Can't save \"screenshot%03d.png\"" for each lost.
void screenshots_take(int width, int height);
// Saves pixels (RGB, bottom row first) as screenshot n, with its message; 1
// when written.
int screenshot_save(int n, const unsigned char* pixels, int width, int height);

// Ignores the broken pipe of a reader that went away, so that a write to it
// fails instead of ending the game. Called once when the stream is asked for.
void video_stream_start();
// Reads this frame's pixels and writes the frame; 1 when it went out whole.
int video_frame_write(int width, int height);
// Builds and writes a frame from pixels (RGB, bottom row first).
int video_frame_send(const unsigned char* pixels, int width, int height);

// One tick of the audio recording: one render of the readback driver, and
// its bytes appended to the file when one is open.
void audio_record_tick(ZentAudio* audio, Stream* file);

// For tests: every field back to its state at start.
void capture_reset_for_test();
