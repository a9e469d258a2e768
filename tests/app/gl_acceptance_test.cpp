// The built game on the test display, in a home folder of its own, without
// and with the message thread: it starts on the sample track, runs frames,
// and ends in order on SIGTERM or on the window's close button, writing its
// settings safely; and played from its own window with keys typed by
// xdotool: a race started from the menus, a setting changed, the game quit
// from the exit screen.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>

#include <fcntl.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "assets/image_files.h"
#include "game_process.h"
#include "support/testing.h"

namespace {

using Clock = std::chrono::steady_clock;

// The few Xlib calls the tests make, looked up at run time so that the
// tests need no link to the X library.
struct Xlib {
  void* library = dlopen("libX11.so.6", RTLD_NOW);
  Display* (*open_display)(const char*) = nullptr;
  int (*close_display)(Display*) = nullptr;
  Window (*default_root)(Display*) = nullptr;
  Atom (*intern_atom)(Display*, const char*, Bool) = nullptr;
  Status (*query_tree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
  int (*get_property)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*, unsigned long*,
                      unsigned char**) = nullptr;
  Status (*get_attributes)(Display*, Window, XWindowAttributes*) = nullptr;
  Status (*send_event)(Display*, Window, Bool, long, XEvent*) = nullptr;
  int (*flush)(Display*) = nullptr;
  int (*free)(void*) = nullptr;
  XImage* (*get_image)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
  using ErrorHandler = int (*)(Display*, XErrorEvent*);
  ErrorHandler (*set_error_handler)(ErrorHandler) = nullptr;

  template <typename F>
  void get(F* f, const char* name) {
    *f = reinterpret_cast<F>(dlsym(library, name));
  }
  Xlib() {
    if (!library) return;
    get(&open_display, "XOpenDisplay");
    get(&close_display, "XCloseDisplay");
    get(&default_root, "XDefaultRootWindow");
    get(&intern_atom, "XInternAtom");
    get(&query_tree, "XQueryTree");
    get(&get_property, "XGetWindowProperty");
    get(&get_attributes, "XGetWindowAttributes");
    get(&send_event, "XSendEvent");
    get(&flush, "XFlush");
    get(&free, "XFree");
    get(&get_image, "XGetImage");
    get(&set_error_handler, "XSetErrorHandler");
    // Other tests' windows on the shared display come and go while the
    // tree is walked: a request on a window that has just gone fails, and
    // must not end the test (Xlib's own handler exits).
    if (set_error_handler) set_error_handler([](Display*, XErrorEvent*) { return 0; });
  }
  ~Xlib() {
    if (library) dlclose(library);
  }

  // The top window whose _NET_WM_PID is pid (SDL sets it), or 0.
  Window window_of(Display* display, pid_t pid, Window under) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!query_tree(display, under, &root, &parent, &children, &count)) return 0;
    Atom pid_atom = intern_atom(display, "_NET_WM_PID", False);
    Window found = 0;
    for (unsigned i = 0; i < count && !found; i++) {
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* data = nullptr;
      if (get_property(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                       &data) == Success &&
          data && items == 1 && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid))
        found = children[i];
      if (data) free(data);
      if (!found) found = window_of(display, pid, children[i]);
    }
    if (children) free(children);
    return found;
  }
  // The game's window once it is mapped, polled for up to 5 s; 0 if none.
  Window window_waited(Display* display, pid_t pid) {
    Window window = 0;
    for (int i = 0; i < 100 && !window; i++, usleep(50000)) window = window_of(display, pid, default_root(display));
    return window;
  }
};

struct AcceptanceTest : testing::TestWithParam<bool> {};

std::string binding_block() {
  return "throttle_key=(k)x\nfront_brake_key=(k)c\nrear_brake_key=(k)v\nleft_key=(k)left\nright_key=(k)right\n"
         "clutch_key=(k)z\nupshift_key=(k)up\ndownshift_key=(k)down\ndab_key=(k)right ctrl\nback_up_key=(k)b\n"
         "lean_forward_key=(k)n\nlean_backward_key=(k)m\npause_key=(k)pause\nstep_key=(k).\n"
         "rewind_key=(k)\\\nskip_key=(k)/\nprev_key=(k)[\nnext_key=(k)]\nconsole_key=(k)t\nscreenshot_key=(k)s\n";
}

