// One video frame of 1024 x 768: the window's pixels read back, the frame
// built and written to a pipe whose reader throws it away, against the time
// of a frame at 32 frames per second. Needs a display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <GL/gl.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "app/capture.h"
#include "platform/window.h"

namespace {

int pipe_in = -1;

// One window for every run, in a frame for good; Xvfb may refuse the first
// connections while it starts.
ZentWindow* window_get() {
  static ZentWindow* window = nullptr;
  if (window) return window;
  setenv("ZENT_OPTIONS", "[threaded:off]", 1);
  setenv("ZENT_LOGFILE", "/dev/null", 0);
  for (int attempt = 0; attempt < 20 && !window; attempt++) {
    if (attempt) usleep(100000);
    window = zent_gl_window_open("Velmora", 1024, 768, 24, 8, 24, 0, 0);
  }
  if (window && !zent_frame_begin(window)) window = nullptr;
  return window;
}

size_t pipe_write(const void* bytes, size_t length) {
  const char* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < length) {
    ssize_t n = write(pipe_in, p + done, length - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// range(0): 0 the whole frame, 1 the read-back alone, 2 the frame built and
// written from pixels already read.
void video_frame(benchmark::State& state) {
  ZentWindow* window = window_get();
  if (!window) {
    state.SkipWithError("no window");
    return;
  }
  int ends[2];
  if (pipe(ends) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  pipe_in = ends[1];
  std::thread reader([out = ends[0]] {
    static char sink[1 << 16];
    while (read(out, sink, sizeof sink) > 0) {
    }
  });
  video_output = pipe_write;
  glClearColor(0.2f, 0.6f, 0.8f, 1);
  std::vector<unsigned char> pixels(1024 * 768 * 3);
  int part = static_cast<int>(state.range(0));
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT);
    if (part == 0 && !video_frame_write(1024, 768)) state.SkipWithError("frame not written");
    if (part == 1) glReadPixels(0, 0, 1024, 768, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    if (part == 2 && !video_frame_send(pixels.data(), 1024, 768)) state.SkipWithError("frame not written");
  }
  state.counters["frame_share_at_32fps"] =
      benchmark::Counter(1.0 / 32, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  close(ends[1]);
  reader.join();
  close(ends[0]);
}

}  // namespace

BENCHMARK(video_frame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
