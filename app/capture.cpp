/*
 * Reads the window back through OpenGL for PNG screenshots and PPM video frames, and appends
 * rendered sound to a stream. Screenshot requests only raise a count, which screenshots_take works
 * off during a drawn frame, numbering each file through screenshot_number_next. For video,
 * video_frame_write reads the pixels and video_frame_send puts the rows behind a header and hands
 * the whole to video_output. Buffers, counters and the flags that end a stream live in the one
 * global capture and last from frame to frame.
 */
#include "app/capture.h"

#include <GL/gl.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/image_files.h"
#include "files/index.h"
#include "files/stream.h"
#include "files/util.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/system.h"

Capture capture = {};

namespace {

size_t standard_output_write(const void* bytes, size_t length) {
  size_t written = fwrite(bytes, 1, length, stdout);
  // A failed flush counts as nothing written: fwrite may only have filled stdio's buffer, and
  // video_frame_send must see a short count to end the stream.
  if (fflush(stdout) != 0) return 0;
  return written;
}

// The number of a screenshot's name: the digits right after "screenshot",
// or -1 for another name or a number the counter cannot go past.
int screenshot_name_number(const char* name) {
  static const char PREFIX[] = "screenshot";
  if (strncmp(name, PREFIX, sizeof PREFIX - 1) != 0) return -1;
  const char* p = name + sizeof PREFIX - 1;
  if (*p < '0' || *p > '9') return -1;
  int64_t n = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    n = n * 10 + (*p - '0');
    // The margin of 2 is for screenshot_number_next, which uses n + 1 and stores n + 2. Checking
    // after every digit also keeps the 64-bit n from overflowing on a long run of digits.
    if (n > INT_MAX - 2) return -1;
  }
  return static_cast<int>(n);
}

// The window's pixels, RGB, bottom row first.
void pixels_read(unsigned char* pixels, int width, int height) {
  // Rows must be packed without padding. At GL's default alignment of 4, a row 1366 pixels wide
  // takes 4100 bytes instead of 4098 and the read would run past the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
}

// The same in a new buffer; null when none can be had.
unsigned char* window_pixels(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  unsigned char* pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 3));
  if (pixels) pixels_read(pixels, width, height);
  return pixels;
}

}  // namespace

size_t (*video_output)(const void* bytes, size_t length) = standard_output_write;

int screenshot_number_next() {
  if (capture.screenshot_counter > 0) {
    int n = capture.screenshot_counter;
    if (n < INT_MAX) capture.screenshot_counter++;
    return n;
  }
  const char* const* names = file_index_names();
  for (int i = 0; names && names[i]; i++) {
    int n = screenshot_name_number(names[i]);
    if (n > capture.screenshot_counter) capture.screenshot_counter = n;
  }
  // If the largest number found is 7, this shot gets 8 and the counter becomes 9, ready for the
  // next call. With no numbered files the first shot is 1.
  int n = capture.screenshot_counter + 1;
  capture.screenshot_counter += 2;
  return n;
}

void screenshot_request() { capture.screenshots_due++; }

int screenshot_save(int n, const unsigned char* pixels, int width, int height) {
  char data_name[32];
  snprintf(data_name, sizeof data_name, "@screenshot%03d.png", n);
  int saved = pixels && image_write_png_rgb(data_name, pixels, width, height);
  if (saved) console_printf("Saved \"%s\"", data_name + 1);
  else console_printf("Can't save \"%s\"", data_name + 1);
  return saved;
}

void screenshots_take(int width, int height) {
  if (capture.screenshots_due <= 0) return;
  // One read serves every request due, so two presses before a frame give two files with the same
  // picture. If the buffer is null, each request is still used up and reported as lost.
  unsigned char* pixels = window_pixels(width, height);
  for (; capture.screenshots_due > 0; capture.screenshots_due--) {
    screenshot_save(screenshot_number_next(), pixels, width, height);
  }
  free(pixels);
}

void video_stream_start() { zent_broken_pipe_ignore(); }

int video_frame_send(const unsigned char* pixels, int width, int height) {
  if (capture.video_ended || width <= 0 || height <= 0) return 0;
  char header[64];
  int header_length = snprintf(header, sizeof header, "P6\n%d %d\n255\n", width, height);
  size_t row = static_cast<size_t>(width) * 3;
  size_t total = static_cast<size_t>(header_length) + row * static_cast<size_t>(height);
  // The buffer only grows. When realloc fails, the old block and its capacity stay valid, so a
  // later frame can try again.
  if (total > capture.video_capacity) {
    unsigned char* grown = static_cast<unsigned char*>(realloc(capture.video_buffer, total));
    if (!grown) return 0;  // no frame this time
    capture.video_buffer = grown;
    capture.video_capacity = total;
  }
  unsigned char* out = capture.video_buffer;
  memcpy(out, header, static_cast<size_t>(header_length));
  out += header_length;
  // GL gives the bottom row first and PPM wants the top row first, so the rows are copied from
  // last to first.
  for (int y = height - 1; y >= 0; y--, out += row) memcpy(out, pixels + row * static_cast<size_t>(y), row);
  size_t written = video_output(capture.video_buffer, total);
  if (written == total) return 1;
  // Final for the run: after a partial frame the reader could no longer tell where the next header
  // starts.
  capture.video_ended = 1;
  zent_log("Video stream ended: wrote %zu of %zu bytes of a frame to standard output\n", written, total);
  return 0;
}

int video_frame_write(int width, int height) {
  if (capture.video_ended || width <= 0 || height <= 0) return 0;
  // The pixels stay in a buffer of their own from frame to frame.
  size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  if (size > capture.pixel_capacity) {
    unsigned char* grown = static_cast<unsigned char*>(realloc(capture.pixels, size));
    if (!grown) return 0;  // no frame this time
    capture.pixels = grown;
    capture.pixel_capacity = size;
  }
  pixels_read(capture.pixels, width, height);
  return video_frame_send(capture.pixels, width, height);
}

void audio_record_tick(ZentAudio* audio, Stream* file) {
  // Rendered before the checks, so the driver is asked for its tick even when no file is open or
  // the recording has ended.
  const unsigned char* rendered = zent_audio_render(audio);
  if (!file || !rendered || capture.audio_ended) return;
  if (stream_write(file, rendered, AUDIO_TICK_BYTES) == AUDIO_TICK_BYTES) return;
  capture.audio_ended = 1;
  zent_log("Audio recording ended: a tick could not be written\n");
}

void capture_reset_for_test() {
  free(capture.video_buffer);
  free(capture.pixels);
  capture = Capture{};
  video_output = standard_output_write;
}
