// The real game on the test display against the race server program: it
// connects with its password, takes the race on quarnridge with three
// remote riders, says goodbye once on SIGTERM and ends with 0, and the
// password is nowhere in what it wrote nor left in its command line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testing.h"

namespace {

const char PASSWORD[] = "Tr4ck-s3cret";

struct Child {
  pid_t pid = -1;
  int out = -1;  // its standard output, when read
};

// Starts a program with extra environment entries ("NAME=" unsets NAME); its
// standard output goes to a pipe when piped, else to /dev/null.
Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, bool piped) {
  int fds[2] = {-1, -1};
  if (piped && pipe(fds) != 0) return {};
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    for (const std::string& e : env) {
      if (e.back() == '=')
        unsetenv(e.substr(0, e.size() - 1).c_str());
      else
        putenv(const_cast<char*>(e.c_str()));
    }
    int out = piped ? fds[1] : open("/dev/null", O_WRONLY);
    dup2(out, 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (piped) {
    close(fds[1]);
    child.out = fds[0];
  }
  return child;
}

std::string read_all(int fd) {
  std::string text;
  char block[4096];
  ssize_t n;
  while ((n = read(fd, block, sizeof block)) > 0) text.append(block, static_cast<size_t>(n));
  return text;
}

// A line of the program's output, or "" when none comes within the seconds.
std::string read_line(int fd, double seconds = 30) {
  std::string line;
  char c;
  for (;;) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(seconds * 1000)) != 1 || read(fd, &c, 1) != 1) return "";
    if (c == '\n') return line;
    line += c;
  }
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

struct OnlineGame {
  TempFolder home;
  TempFolder server_log;  // the server program's own log, away from the pipe
  std::string log_path = home.path + ".local/share/Velmora/lastlog.txt";
  std::string build = VELMORA_BUILD_DIR;
  Child server, game;
  int port = 0;

  void server_start() {
    server_start_with({"--ride", "--drop", "640", "--rider", "1:yz250(2012)/11/Ada", "--rider", "2:kx125/22/Bo",
                       "--rider", "3:rm250/33/Cy", "--seconds", "60"},
                      {"VL_HOME=" + build, std::string("VELMORA_SERVER_PASSWORD=") + PASSWORD});
  }
  void server_start_with(const std::vector<std::string>& options, const std::vector<std::string>& env) {
    std::vector<std::string> args = {build + "/tools/velmora_race_server"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<std::string> all_env = {"ZENT_LOGFILE=" + server_log.path + "server-log.txt"};
    all_env.insert(all_env.end(), env.begin(), env.end());
    server = spawn(args, all_env, true);
    ASSERT_GT(server.pid, 0);
    std::string line = read_line(server.out);
    size_t at = line.find("listening on 127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << line;
    ASSERT_EQ(sscanf(line.c_str() + at, "listening on 127.0.0.1:%d", &port), 1) << line;
    std::string connect = read_line(server.out);
    EXPECT_EQ(connect, "Connect with: velmora --connect 127.0.0.1:" + std::to_string(port));
  }
  void game_start(const std::vector<std::string>& extra, const std::vector<std::string>& env) {
    std::vector<std::string> args = {build + "/velmora", "--connect", "127.0.0.1:" + std::to_string(port), "--nosound"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<std::string> all_env = {"HOME=" + home.path, "XDG_DATA_HOME=", "VL_HOME=", "ZENT_LOGFILE=",
                                        "SDL_AUDIODRIVER=dummy"};
    all_env.insert(all_env.end(), env.begin(), env.end());
    game = spawn(args, all_env, false);
    ASSERT_GT(game.pid, 0);
  }
  int game_stop() {
    kill(game.pid, SIGTERM);
    int status = 0;
    waitpid(game.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string server_stop() {
    kill(server.pid, SIGTERM);
    std::string out = read_all(server.out);
    waitpid(server.pid, nullptr, 0);
    close(server.out);
    return out;
  }
  ~OnlineGame() {
    if (game.pid > 0) kill(game.pid, SIGKILL);
    if (server.pid > 0) kill(server.pid, SIGKILL);
  }
  // Every file the game left in its home folder, read whole.
  std::string home_contents() {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path)) {
      if (entry.is_regular_file()) all += file_read_all(entry.path().string());
    }
    return all;
  }
};

TEST(OnlineGame, RacesWithThePasswordFromTheEnvironmentAndSaysGoodbyeOnce) {
  OnlineGame run;
  ASSERT_NO_FATAL_FAILURE(run.server_start());
  ASSERT_NO_FATAL_FAILURE(run.game_start({}, {std::string("VELMORA_PASSWORD=") + PASSWORD}));
  // The server says when its client is ready to race; the game's log is
  // read once the game has ended and flushed it.
  if (read_line(run.server.out, 40) != "racing") {
    run.game_stop();
    FAIL() << file_read_all(run.log_path) << run.server_stop();
  }
  // Racing a moment, then the window's owner ends it.
  usleep(500000);
  EXPECT_EQ(run.game_stop(), 0);
  std::string server_out = run.server_stop();

  std::string log = file_read_all(run.log_path);
  for (const char* line : {"] Contacting server\n", "] Sending client info\n", "] Sending track acknowledgment\n",
                           "] Sending bike acknowledgment 1\n", "] Sending bike acknowledgment 3\n", "] 3 laps\n",
                           "] Disconnecting\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
  }
  EXPECT_EQ(log.find("Client track modified"), std::string::npos) << log;
  EXPECT_EQ(count_of(server_out, "disconnect 9 bytes\n"), 1) << server_out;
  EXPECT_EQ(count_of(server_out, "disconnect "), 1) << server_out;
  EXPECT_NE(server_out.find("received 11 "), std::string::npos) << server_out;
  EXPECT_EQ(run.home_contents().find(PASSWORD), std::string::npos);
}

// Started with no options, as the README has a new player do, the server
// finds the game data beside the build and announces the digest the game
// computes for the shipped track: the game races instead of answering
// "Client track modified".
TEST(OnlineGame, TheServerWithNoOptionsServesTheShippedTrack) {
  OnlineGame run;
  ASSERT_NO_FATAL_FAILURE(
      run.server_start_with({}, {"VL_HOME=", "HOME=" + run.home.path, "XDG_DATA_HOME=", "VELMORA_SERVER_PASSWORD="}));
  ASSERT_NO_FATAL_FAILURE(run.game_start({}, {}));
  std::string line = read_line(run.server.out, 40);
  EXPECT_EQ(run.game_stop(), 0);
  run.server_stop();
  std::string log = file_read_all(run.log_path);
  EXPECT_EQ(line, "racing") << log;
  EXPECT_EQ(log.find("Client track modified"), std::string::npos) << log;
  EXPECT_NE(log.find("] 3 laps\n"), std::string::npos) << log;
}

TEST(OnlineGame, APasswordOnTheCommandLineIsBlankedThere) {
  OnlineGame run;
  ASSERT_NO_FATAL_FAILURE(run.server_start());
  ASSERT_NO_FATAL_FAILURE(run.game_start({"--password", PASSWORD}, {}));
  ASSERT_EQ(read_line(run.server.out, 40), "racing");
  std::string command_line = file_read_all("/proc/" + std::to_string(run.game.pid) + "/cmdline");
  EXPECT_NE(command_line.find("--connect"), std::string::npos);
  EXPECT_EQ(command_line.find(PASSWORD), std::string::npos);
  EXPECT_EQ(run.game_stop(), 0);
  run.server_stop();
  EXPECT_EQ(run.home_contents().find(PASSWORD), std::string::npos);
}

}  // namespace
