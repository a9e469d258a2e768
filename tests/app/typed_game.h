// The built game on a display server of the test's own (so that no other
// test's window takes the keys), with xdotool typing into it, for the
// acceptance runs that play the game through its keys.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "game_process.h"

inline bool program_found(const char* name) {
  std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return system(command.c_str()) == 0;
}

struct TypedGame {
  PrivateDisplay display;  // first: the game's DISPLAY
  Game game;
  const std::string& home = game.velmora_home;

  bool display_ready() const { return !display.name.empty(); }
  // 1 once the game's OpenGL is up.
  bool start(const std::vector<std::string>& arguments) { return game.start_on_new_display(arguments, false); }

  // xdotool on the display; 1 on success.
  bool xdo(const std::string& arguments) const {
    std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    return system(command.c_str()) == 0;
  }
  void type(const std::string& text) const { xdo("type --delay 40 '" + text + "'"); }

  std::string log() const { return game.log(); }
  size_t count(const std::string& text) const {
    std::string all = log();
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) n++;
    return n;
  }
  // Waits until done() holds; false when the game ended or the time ran out.
  template <typename Done>
  bool wait_until(Done done, double seconds) {
    auto end = game_process::Clock::now() + std::chrono::duration<double>(seconds);
    while (game_process::Clock::now() < end) {
      if (done()) return true;
      if (!game.running()) return false;
      usleep(50000);
    }
    return false;
  }
  // The log holds the text n times.
  bool wait_for(const std::string& text, size_t n = 1, double seconds = 60) {
    return wait_until([&] { return count(text) >= n; }, seconds);
  }
  // A file below the home folder exists.
  bool wait_for_file(const std::string& name, double seconds = 60) {
    return wait_until([&] { return access((home + name).c_str(), F_OK) == 0; }, seconds);
  }
  // SIGTERM, then the exit code (-1 when killed by a signal).
  int stop() {
    kill(game.child, SIGTERM);
    double seconds;
    return game.wait_exit(&seconds);
  }
};
