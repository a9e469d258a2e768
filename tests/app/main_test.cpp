// The built game run as a child process, copied with its data into a
// temporary folder so that the copy's own folder is its data folder. With
// no display the fatal paths end at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/testing.h"

namespace {

struct RunResult {
  int exit_code;  // -1 when the child did not exit normally
  std::string error;
};

// Runs the program in a forked child and waits for it to end. A null value in the environment list
// unsets that name, and entries are applied in list order, so a later entry for the same name
// wins.
RunResult game_run(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::pair<const char*, const char*>>& environment, const std::string& folder) {
  std::string error_path = folder + "stderr.txt";
  pid_t child = fork();
  if (child == 0) {
    for (const auto& [name, value] : environment) {
      if (value) setenv(name, value, 1);
      else unsetenv(name);
    }
    // O_TRUNC empties the file on each run, so a test that runs the game several times with one
    // folder reads back only the latest run's messages.
    int error = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int none = open("/dev/null", O_WRONLY);
    dup2(error, 2);
    dup2(none, 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit leaves without the exit handlers and stdio flushing of
    // the test process, which the child holds a copy of; the parent then sees 127, which no test
    // expects.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, file_read_all(error_path)};
}

// A copy of the game beside its data archive, and a home of its own.
struct GameCopy : testing::Test {
  // The members below are built from this path in declaration order, so temp has to stay first,
  // and home has to stay ahead of velmora_home.
  TempFolder temp;
  std::string game = temp.path + "game/";
  std::string home = temp.path + "home/";
  std::string velmora_home = home + ".local/share/Velmora/";
  // Both archives are read into memory, so a test can alter or shorten a copy without touching the
  // built file.
  std::string archive = file_read_all(std::string(VELMORA_BUILD_DIR) + "/zzzz.saf");
  std::string sample_track = file_read_all(std::string(VELMORA_BUILD_DIR) + "/quarnridge.saf");
  // The values are bare pointers, so the strings behind them must live until the last run. With
  // both display names unset and SDL held to x11, the game can open no window.
  std::vector<std::pair<const char*, const char*>> environment = {
      {"HOME", nullptr},         {"XDG_DATA_HOME", nullptr}, {"VL_HOME", nullptr},
      {"DISPLAY", nullptr},      {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", "x11"},
      {"ZENT_LOGFILE", nullptr}, {"ZENT_OPTIONS", nullptr},  {"SDL_AUDIODRIVER", "dummy"},
  };

  // Puts the program and the sample track in place but not zzzz.saf: each test writes the archive
  // it wants, or leaves it out.
  void SetUp() override {
    ASSERT_FALSE(archive.empty());
    mkdir(game.c_str(), 0777);
    mkdir(home.c_str(), 0777);
    std::string program = file_read_all(std::string(VELMORA_BUILD_DIR) + "/velmora");
    ASSERT_TRUE(file_write_all(game + "velmora", program));
    // Writing the bytes to a new file doesn't carry over the execute permission, without which
    // execv would fail.
    chmod((game + "velmora").c_str(), 0755);
    // The tracks are found before the window opens.
    ASSERT_TRUE(file_write_all(game + "quarnridge.saf", sample_track));
    // Entry 0 must stay HOME, as it is filled in by position.
    environment[0].second = home.c_str();
  }

  RunResult run(const std::vector<std::string>& arguments) {
    return game_run(game + "velmora", arguments, environment, temp.path);
  }
};

TEST_F(GameCopy, GameDataMustBeTheGenuineArchive) {
  std::string altered = archive;
  // Flips a single bit in the middle and keeps the length, so a check of the size or of the first
  // bytes alone would let this case through.
  altered[altered.size() / 2] ^= 0x20;
  struct Case {
    const char* what;
    const std::string* data;  // null: no archive
    int exit_code;
    bool refused;
  } cases[] = {
      {"altered", &altered, 0, true},
      {"missing", nullptr, 0, true},
      {"cut short", nullptr, 0, true},
      {"genuine, then no window without a display", &archive, 1, false},
  };
  std::string short_archive = archive.substr(0, archive.size() - 1);
  // The shortened copy is made after the table, so its row starts out null and is filled here by
  // index; reordering the rows would break this.
  cases[2].data = &short_archive;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink((game + "zzzz.saf").c_str());
    if (c.data) {
      ASSERT_TRUE(file_write_all(game + "zzzz.saf", *c.data));
    }
    RunResult result = run({});
    // A refusal ends with 0 and the genuine archive with 1, for want of a display, so the message
    // is checked as well.
    EXPECT_EQ(result.exit_code, c.exit_code) << result.error;
    bool refused = result.error.find("Problem starting Velmora: Can't find game data\n") != std::string::npos;
    EXPECT_EQ(refused, c.refused) << result.error;
  }
}

TEST_F(GameCopy, LogLandsInTheHomeFolderWithTimePrefixes) {
  std::string altered = archive;
  // A damaged archive is enough here: the run ends early with 0, but the log has already been
  // opened.
  altered[0] ^= 1;
  ASSERT_TRUE(file_write_all(game + "zzzz.saf", altered));
  RunResult result = run({});
  EXPECT_EQ(result.exit_code, 0);
  std::string log = file_read_all(velmora_home + "lastlog.txt");
  std::regex first("^\\[[0-9]+:[0-9]{2}:[0-9]{2}\\.[0-9]{2}\\] Logfile \"" + velmora_home + "lastlog\\.txt\" opened\n"
                   "\\[[0-9]+:[0-9]{2}:[0-9]{2}\\.[0-9]{2}\\] ZENT 0\\.31\n");
  EXPECT_TRUE(std::regex_search(log, first)) << log;

  // ZENT_LOGFILE wins over the home folder.
  std::string elsewhere = temp.path + "elsewhere.txt";
  // The list already unsets ZENT_LOGFILE; this later entry sets it again in the child.
  environment.push_back({"ZENT_LOGFILE", elsewhere.c_str()});
  // Without removing the first run's log, the last check could not tell whether the second run
  // wrote one there.
  unlink((velmora_home + "lastlog.txt").c_str());
  run({});
  EXPECT_NE(file_read_all(elsewhere).find("Logfile \"" + elsewhere + "\" opened\n"), std::string::npos);
  EXPECT_EQ(access((velmora_home + "lastlog.txt").c_str(), F_OK), -1);
}

TEST_F(GameCopy, CommandLineErrorsEndWithOne) {
  ASSERT_TRUE(file_write_all(game + "zzzz.saf", archive));
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    const char* error;
  } cases[] = {
      {{"--nope"}, 1, "bad option '--nope'\n"},
      {{"one.vldemo", "two.vldemo"}, 1, "Too many files!\n"},
      {{"--lod-scale", "nan"}, 1, "Bad arg for --lod-scale\n"},
      {{"--chase-center", "1,2"}, 1, "Bad arg for --chase-center\n"},
  };
  for (const Case& c : cases) {
    RunResult result = run(c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.arguments[0];
    EXPECT_EQ(result.error, c.error) << c.arguments[0];
  }
}

TEST_F(GameCopy, WithoutATrackItEndsBeforeAnyWindow) {
  ASSERT_TRUE(file_write_all(game + "zzzz.saf", archive));
  unlink((game + "quarnridge.saf").c_str());
  RunResult result = run({"--track", "quarnridge"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.error, "No tracks found\n");
  std::string log = file_read_all(velmora_home + "lastlog.txt");
  EXPECT_EQ(log.find("Creating window"), std::string::npos) << log;
}

TEST_F(GameCopy, OpenHomeShowsTheHomeFolderAndEnds) {
  ASSERT_TRUE(file_write_all(game + "zzzz.saf", archive));
  std::string bin = temp.path + "bin/";
  mkdir(bin.c_str(), 0777);
  // Stands in for the desktop's opener: it writes its first argument, with no newline added, to a
  // file named shown in its own folder.
  ASSERT_TRUE(file_write_all(bin + "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/shown\"\n"));
  chmod((bin + "xdg-open").c_str(), 0755);
  std::string path = bin + ":/usr/bin:/bin";
  environment.push_back({"PATH", path.c_str()});
  // The bad option would end the run with 1 if it were reached, so a 0 shows that --open-home ends
  // the run before it.
  RunResult result = run({"--open-home", "--nope"});
  EXPECT_EQ(result.exit_code, 0) << result.error;
  // The folder is handed over without its closing slash, so the last character is cut off before
  // comparing.
  EXPECT_EQ(file_read_all(bin + "shown"), velmora_home.substr(0, velmora_home.size() - 1));
}

}  // namespace
