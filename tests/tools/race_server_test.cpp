// The race server program's command line: its help, a wrong option, and a
// data folder without the track. Its races are tried against the real game
// in tests/net/gl_online_test.cpp.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/testing.h"

namespace {

struct ServerRun {
  int status;
  std::string out;  // standard output and standard error
};

ServerRun server_run(const std::string& environment, const std::string& options) {
  std::string command = environment + " " + VELMORA_BUILD_DIR + "/tools/velmora_race_server " + options + " 2>&1";
  ServerRun run{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char block[4096];
  size_t n;
  while ((n = fread(block, 1, sizeof block, pipe)) > 0) run.out.append(block, n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(RaceServerProgram, HelpListsTheOptions) {
  ServerRun help = server_run("", "--help");
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--track", "--digest", "--laps", "--duration", "--drop", "--slot", "--start", "--rider",
                             "--relay", "--ride", "--chat", "--seconds", "--help", "velmora --connect 127.0.0.1:",
                             "VL_HOME", "VELMORA_SERVER_PASSWORD"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option << "\n" << help.out;
  ServerRun wrong = server_run("", "--bogus");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out.find("usage:"), 0u) << wrong.out;
}

TEST(RaceServerProgram, SaysWhenTheTrackIsNotInTheData) {
  TempFolder empty;
  std::string environment = "VL_HOME=" + empty.path + " HOME=" + empty.path + " XDG_DATA_HOME=";
  ServerRun run = server_run(environment, "--seconds 1");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("can't load track 'quarnridge'"), std::string::npos) << run.out;
  // A digest given on the command line needs no data.
  run = server_run(environment, "--digest " + std::string(40, '0') + " --seconds 0.1");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("listening on 127.0.0.1:"), std::string::npos) << run.out;
}

}  // namespace
