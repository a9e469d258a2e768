// The real game recording itself on the test display with "--lock-fps": the
// audio recording of two runs of different lengths, the video stream read
// from a pipe, and a reader that goes away in the middle of the stream.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "game_process.h"
#include "support/testing.h"

namespace {

const std::string PROGRAM = std::string(VELMORA_BUILD_DIR) + "/velmora";

struct GameRun {
  pid_t child = -1;
  int video = -1;  // the read end of the game's standard output, with "--record-video"
};

// The game on the sample track at 32 simulated frames a second, with a home
// folder of its own and its standard output on a pipe or /dev/null.
GameRun game_start(const TempFolder& home, const std::vector<std::string>& extra, bool video) {
  int ends[2] = {-1, -1};
  if (video && pipe(ends) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    game_process::home_environment_set(home.path);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    int out = video ? ends[1] : open("/dev/null", O_WRONLY);
    dup2(out, 1);
    if (video) close(ends[0]);
    std::vector<std::string> words = {PROGRAM, "--track", "quarnridge", "--lock-fps", "32"};
    words.insert(words.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(PROGRAM.c_str(), argv.data());
    _exit(127);
  }
  if (video) close(ends[1]);
  return {child, video ? ends[0] : -1};
}

// SIGTERM, then the exit code (-1 when the game did not exit by itself).
int game_stop(pid_t child) {
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits until the file has at least size bytes, or the time runs out.
bool file_reaches(const std::string& path, size_t size, double seconds) {
  auto start = std::chrono::steady_clock::now();
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
    if (file_read_all(path).size() >= size) return true;
    usleep(50000);
  }
  return false;
}

TEST(GameRecordingTest, TwoAudioRecordingsOfTheSameRunAgree) {
  TempFolder first_home, second_home;
  std::string first = first_home.path + "race.raw", second = second_home.path + "race.raw";
  GameRun a = game_start(first_home, {"--record-audio", first}, false);
  GameRun b = game_start(second_home, {"--record-audio", second}, false);
  ASSERT_GT(a.child, 0);
  ASSERT_GT(b.child, 0);
  // About 2 and 3 s of the race.
  bool a_ran = file_reaches(first, 256 * 1380, 60);
  EXPECT_EQ(game_stop(a.child), 0);
  bool b_ran = file_reaches(second, 384 * 1380, 60);
  EXPECT_EQ(game_stop(b.child), 0);
  ASSERT_TRUE(a_ran && b_ran);
  std::string x = file_read_all(first), y = file_read_all(second);
  if (x.size() > y.size()) std::swap(x, y);
  EXPECT_EQ(x.size() % 1380, 0u);
  EXPECT_EQ(y.size() % 1380, 0u);
  EXPECT_EQ(y.compare(0, x.size(), x), 0) << "the shorter run is the start of the longer one";
  EXPECT_NE(y.find_first_not_of('\x80'), std::string::npos) << "the engines are heard";
}

// Reads exactly n bytes from the pipe; false at its end.
bool read_exactly(int fd, std::string* out, size_t n) {
  out->resize(n);
  size_t done = 0;
  while (done < n) {
    ssize_t got = read(fd, out->data() + done, n - done);
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// The next line of a PPM header, without its line feed.
bool read_line(int fd, std::string* line) {
  line->clear();
  char c = 0;
  while (read(fd, &c, 1) == 1) {
    if (c == '\n') return true;
    line->push_back(c);
    if (line->size() > 64) return false;
  }
  return false;
}

// Reads whole frames from the game's standard output until it ends: each a
// "P6" header with the window's size and exactly that many pixels.
struct FrameReader {
  int fd = -1;
  std::atomic<int> frames{0};
  int width = 0, height = 0;
  bool broken = false;  // something that is not a whole frame
  std::string first;    // the pixels of frame 20, for a look
  void run() {
    std::string magic, size, depth, pixels;
    for (;;) {
      if (!read_line(fd, &magic)) return;  // the end, between frames
      int w = 0, h = 0;
      if (magic != "P6" || !read_line(fd, &size) || sscanf(size.c_str(), "%d %d", &w, &h) != 2 ||
          !read_line(fd, &depth) || depth != "255" || w <= 0 || h <= 0 || (frames > 0 && (w != width || h != height))) {
        broken = true;
        return;
      }
      width = w;
      height = h;
      if (!read_exactly(fd, &pixels, static_cast<size_t>(w) * h * 3)) return;  // cut short by the stop
      if (frames == 20) first = pixels;
      frames++;
    }
  }
};

TEST(GameRecordingTest, TheVideoStreamIsWholeFramesInStepWithTheSound) {
  TempFolder home;
  std::string sound = home.path + "race.raw";
  GameRun run = game_start(home, {"--record-video", "--record-audio", sound}, true);
  ASSERT_GT(run.child, 0);
  FrameReader reader;
  reader.fd = run.video;
  std::thread reading([&reader] { reader.run(); });
  auto start = std::chrono::steady_clock::now();
  while (reader.frames < 40 && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < 60)
    usleep(20000);
  EXPECT_EQ(game_stop(run.child), 0);
  reading.join();
  close(run.video);
  ASSERT_GE(reader.frames, 40);
  EXPECT_FALSE(reader.broken) << "after " << reader.frames << " frames";
  // Four ticks of sound for every frame written (the last may have been cut
  // short by the stop).
  size_t recorded = file_read_all(sound).size();
  EXPECT_TRUE(recorded == size_t(reader.frames) * 5520 || recorded == size_t(reader.frames + 1) * 5520)
      << recorded << " bytes for " << reader.frames << " frames";
  EXPECT_NE(reader.first.find_first_not_of(reader.first[0]), std::string::npos) << "the frame shows something";
  // Kept for a look.
  file_write_all(std::string(VELMORA_BUILD_DIR) + "/tests/video_frame_20.ppm",
                 "P6\n" + std::to_string(reader.width) + " " + std::to_string(reader.height) + "\n255\n" +
                     reader.first);
}

TEST(GameRecordingTest, AReaderThatGoesAwayDoesNotEndTheGame) {
  TempFolder home;
  GameRun run = game_start(home, {"--record-video"}, true);
  ASSERT_GT(run.child, 0);
  std::string first;
  ASSERT_TRUE(read_exactly(run.video, &first, 1 << 20));
  close(run.video);
  usleep(1500000);
  int status = 0;
  ASSERT_EQ(waitpid(run.child, &status, WNOHANG), 0) << "the game ended with its reader";
  EXPECT_EQ(game_stop(run.child), 0);
  std::string log = file_read_all(home.path + ".local/share/Velmora/lastlog.txt");
  EXPECT_NE(log.find("Video stream ended"), std::string::npos) << log;
  EXPECT_FALSE(file_read_all(home.path + ".local/share/Velmora/config").empty()) << "the settings were written";
}

}  // namespace
