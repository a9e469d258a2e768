// The sample points series played from the menus of the built game, keys
// typed with xdotool on an X display of the test's own: the first event
// entered and stopped by SIGTERM partway (the running order goes into the
// standings), then the game started again and the next event entered, its
// gates picked in reverse order of the first moto. The races run warped
// (100 ticks a frame); the race clock is read through the console, which
// holds the race while it is open.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "race/series.h"
#include "race/track_fixture.h"
#include "typed_game.h"

namespace {

const char PLAYER_NUMBER[] = "77";

struct SeriesAcceptance : TrackFixture {
  TypedGame game;
  std::vector<int> robots;  // the sample series' numbers, in series order

  void SetUp() override {
    TrackFixture::SetUp();
    Stream* stream = stream_open("@quarnridge_cup.series", "rb");
    ASSERT_NE(stream, nullptr);
    Series series;
    int ok = series_read(stream, &series, [](const char* folder) { return strcmp(folder, "quarnridge") == 0 ? 0 : -1; },
                         nullptr);
    stream_close(stream);
    ASSERT_TRUE(ok);
    robots.assign(series.robot_numbers, series.robot_numbers + series.robot_count);
    series_free(&series);
    ASSERT_EQ(std::count(robots.begin(), robots.end(), atoi(PLAYER_NUMBER)), 0);
    file_write_all(game.home + "config", std::string("record=Yes\nnumber=") + PLAYER_NUMBER + "\n");
  }

  void keys(const std::string& names) {
    std::istringstream in(names);
    for (std::string name; in >> name;) {
      game.xdo("key " + name);
      usleep(300000);  // a key a frame: a changed screen takes no second key
    }
  }
  // The game up with its main menu, which holds the start-up race.
  void start() {
    ASSERT_TRUE(game.start({"--track", "quarnridge", "--warp", "--nosound"})) << game.log();
    ASSERT_TRUE(game.wait_for(" MB texture memory used\n")) << game.log();
    usleep(1000000);
  }
  // Main menu, Points Series, the first series, then its Enter Next Event.
  void next_event_enter() {
    keys("Down Down Return");
    keys("Down Return");
    keys("Down Return");
  }
  // Lets the race run until its clock has passed the seconds, then leaves
  // the console open, which holds it. The clock is a key frame's time; the
  // file list that follows pushes the log's buffer to its file. Each wait
  // is sized by the rate the race has run at so far.
  double race_until(double seconds) {
    double time = 0, running = 0, wait = 1;
    for (int probe = 1; probe <= 40 && time < seconds; probe++) {
      auto from = game_process::Clock::now();
      usleep(useconds_t(wait * 1e6));
      keys("t");
      running += std::chrono::duration<double>(game_process::Clock::now() - from).count();
      for (const char* line : {"/addkey", "/listkeys", "/listfiles"}) {
        game.type(line);
        game.xdo("key Return");
      }
      if (!game.wait_for("time = ", size_t(probe), 20)) return -1;
      std::string log = game.log();
      time = atof(log.c_str() + log.rfind("time = ") + 7);  // the newest key is listed last
      if (time >= seconds) break;
      keys("Escape");
      double rate = time > 0 ? time / running : 1;
      wait = std::clamp((seconds - time) / rate * 1.1, 0.3, 5.0);
    }
    return time;
  }

  // The standings file's lines, each as its numbers.
  std::vector<std::vector<int>> standings() const {
    std::vector<std::vector<int>> out;
    std::istringstream in(file_read_all(game.home + "quarnridge_cup.series_standings"));
    for (std::string line; std::getline(in, line);) {
      std::istringstream numbers(line);
      out.emplace_back();
      for (int n; numbers >> n;) out.back().push_back(n);
    }
    return out;
  }
  // The plates of the recorded demo's riders, in slot order.
  std::vector<std::string> demo_plates() const {
    std::istringstream in(file_read_all(game.home + "demos/default.vldemo"));
    std::string format, track, looks, plate, name, empty;
    int riders = 0;
    in >> format >> riders;
    std::getline(in, empty);
    std::getline(in, track);
    std::vector<std::string> out;
    for (int i = 0; i < riders && std::getline(in, looks) && std::getline(in, plate); i++) {
      out.push_back(plate);
      std::getline(in, name);
      std::getline(in, empty);
    }
    return out;
  }
};

TEST_F(SeriesAcceptance, TheSampleSeriesIsRacedAndCarriesOnAfterARestart) {
  ASSERT_TRUE(program_found("Xvfb") && program_found("xdotool")) << "the acceptance run needs Xvfb and xdotool";
  ASSERT_TRUE(game.display_ready());
  const int r = int(robots.size());

  start();
  next_event_enter();
  double time = race_until(20);
  ASSERT_GE(time, 20) << game.log();
  ASSERT_LT(time, 4 * 60) << "the first moto lasts four minutes and a lap";
  EXPECT_EQ(game.stop(), 0);
  std::vector<std::string> want_plates;
  for (int n : robots) want_plates.push_back(std::to_string(n));
  want_plates.push_back(PLAYER_NUMBER);
  EXPECT_EQ(demo_plates(), want_plates) << "the robots in series order, then the player";
  // The running order: every robot placed, the player (not finished) not.
  std::vector<std::vector<int>> lines = standings();
  ASSERT_EQ(lines.size(), 1u) << file_read_all(game.home + "quarnridge_cup.series_standings");
  const std::vector<int> first = lines[0];
  ASSERT_EQ(int(first.size()), r + 1);
  EXPECT_EQ(first[r], r + 1);
  std::vector<int> places(first.begin(), first.begin() + r);
  std::sort(places.begin(), places.end());
  for (int k = 0; k < r; k++) EXPECT_EQ(places[k], k + 1);

  // Again: the series goes on from its first moto, whose last finisher (the
  // player) takes the first gate pick and whose winner the last.
  start();
  next_event_enter();
  ASSERT_GE(race_until(1), 1) << game.log();
  EXPECT_EQ(game.stop(), 0);
  std::vector<int> order(r + 1);
  for (int p = 0; p <= r; p++) order[p] = p;
  std::sort(order.begin(), order.end(), [&](int a, int b) { return first[a] > first[b]; });
  want_plates.clear();
  for (int p : order) want_plates.push_back(p == r ? PLAYER_NUMBER : std::to_string(robots[p]));
  EXPECT_EQ(demo_plates(), want_plates) << "the riders' slots follow the gate picks";
  lines = standings();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], first);
  EXPECT_EQ(int(lines[1].size()), r + 1);
}

}  // namespace