// What every orderly end leaves: the shut-down's order in the log and the
// settings file written whole.
void orderly_end_expected(const Game& game) {
  std::string log = game.log();
  size_t deallocating = log.find("] Deallocating bikes\n");
  size_t finished = log.find("] Finished deallocating bikes\n");
  size_t context = log.find("] Deleting OpenGL context\n");
  EXPECT_NE(deallocating, std::string::npos) << log;
  EXPECT_LT(deallocating, finished) << log;
  EXPECT_LT(finished, context) << log;
  std::string config = file_read_all(game.velmora_home + "config");
  EXPECT_NE(config.find("track=quarnridge\n"), std::string::npos) << config;
  EXPECT_NE(config.find(binding_block()), std::string::npos) << config;
  EXPECT_FALSE(std::filesystem::exists(game.velmora_home + "config.tmp"));
}

TEST_P(AcceptanceTest, RunsTheSampleTrackAndEndsOnSigterm) {
  Game game;
  game.start({"--track", "quarnridge", "--lock-fps", "32", "--debug"}, GetParam());
  ASSERT_TRUE(game.wait_for("] GL_EXTENSIONS: ")) << game.log();
  usleep(1500000);
  ASSERT_TRUE(game.running()) << game.log();
  kill(game.child, SIGTERM);
  double seconds;
  EXPECT_EQ(game.wait_exit(&seconds), 0);
  // The 1 s pause at the end, and not much more.
  EXPECT_GE(seconds, 1.0);
  EXPECT_LT(seconds, 8.0);
  std::string log = game.log();
  EXPECT_NE(log.find("] quarnridge -> Quarn Ridge\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("databuild-staging"), std::string::npos) << log;
  for (const char* line : {"] GL_VENDOR: ", "] GL_RENDERER: ", "] GL_VERSION: ", "] GL_EXTENSIONS: "})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  orderly_end_expected(game);
}

TEST_P(AcceptanceTest, TheCloseButtonEndsItTheSameWay) {
  Xlib x;
  ASSERT_NE(x.library, nullptr);
  Game game;
  game.start({"--track", "quarnridge", "--lock-fps", "32"}, GetParam());
  ASSERT_TRUE(game.wait_for("] GL_EXTENSIONS: ")) << game.log();
  usleep(500000);
  Display* display = x.open_display(nullptr);
  ASSERT_NE(display, nullptr);
  Window window = x.window_waited(display, game.child);
  ASSERT_NE(window, 0u);
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = x.intern_atom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(x.intern_atom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  x.send_event(display, window, False, NoEventMask, &event);
  x.flush(display);
  x.close_display(display);
  double seconds;
  EXPECT_EQ(game.wait_exit(&seconds), 0);
  EXPECT_LT(seconds, 8.0);
  orderly_end_expected(game);
}

// A windowed start from the settings file at the size of the command line;
// "--depth 512" gives colour bits only, never the fullscreen bit.
TEST_P(AcceptanceTest, AWindowedStartWritesANewSettingsFile) {
  Xlib x;
  ASSERT_NE(x.library, nullptr);
  Game game;
  std::string config_path = game.velmora_home + "config";
  ASSERT_TRUE(file_write_all(config_path, "video_mode=Windowed\nthrottle_key=(k)q\nnot_a_setting=7\n"));
  struct stat before;
  ASSERT_EQ(stat(config_path.c_str(), &before), 0);
  game.start({"--track", "quarnridge", "--width", "800", "--height", "600", "--depth", "512"}, GetParam());
  ASSERT_TRUE(game.wait_for("] GL_EXTENSIONS: ")) << game.log();
  usleep(500000);
  Display* display = x.open_display(nullptr);
  ASSERT_NE(display, nullptr);
  Window window = x.window_waited(display, game.child);
  ASSERT_NE(window, 0u);
  XWindowAttributes attributes;
  ASSERT_TRUE(x.get_attributes(display, window, &attributes));
  EXPECT_EQ(attributes.width, 800);
  EXPECT_EQ(attributes.height, 600);
  x.close_display(display);
  kill(game.child, SIGTERM);
  double seconds;
  EXPECT_EQ(game.wait_exit(&seconds), 0);
  std::string config = file_read_all(config_path);
  for (const char* line : {"xres=800\n", "yres=600\n", "video_mode=Windowed\n", "throttle_key=(k)q\n"})
    EXPECT_NE(config.find(line), std::string::npos) << line << config;
  EXPECT_EQ(config.find("not_a_setting"), std::string::npos);
  struct stat after;
  ASSERT_EQ(stat(config_path.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file put in place, not the old one rewritten

  // With a folder in the way of the temporary file the old settings stay,
  // and the log says they were not saved.
  std::filesystem::create_directory(game.velmora_home + "config.tmp");
  game.start({"--track", "quarnridge", "--width", "640"}, GetParam());
  ASSERT_TRUE(game.wait_for("] GL_EXTENSIONS: ")) << game.log();
  kill(game.child, SIGTERM);
  EXPECT_EQ(game.wait_exit(&seconds), 0);
  EXPECT_EQ(file_read_all(config_path), config);
  EXPECT_NE(game.log().find("] Settings not saved\n"), std::string::npos) << game.log();
}

// A demo named on the command line that cannot be played says so, and the
// game runs on without it: a file that is not there, a torn header.
TEST(PlayAcceptanceTest, ADemoThatCannotBePlayedSaysSoAndTheGameRunsOn) {
  Game game;
  std::string torn = game.velmora_home + "torn.vldemo";
  ASSERT_TRUE(file_write_all(torn, "VL06 1 0"));
  for (const std::string& demo : {std::string("/nonexistent/x.vldemo"), torn}) {
    game.start({demo, "--nosound"}, false);
    ASSERT_TRUE(game.wait_for("] GL_EXTENSIONS: ")) << game.log();
    usleep(500000);
    ASSERT_TRUE(game.running()) << game.log();
    kill(game.child, SIGTERM);
    double seconds;
    EXPECT_EQ(game.wait_exit(&seconds), 0);
    std::string log = game.log();
    size_t said = log.find("] Can't play demo " + demo + "\n");
    EXPECT_NE(said, std::string::npos) << log;
    EXPECT_EQ(log.find("Can't play demo", said + 3), std::string::npos) << "said once: " << log;
  }
}

// A settings file asking for a window no screen can show: the window takes
// the screen's size, one log line names the settings, and the game runs and
// keeps the size its window got. Nothing waits for a click.
TEST_P(AcceptanceTest, AnImpossibleWindowSizeFallsBackToTheScreen) {
  Xlib x;
  ASSERT_NE(x.library, nullptr);
  Display* display = x.open_display(nullptr);
  ASSERT_NE(display, nullptr);
  XWindowAttributes screen;
  ASSERT_TRUE(x.get_attributes(display, x.default_root(display), &screen));
  std::string fitted = std::to_string(screen.width) + "x" + std::to_string(screen.height);
  for (std::string size : {"100000", "2147483647"}) {
    SCOPED_TRACE(size);
    Game game;
    std::string config_path = game.velmora_home + "config";
    ASSERT_TRUE(file_write_all(config_path, "video_mode=Windowed\nxres=" + size + "\nyres=" + size + "\n"));
    game.start({"--track", "quarnridge"}, GetParam());
    ASSERT_TRUE(game.wait_for("] GL_EXTENSIONS: ")) << game.log();
    Window window = x.window_waited(display, game.child);
    ASSERT_NE(window, 0u);
    XWindowAttributes attributes;
    ASSERT_TRUE(x.get_attributes(display, window, &attributes));
    EXPECT_EQ(attributes.width, screen.width);
    EXPECT_EQ(attributes.height, screen.height);
    ASSERT_TRUE(game.running()) << game.log();
    kill(game.child, SIGTERM);
    double seconds;
    EXPECT_EQ(game.wait_exit(&seconds), 0);
    std::string log = game.log();
    EXPECT_NE(log.find("] Window size " + size + "x" + size +
                       " (settings xres, yres) can't be shown on this display: using " + fitted + "\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Can't create window"), std::string::npos) << log;
    std::string config = file_read_all(config_path);
    EXPECT_NE(config.find("xres=" + std::to_string(screen.width) + "\n"), std::string::npos) << config;
    EXPECT_NE(config.find("yres=" + std::to_string(screen.height) + "\n"), std::string::npos) << config;
  }
  x.close_display(display);
}

// The whole settings file as start-up leaves it with no file of its own:
// the hand-written golden file, line by line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

std::string golden_settings() { return file_read_all(std::string(VELMORA_SOURCE_DIR) + "/tests/ui/config_golden.txt"); }

void expect_lines(const std::string& got, const std::string& want) {
  std::vector<std::string> g = lines_of(got), w = lines_of(want);
  for (size_t i = 0; i < g.size() && i < w.size(); i++) EXPECT_EQ(g[i], w[i]) << "line " << i + 1;
  EXPECT_EQ(g.size(), w.size());
}

// Runs the game on the sample track without sound until it shows its first
// frames, then asks it to close.
void run_and_close(Game* game) {
  game->start({"--track", "quarnridge", "--nosound"}, false);
  ASSERT_TRUE(game->wait_for("] GL_EXTENSIONS: ")) << game->log();
  usleep(500000);
  kill(game->child, SIGTERM);
  double seconds;
  EXPECT_EQ(game->wait_exit(&seconds), 0);
}

TEST(SettingsAcceptanceTest, AFreshHomeGetsTheDefaultSettingsFile) {
  Game game;
  run_and_close(&game);
  std::string golden = golden_settings();
  ASSERT_FALSE(golden.empty());
  expect_lines(file_read_all(game.velmora_home + "config"), golden);
}

TEST(SettingsAcceptanceTest, AHandEditedFileIsReadByTheRulesAndReplacedWhole) {
  Game game;
  std::string config_path = game.velmora_home + "config";
  ASSERT_TRUE(file_write_all(config_path,
                             "xres=800\r\n"
                             "skill=expert\r\n"
                             "mystery_key=1\r\n"
                             "no equals sign\r\n"
                             "fov=500\r\n"
                             "volume=-3\r\n"
                             "laps=12\r\n"
                             "map_scale=50\r\n"
                             "xres=99999999999\r\n"
                             "bike=yz250f\r\n"
                             "bike_texture=alt2\r\n"
                             "number=12345\r\n"
                             "stability=50\r\n"
                             "arcade=No\r\n"
                             "use_fbo=No\r\n"
                             "server_name_hist00=old.example\r\n"
                             "throttle_key=q\r\n"));
  struct stat before;
  ASSERT_EQ(stat(config_path.c_str(), &before), 0);
  run_and_close(&game);

  // The golden file with what the edited lines change.
  const std::pair<const char*, const char*> changed[] = {
      {"xres", "800"},
      {"laps", "12.000000"},
      {"bike", "yz250f(2008)"},
      {"number", "123"},
      {"bike_texture", "alt2"},
      {"stability", "50.000000"},
      {"roll_damping", "65.000000"},
      {"roll_limit_angle", "42.500000"},
      {"roll_limit_factor", "21.000000"},
      {"direct_steering", "1.000000"},
      {"slow_damping_factor", "1.750000"},
      {"restricted_lock", "7.500000"},
      {"arcade", "No"},
      {"server_name_hist00", "old.example"},
      {"render_texture", "Hardware/Copy"},
      {"fov", "170.000000"},
      {"volume", "0.000000"},
      {"map_scale", "8.000000"},
      {"throttle_key", "(k)q"},
  };
  std::string want;
  for (std::string line : lines_of(golden_settings())) {
    for (const auto& c : changed)
      if (line.compare(0, strlen(c.first) + 1, std::string(c.first) + "=") == 0) line = std::string(c.first) + "=" + c.second;
    want += line + "\n";
  }
  expect_lines(file_read_all(config_path), want);
  struct stat after;
  ASSERT_EQ(stat(config_path.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_FALSE(std::filesystem::exists(game.velmora_home + "config.tmp"));
}

// The whole display as RGB rows from the bottom up, saved as
// build/render_frames/<name>; empty when it cannot be read.
std::vector<uint8_t> display_shot(const char* name, int* width, int* height) {
  Xlib x;
  std::vector<uint8_t> out;
  if (!x.library || !x.get_image) return out;
  Display* display = x.open_display(nullptr);
  if (!display) return out;
  Window root = x.default_root(display);
  XWindowAttributes a;
  x.get_attributes(display, root, &a);
  XImage* image = x.get_image(display, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (image && image->bits_per_pixel == 32) {
    *width = a.width, *height = a.height;
    out.resize(size_t(a.width) * size_t(a.height) * 3);
    for (int y = 0; y < a.height; y++)
      for (int xx = 0; xx < a.width; xx++) {
        const uint8_t* p = reinterpret_cast<uint8_t*>(image->data) + y * image->bytes_per_line + xx * 4;
        uint8_t* q = &out[(size_t(a.height - 1 - y) * size_t(a.width) + size_t(xx)) * 3];
        q[0] = p[2], q[1] = p[1], q[2] = p[0];  // BGRX
      }
    std::string dir = std::string(VELMORA_BUILD_DIR) + "/render_frames";
    mkdir(dir.c_str(), 0755);
    image_write_png_rgb((dir + "/" + name).c_str(), out.data(), a.width, a.height);
  }
  if (image) image->f.destroy_image(image);
  x.close_display(display);
  return out;
}

// Keys typed into the focused window, a pause after each.
void type_keys(const char* keys) {
  std::string command = std::string("xdotool key --delay 350 ") + keys;
  ASSERT_EQ(system(command.c_str()), 0) << command;
  usleep(400000);
}

// Red needle pixels in the bottom-right corner, where the dial stands.
int needle_pixels(const std::vector<uint8_t>& px, int w, int h) {
  int n = 0;
  for (int y = 0; y < h / 4; y++)
    for (int x = w - w / 4; x < w; x++) {
      const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 3];
      n += p[0] > 150 && p[1] < 50 && p[2] < 50;
    }
  return n;
}

TEST(PlayAcceptanceTest, ARaceFromTheMenusASettingChangedAndQuitFromTheExitScreen) {
  ASSERT_EQ(system("command -v xdotool >/dev/null"), 0) << "xdotool is one of the set-up's packages";
  PrivateDisplay display;
  ASSERT_FALSE(display.name.empty()) << "no display server of our own";
  // The pointer parked in a corner: one that moved over a row would focus it.
  ASSERT_EQ(system("xdotool mousemove 0 0"), 0);
  Game game;
  ASSERT_TRUE(game.start_on_new_display({"--nosound"}, false)) << game.log();
  usleep(1500000);
  int w = 0, h = 0;
  display_shot("play_title.png", &w, &h);
  type_keys("Return Down Return");  // New Race, Start
  ASSERT_TRUE(game.wait_for("MB texture memory used")) << game.log();
  usleep(700000);
  std::vector<uint8_t> race = display_shot("play_race_start.png", &w, &h);
  ASSERT_FALSE(race.empty());
  EXPECT_GT(needle_pixels(race, w, h), 20) << "the HUD's dial and needle";
  usleep(800000);
  display_shot("play_race.png", &w, &h);
  type_keys("Escape Down Down Down Down Down Down Return");  // Graphics/Sound Setup
  type_keys("Down Down Down Down Down Down Down Down Down Down Right");  // Field Of View + 1
  display_shot("play_graphics.png", &w, &h);
  type_keys("Escape Escape Down Down Down Down Down Down Down Down Return");  // Quit
  display_shot("play_exit.png", &w, &h);
  ASSERT_TRUE(game.running()) << "the exit screen waits for a key";
  type_keys("space");
  double seconds;
  EXPECT_EQ(game.wait_exit(&seconds), 0);
  EXPECT_LT(seconds, 8.0);
  // The settings file: the field of view one step on, everything else as a fresh home writes it.
  std::string want;
  for (std::string line : lines_of(golden_settings())) want += (line == "fov=110.000000" ? "fov=111.000000" : line) + "\n";
  expect_lines(file_read_all(game.velmora_home + "config"), want);
}

INSTANTIATE_TEST_SUITE_P(App, AcceptanceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "Threaded" : "Unthreaded");
                         });

}  // namespace

// Racing with learning on: the robots grade the shipped lines, and the
// orderly end keeps them in the home folder, whole and readable, with the
// robots' tests credited.
TEST(LearningAcceptanceTest, RobotsRacingWithLearningLeaveTheirLinesInTheHomeFolder) {
  Game game;
  game.start({"--track", "quarnridge", "--warp", "--learn", "--nosound", "--debug"}, false);
  ASSERT_TRUE(game.wait_for("] auto pilot: picking ", 60)) << game.log();
  // Well into the first lap: every robot has picked several segments' lines.
  auto picks = [&] {
    std::string log = game.log();
    int n = 0;
    for (size_t at = log.find("] auto pilot: picking "); at != std::string::npos; at = log.find("] auto pilot: picking ", at + 1)) n++;
    return n;
  };
  auto end = Clock::now() + std::chrono::seconds(120);
  while (picks() < 80 && Clock::now() < end && game.running()) usleep(200000);
  ASSERT_TRUE(game.running()) << game.log();
  kill(game.child, SIGTERM);
  double seconds;
  EXPECT_EQ(game.wait_exit(&seconds), 0);

  // The default skill's file: "ct03 <rows>", then per row its line count,
  // per line nine statistics and as many samples as the first one says.
  std::string text = file_read_all(game.velmora_home + "quarnridge/lines_novice");
  ASSERT_FALSE(text.empty());
  EXPECT_FALSE(std::filesystem::exists(game.velmora_home + "quarnridge/lines_novice.new"));
  std::vector<std::string> lines = lines_of(text);
  int rows = 0;
  ASSERT_EQ(sscanf(lines[0].c_str(), "ct03 %d", &rows), 1);
  ASSERT_GT(rows, 2);
  size_t at = 1;
  int held = 0, tested = 0;
  for (int r = 0; r < rows; r++) {
    int count = -1;
    ASSERT_LT(at, lines.size());
    ASSERT_EQ(sscanf(lines[at++].c_str(), "%d", &count), 1) << "row " << r;
    ASSERT_GT(count, 0) << "row " << r;
    for (int i = 0; i < count; i++) {
      int stats[9];
      ASSERT_LT(at, lines.size());
      ASSERT_EQ(sscanf(lines[at++].c_str(), "%d %d %d %d %d %d %d %d %d", &stats[0], &stats[1], &stats[2], &stats[3],
                       &stats[4], &stats[5], &stats[6], &stats[7], &stats[8]),
                9);
      held++;
      tested += stats[3] > 0;
      for (int k = 0; k < stats[0]; k++) {
        float v[5];
        ASSERT_LT(at, lines.size());
        ASSERT_EQ(sscanf(lines[at++].c_str(), "[%f %f %f] %f %f", &v[0], &v[1], &v[2], &v[3], &v[4]), 5);
      }
    }
  }
  EXPECT_EQ(at, lines.size()) << "the rows the header counts and nothing after them";
  EXPECT_GT(tested, 0) << held << " lines";
}
