// The console in the built game, typed into with xdotool on an X display of
// the test's own (so that no other test's window takes the keys): the
// track info file, a switch and a setting that the settings file keeps, a
// bike setup and a chat line off-line, then an orderly end on SIGTERM.
#include <unistd.h>

#include <string>
#include <vector>

#include "race/track_fixture.h"
#include "typed_game.h"

namespace {

struct ConsoleAcceptance : TrackFixture {};

TEST_F(ConsoleAcceptance, CommandsTypedIntoTheRunningGame) {
  ASSERT_TRUE(program_found("Xvfb") && program_found("xdotool")) << "the acceptance run needs Xvfb and xdotool";
  // The digest as the track loader computes it.
  ASSERT_TRUE(load("quarnridge"));
  char hash[41];
  for (int i = 0; i < 20; i++) snprintf(hash + 2 * i, 3, "%02x", track.digest[i]);
  track_free();

  TypedGame game;
  ASSERT_TRUE(game.display_ready());
  ASSERT_TRUE(game.start({"--track", "quarnridge", "--lock-fps", "32", "--nosound"})) << game.log();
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
  std::string info = file_read_all(game.home + "quarnridge.trackinfo");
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

  std::string setup = file_read_all(game.home + "setups/mine");
  EXPECT_NE(setup.find("stability="), std::string::npos) << setup;
  std::string config = file_read_all(game.home + "config");
  EXPECT_NE(config.find(setup), std::string::npos) << "the setup file is the settings' bike setup block";
  EXPECT_NE(config.find("\ndraw_fps=1\n"), std::string::npos) << config;
  EXPECT_NE(config.find("\nmap_scale=3.000000\n"), std::string::npos) << config;
}

}  // namespace
