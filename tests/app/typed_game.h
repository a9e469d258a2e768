// The built game on an X display of the test's own (so that no other
// test's window takes the keys), with xdotool typing into it, for the
// acceptance runs that play the game through its keys.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/testing.h"

namespace typed_game {

using Clock = std::chrono::steady_clock;

inline bool program_found(const char* name) {
  std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return system(command.c_str()) == 0;
}

// A private X display, the game on it, and xdotool typing into it.
struct TypedGame {
  std::string home, log_path, error_path;
  pid_t display_pid = -1, game_pid = -1;
  int display = -1;

  ~TypedGame() {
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

}  // namespace typed_game

using typed_game::TypedGame;
using typed_game::program_found;
