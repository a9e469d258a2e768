// The console in the built game, typed into with xdotool on an X display of
// the test's own (so that no other test's window takes the keys): the
// track info file, a switch and a setting that the settings file keeps, a
// bike setup and a chat line off-line, then an orderly end on SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "race/track_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

bool program_found(const char* name) {
  std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return system(command.c_str()) == 0;
}

// A private X display, the game on it, and xdotool typing into it.
struct ConsoleGame {
  std::string home, log_path, error_path;
  pid_t display_pid = -1, game_pid = -1;
  int display = -1;

  ~ConsoleGame() {
    for (pid_t* pid : {&game_pid, &display_pid})
      if (*pid > 0) {
        kill(*pid, SIGKILL);
        waitpid(*pid, nullptr, 0);
      }
  }

  bool display_start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    display_pid = fork();
    if (display_pid == 0) {
      close(fds[0]);
      int none = open("/dev/null", O_WRONLY);
      dup2(none, 1);
      dup2(none, 2);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char text[16] = {};
    ssize_t got = read(fds[0], text, sizeof text - 1);
    close(fds[0]);
    if (got <= 0) return false;
    display = atoi(text);
    return true;
  }
  std::string display_name() const { return ":" + std::to_string(display); }

  void game_start(const std::vector<std::string>& arguments) {
    std::string program = std::string(VELMORA_BUILD_DIR) + "/velmora";
    game_pid = fork();
    if (game_pid == 0) {
      setenv("DISPLAY", display_name().c_str(), 1);
      setenv("SDL_VIDEODRIVER", "x11", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      unsetenv("ZENT_LOGFILE");
      unsetenv("ZENT_OPTIONS");
      int none = open("/dev/null", O_WRONLY);
      int error = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(none, 1);
      dup2(error, 2);
      std::vector<char*> argv = {const_cast<char*>(program.c_str())};
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }

  // xdotool on the private display; 1 on success.
  bool xdo(const std::string& arguments) const {
    std::string command = "DISPLAY=" + display_name() + " xdotool " + arguments + " >/dev/null 2>&1";
    return system(command.c_str()) == 0;
  }
  void type(const std::string& text) const { xdo("type --delay 40 '" + text + "'"); }

  std::string log() const { return file_read_all(log_path); }
  size_t count(const std::string& text) const {
    std::string all = log();
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) n++;
    return n;
  }
  // Waits until the log holds the text n times; false when the game ended
  // or the time ran out.
  bool wait_for(const std::string& text, size_t n = 1, double seconds = 60) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      if (count(text) >= n) return true;
      if (waitpid(game_pid, nullptr, WNOHANG) == game_pid) {
        game_pid = -1;
        return false;
      }
      usleep(50000);
    }
    return false;
  }
  bool wait_for_file(const std::string& name, double seconds = 60) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      if (access((home + name).c_str(), F_OK) == 0) return true;
      if (waitpid(game_pid, nullptr, WNOHANG) == game_pid) {
        game_pid = -1;
        return false;
      }
      usleep(50000);
    }
    return false;
  }
  int stop() {
    kill(game_pid, SIGTERM);
    int status = 0;
    waitpid(game_pid, &status, 0);
    game_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

struct ConsoleAcceptance : TrackFixture {};

TEST_F(ConsoleAcceptance, CommandsTypedIntoTheRunningGame) {
  ASSERT_TRUE(program_found("Xvfb") && program_found("xdotool")) << "the acceptance run needs Xvfb and xdotool";
  // The digest as the track loader computes it.
  ASSERT_TRUE(load("quarnridge"));
  char hash[41];
  for (int i = 0; i < 20; i++) snprintf(hash + 2 * i, 3, "%02x", track.digest[i]);
  track_free();

  ConsoleGame game;
  game.home = home;
  game.log_path = home + "lastlog.txt";
  game.error_path = folder.path + "stderr.txt";
  ASSERT_TRUE(game.display_start());
  game.game_start({"--track", "quarnridge", "--lock-fps", "32", "--nosound"});
  // The race stands once its textures are counted; the frames run soon after.
  ASSERT_TRUE(game.wait_for(" MB texture memory used\n")) << game.log();
  usleep(1000000);
  game.xdo("key Escape");  // the main menu is up at start
  usleep(500000);
  game.xdo("key t");  // the Chat key
  usleep(500000);

  // The log reaches its file in blocks while the race runs: the files the
  // commands write tell how far the game has got.
  game.type("/savetrackinfo");
  game.xdo("key Return");
  ASSERT_TRUE(game.wait_for_file("quarnridge.trackinfo")) << game.log();
  for (const char* line : {"/togglefps", "/mapscale 3", "/writesetup mine"}) {
    game.type(line);
    game.xdo("key Return");
  }
  ASSERT_TRUE(game.wait_for_file("setups/mine")) << game.log();
  // Chat is taken once two seconds of the game's clock have passed since
  // the last line (and since the start). A line refused meanwhile stays on
  // the command line, so the command typed after it becomes chat too and
  // writes nothing: its file tells whether "hello" went.
  bool sent = false;
  for (int attempt = 0; attempt < 20 && !sent; attempt++) {
    usleep(1000000);
    game.type("hello");
    game.xdo("key Return");
    std::string probe = "chat" + std::to_string(attempt);
    game.type("/writesetup " + probe);
    game.xdo("key Return");
    sent = game.wait_for_file("setups/" + probe, 3);
    if (!sent) game.xdo("key --repeat 40 BackSpace");
  }
  ASSERT_TRUE(sent) << game.log();
  game.xdo("key Escape");
  usleep(300000);
  EXPECT_EQ(game.stop(), 0);
  std::string log = game.log();
  for (const char* line : {"Track info saved to quarnridge.trackinfo", "FPS display ON", "Map scale set to 3.000000",
                           "Setup written", "Not connected to server"})
    EXPECT_NE(log.find(std::string("] ") + line + "\n"), std::string::npos) << line << "\n" << log;

  std::vector<std::string> lines;
  std::string info = file_read_all(home + "quarnridge.trackinfo");
  for (size_t at = 0; at < info.size();) {
    size_t end = info.find('\n', at);
    lines.push_back(info.substr(at, end - at));
    at = end == std::string::npos ? info.size() : end + 1;
  }
  ASSERT_EQ(lines.size(), 6u) << info;
  EXPECT_EQ(lines[0], "dir=quarnridge");
  EXPECT_EQ(lines[1], "longname=Quarn Ridge");
  EXPECT_EQ(lines[2].rfind("firstlap=", 0), 0u);
  EXPECT_EQ(lines[3].rfind("normallap=", 0), 0u);
  EXPECT_EQ(lines[4].rfind("gatecount=", 0), 0u);
  EXPECT_EQ(lines[5], std::string("hash=") + hash);

  std::string setup = file_read_all(home + "setups/mine");
  EXPECT_NE(setup.find("stability="), std::string::npos) << setup;
  std::string config = file_read_all(home + "config");
  EXPECT_NE(config.find(setup), std::string::npos) << "the setup file is the settings' bike setup block";
  EXPECT_NE(config.find("\ndraw_fps=1\n"), std::string::npos) << config;
  EXPECT_NE(config.find("\nmap_scale=3.000000\n"), std::string::npos) << config;
}

}  // namespace
