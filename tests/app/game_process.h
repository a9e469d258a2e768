// The built game as the acceptance runs start it: a process of its own in a
// home folder of its own ($HOME in a temporary folder), its log read back,
// and a display server of the test's own for runs that type keys into it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testing.h"

namespace game_process {

using Clock = std::chrono::steady_clock;

// In a forked child before it runs the game: home is its $HOME and the
// only place it finds its settings and writes its log.
inline void home_environment_set(const std::string& home) {
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("VL_HOME");
  unsetenv("ZENT_LOGFILE");
}

struct Game {
  TempFolder temp;
  std::string home = temp.path + "home/";
  std::string velmora_home = home + ".local/share/Velmora/";
  std::string log_path = velmora_home + "lastlog.txt";
  pid_t child = -1;

  Game() { std::filesystem::create_directories(velmora_home); }
  ~Game() {
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }

  void start(const std::vector<std::string>& arguments, bool threaded) {
    std::string program = std::string(VELMORA_BUILD_DIR) + "/velmora";
    std::string error_path = temp.path + "stderr.txt";
    unlink(log_path.c_str());  // a log of an earlier run is no sign of this one
    child = fork();
    if (child == 0) {
      home_environment_set(home);
      setenv("SDL_VIDEODRIVER", "x11", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      if (threaded)
        setenv("ZENT_OPTIONS", "[threaded:on]", 1);
      else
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
  // Starts the game on a display server that was just started, which under
  // load may refuse the first connections ("x11 not available"): the game is
  // started again until its OpenGL is up. 1 once it is.
  bool start_on_new_display(const std::vector<std::string>& arguments, bool threaded) {
    for (int attempt = 0; attempt < 10; attempt++) {
      if (attempt) usleep(200000);
      start(arguments, threaded);
      if (wait_for("] GL_EXTENSIONS: ")) return true;
      if (log().find("x11 not available") == std::string::npos) return false;
    }
    return false;
  }
  std::string log() const { return file_read_all(log_path); }
  // Waits for a text in the log; false when the game ended or time ran out.
  bool wait_for(const std::string& text, double seconds = 30) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      if (log().find(text) != std::string::npos) return true;
      if (waitpid(child, nullptr, WNOHANG) == child) {
        child = -1;
        return false;
      }
      usleep(20000);
    }
    return false;
  }
  bool running() { return waitpid(child, nullptr, WNOHANG) == 0; }
  // The exit code once the game has ended (-1 when killed by a signal), and
  // the seconds it took.
  int wait_exit(double* seconds) {
    auto begun = Clock::now();
    int status = 0;
    waitpid(child, &status, 0);
    child = -1;
    *seconds = std::chrono::duration<double>(Clock::now() - begun).count();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// A display server of the test's own, 1024 x 768, so that the keys and the
// pointer reach the game alone while other tests' windows come and go; the
// test's DISPLAY points at it for its lifetime.
struct PrivateDisplay {
  pid_t server = -1;
  std::string name;
  std::string saved = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  PrivateDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    server = fork();
    if (server == 0) {
      close(fds[0]);
      int none = open("/dev/null", O_WRONLY);
      dup2(none, 1);
      dup2(none, 2);
      std::string fd = std::to_string(fds[1]);
      // -noreset: a server that starts over when its last client leaves
      // turns away the clients that come meanwhile, such as the game right
      // after the readiness probe below.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char number[32] = {};
    ssize_t n = read(fds[0], number, sizeof number - 1);  // the server writes its number once it is ready
    close(fds[0]);
    if (n <= 0) return;
    name = ":" + std::string(number, strcspn(number, "\n"));
    setenv("DISPLAY", name.c_str(), 1);
    // A server that has just said it is ready may still turn the first
    // clients away on a loaded machine: wait until one gets in.
    for (int tries = 0; tries < 100; tries++) {
      if (system("xdotool getdisplaygeometry >/dev/null 2>&1") == 0) break;
      usleep(100000);
    }
  }
  ~PrivateDisplay() {
    if (saved.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", saved.c_str(), 1);
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
  }
};

}  // namespace game_process

using game_process::Game;
using game_process::PrivateDisplay;
