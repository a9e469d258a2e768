// The built game on the test display: it opens its window on the generated
// data, runs frames until asked to close, and shuts down in order.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <string>

#include "game_process.h"
#include "support/testing.h"

namespace {

// Without and with the message thread, which then owns the window while
// the game draws.
struct GameWindowTest : ::testing::TestWithParam<bool> {};

TEST_P(GameWindowTest, RunsUntilTheCloseRequestThenShutsDown) {
  TempFolder home;
  std::string log_path = home.path + ".local/share/Velmora/lastlog.txt";
  std::string program = std::string(VELMORA_BUILD_DIR) + "/velmora";
  pid_t child = fork();
  if (child == 0) {
    game_process::home_environment_set(home.path);
    // The waveOut-style driver logs its opening and closing.
    setenv("ZENT_OPTIONS", GetParam() ? "[dsnd:no][threaded:on]" : "[dsnd:no]", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    int none = open("/dev/null", O_WRONLY);
    dup2(none, 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);

  // Wait for the window, then let a few frames pass.
  bool opened = false;
  for (int i = 0; i < 400 && !opened; i++) {
    usleep(50000);
    opened = file_read_all(log_path).find("Creating OpenGL context\n") != std::string::npos;
    int status;
    if (waitpid(child, &status, WNOHANG) == child) FAIL() << "ended early: " << file_read_all(log_path);
  }
  ASSERT_TRUE(opened) << file_read_all(log_path);
  usleep(500000);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WNOHANG), 0) << "the frame loop ended by itself";

  kill(child, SIGTERM);
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string log = file_read_all(log_path);
  // Audio opens after the window and closes before it.
  size_t context = log.find("] Creating OpenGL context\n");
  size_t audio = log.find("] Audio opened!\n");
  EXPECT_NE(audio, std::string::npos) << log;
  EXPECT_LT(context, audio) << log;
  size_t closed = log.find("] Audio thread end\n", audio);
  size_t deleting = log.find("] Deleting OpenGL context\n");
  EXPECT_NE(deleting, std::string::npos) << log;
  EXPECT_LT(closed, deleting) << log;
  EXPECT_NE(log.find("] Destroying window\n", deleting), std::string::npos) << log;
  if (GetParam()) {
    EXPECT_NE(log.find("] Message processing thread done\n", deleting), std::string::npos) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(App, GameWindowTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "Threaded" : "Unthreaded");
                         });

}  // namespace
